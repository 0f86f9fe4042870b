#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::platform {

// The list files' association with the desktop program, the freedesktop way: a MIME type
// application/x-veltor-list for "*.vxl" and a desktop entry that opens such a file with the
// program, both in the user's data folder ($XDG_DATA_HOME, default ~/.local/share).
inline constexpr const char* kListMimeType = "application/x-veltor-list";
inline constexpr const char* kDesktopEntryId = "veltor.desktop";

struct AssociationFiles {
  std::filesystem::path mimePackage;   // <data>/mime/packages/veltor-list.xml
  std::filesystem::path desktopEntry;  // <data>/applications/veltor.desktop
};
AssociationFiles AssociationFilesIn(const std::filesystem::path& dataHome);
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::filesystem::path UserDataHome();

// The desktop entry's Exec line for the program: its path quoted as the desktop-entry rules
// ask (so spaces, quotes, "$" or "%" in a folder name stay part of the path) and " %f".
std::string DesktopExecLine(const std::filesystem::path& executable);

// Writes both files (replacing earlier ones of ours). Answers why not, when not; empty on success.
std::string RegisterListFileAssociation(const std::filesystem::path& dataHome,
                                        const std::filesystem::path& executable,
                                        const std::filesystem::path& iconFile);
// The two files' texts: `registered` marks them as written by the options' registration (the
// uninstall removes only such files); the installed package's copies carry no mark.
std::string MimePackageText(bool registered);
std::string DesktopEntryText(const std::string& execLine, const std::string& icon, bool registered);
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), the system's data folders.
std::vector<std::filesystem::path> SystemDataDirs();
// An installed desktop entry and MIME type of the same names in one of `dataDirs`: then the
// registration writes nothing per user (one menu entry).
bool InstalledAssociationPresent(const std::vector<std::filesystem::path>& dataDirs);

// Removes both files when they are ours (a file someone else put there is left alone).
void RemoveListFileAssociation(const std::filesystem::path& dataHome);

}  // namespace veltor::platform
