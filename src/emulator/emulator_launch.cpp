/*
 * Starts the configured emulator with a ROM path as its argument. EmulatorArguments decides
 * whether there is anything to start, RunInEmulator hands its vector to the launcher, and
 * StartEmulator wraps both with checks of its own so that it can name the cause of a failure.
 */
#include "emulator/emulator_launch.h"

#include <system_error>

namespace veltor::emulator {

std::optional<std::vector<std::string>> EmulatorArguments(const base::Settings& settings,
                                                          const std::filesystem::path& rom) {
  if (settings.emulator.empty()) return std::nullopt;
  std::error_code ec;
  // The error_code overload answers false for a path that cannot be looked up, where the other one
  // would throw.
  if (!std::filesystem::is_regular_file(settings.emulator, ec)) return std::nullopt;
  // EmuQuotes would add quote characters for a command line; an argument vector passes the path
  // whole, so it is never quoted. EmuDosName has no counterpart: there are no 8.3 names here.
  return std::vector<std::string>{settings.emulator, rom.string()};
}

bool RunInEmulator(const base::Settings& settings, const std::filesystem::path& rom,
                   ProgramLauncher& launcher) {
  const auto arguments = EmulatorArguments(settings, rom);
  if (!arguments) return false;
  // Start returns nothing; whether the program really came up is learned from LastStartError, as
  // StartEmulator does.
  launcher.Start(*arguments);
  return true;
}

std::string StartEmulator(const base::Settings& settings, const std::filesystem::path& rom,
                          ProgramLauncher& launcher) {
  if (settings.emulator.empty()) {
    return "ERROR: No emulator set: choose the emulator's program in the options.";
  }
  std::error_code ec;
  // One status serves both tests below, so they judge the same state of the file.
  const std::filesystem::file_status st = std::filesystem::status(settings.emulator, ec);
  if (!std::filesystem::is_regular_file(st)) {
    const std::string why =
        std::filesystem::exists(st)
            ? std::string("it is no program file")
            : std::make_error_code(std::errc::no_such_file_or_directory).message();
    return "ERROR: The emulator " + settings.emulator + " cannot be started: " + why + ".";
  }
  // EmulatorArguments looks at the file again, so this still fails if the program vanished after
  // the check above.
  if (!RunInEmulator(settings, rom, launcher)) return "ERROR: The emulator did not start.";
  const std::string why = launcher.LastStartError();
  return why.empty() ? std::string() : "ERROR: The emulator " + why + ".";
}

}  // namespace veltor::emulator
