#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"

namespace veltor::emulator {

// Starts a program with an argument vector and does not wait for it.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  virtual void Start(const std::vector<std::string>& arguments) = 0;
  // Why the last Start did not start the program ("<program>: <reason>"); empty when it did.
  virtual std::string LastStartError() const { return {}; }
};

// The emulator's argument vector for a ROM: the program, then the ROM path as one argument (no
// shell ever sees it, so no file name can become a command, and quoting is never needed). Nothing
// when no emulator is set or its program is not there.
std::optional<std::vector<std::string>> EmulatorArguments(const base::Settings& settings,
                                                          const std::filesystem::path& rom);

// The menu item: starts the emulator with the ROM, or does nothing. Answers whether it started.
bool RunInEmulator(const base::Settings& settings, const std::filesystem::path& rom,
                   ProgramLauncher& launcher);
// The same for a window: empty when the emulator started, else the error box's text (no
// emulator set, its program missing, or the reason it would not start).
std::string StartEmulator(const base::Settings& settings, const std::filesystem::path& rom,
                          ProgramLauncher& launcher);

}  // namespace veltor::emulator
