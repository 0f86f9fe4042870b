#include "emulator/emulator_launch.h"

#include <system_error>

namespace veltor::emulator {

std::optional<std::vector<std::string>> EmulatorArguments(const base::Settings& settings,
                                                          const std::filesystem::path& rom) {
  if (settings.emulator.empty()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settings.emulator, ec)) return std::nullopt;
  // EmuQuotes would add quote characters for a command line; an argument vector passes the path
  // whole, so it is never quoted. EmuDosName has no counterpart: there are no 8.3 names here.
  return std::vector<std::string>{settings.emulator, rom.string()};
}

bool RunInEmulator(const base::Settings& settings, const std::filesystem::path& rom,
                   ProgramLauncher& launcher) {
  const auto arguments = EmulatorArguments(settings, rom);
  if (!arguments) return false;
  launcher.Start(*arguments);
  return true;
}

}  // namespace veltor::emulator
