/*
 * Works out the user's folders from environment variables and the file system afresh at each call,
 * with no state kept between calls. The desktop and settings paths build on the home folder.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <system_error>

namespace veltor::platform {

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  // A HOME that is set but empty counts as unset; an empty path would make the joins below
  // relative to the working directory.
  return home != nullptr && *home != '\0' ? std::filesystem::path(home)
                                          : std::filesystem::path("/");
}

std::filesystem::path DesktopFolder() {
  std::error_code ec;
  const std::filesystem::path desktop = HomeFolder() / "Desktop";
  // With the error code passed in, a failed look-up answers false instead of throwing, and the
  // home folder is used.
  return std::filesystem::is_directory(desktop, ec) ? desktop : HomeFolder();
}

std::filesystem::path TempFolder() {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temp;
}

std::filesystem::path FlashTempDir(const base::Settings& settings) {
  return settings.tempDir.empty() ? TempFolder() : std::filesystem::path(settings.tempDir);
}

std::filesystem::path ForeignSettingsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path base = config != nullptr && *config != '\0'
                                         ? std::filesystem::path(config)
                                         : HomeFolder() / ".config";
  return base / "Lumora" / "Omnitrek.conf";
}

base::SettingsEnvironment UserSettingsEnvironment() {
  base::SettingsEnvironment env;
  env.desktopDir = DesktopFolder().string();
  env.tempDir = TempFolder().string();
  return env;
}

}  // namespace veltor::platform
