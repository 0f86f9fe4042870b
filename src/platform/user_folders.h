#pragma once

#include <filesystem>

#include "base/settings.h"

namespace veltor::platform {

// The user's folders, as both front ends find them.
std::filesystem::path HomeFolder();  // $HOME, else "/"
// ~/Desktop when it exists, else the home folder: where the file dialogs start by default.
std::filesystem::path DesktopFolder();
std::filesystem::path TempFolder();  // the system's temporary folder
// Where a flash builds its image: the TempDir setting, else the system's temporary folder.
std::filesystem::path FlashTempDir(const base::Settings& settings);
// The other tool's settings, where the default search folder comes from:
// $XDG_CONFIG_HOME (default ~/.config)/Lumora/Omnitrek.conf.
std::filesystem::path ForeignSettingsFile();
// What the settings' defaults depend on, from the folders above (the screen is the caller's).
base::SettingsEnvironment UserSettingsEnvironment();

}  // namespace veltor::platform
