#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"

namespace veltor::emulator {

// Starts a program with an argument vector and does not wait for it; a failed start shows
// nothing.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  virtual void Start(const std::vector<std::string>& arguments) = 0;
};

// The emulator's argument vector for a ROM: the program, then the ROM path as one argument (no
// shell ever sees it, so no file name can become a command, and quoting is never needed). Nothing
// when no emulator is set or its program is not there.
std::optional<std::vector<std::string>> EmulatorArguments(const base::Settings& settings,
                                                          const std::filesystem::path& rom);

// The menu item: starts the emulator with the ROM, or does nothing. Answers whether it started.
bool RunInEmulator(const base::Settings& settings, const std::filesystem::path& rom,
                   ProgramLauncher& launcher);

}  // namespace veltor::emulator
