/*
 * Sets up, detects and removes the desktop association of list files, which consists of a MIME
 * package and a desktop entry below a data folder. AssociationFilesIn gives the paths for user and
 * system folders alike, so writing, looking and removing agree on them. Registration builds both
 * texts with an ownership mark and writes them. Removal and the search for an installed copy look
 * for that mark through Holds, so the marks and the text builders must change together.
 */
#include "platform/list_file_association.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/atomic_file.h"
#include "platform/user_folders.h"

namespace veltor::platform {

namespace {

// Both files carry this line, so the uninstall knows which ones it may take away.
constexpr std::string_view kOwnMark = "X-Veltor-Registered=true";
// The package is XML, so its mark is an XML comment and adds nothing to the type declared there.
constexpr std::string_view kOwnXmlMark = "<!-- written by veltor: list file association -->";

// Searches the whole file for the mark, wherever it stands. A file that cannot be opened counts as
// unmarked, so the removal leaves it alone.
bool Holds(const std::filesystem::path& file, std::string_view mark) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str().find(mark) != std::string::npos;
}

// Answers an empty string on success and the reason otherwise; exceptions from the atomic write
// are turned into text too. A folder that already exists is no error for create_directories.
std::string Write(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return "Cannot create " + file.parent_path().string() + ": " + ec.message();
  try {
    base::WriteFileAtomically(file, text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace

AssociationFiles AssociationFilesIn(const std::filesystem::path& dataHome) {
  return {dataHome / "mime" / "packages" / "veltor-list.xml",
          dataHome / "applications" / kDesktopEntryId};
}

std::filesystem::path UserDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty value fails the test for "/" just as a relative one does, and both fall back to the
  // home folder.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return HomeFolder() / ".local" / "share";
}

// Escapes in two passes, first for the quoted argument, then for the key file. A folder a$b
// becomes a\$b and then a\\$b; a single backslash in the path ends up as four; 50% becomes 50%%.
std::string DesktopExecLine(const std::filesystem::path& executable) {
  // Inside double quotes the desktop-entry rules reserve " ` $ \ (escaped with a backslash),
  // and "%" introduces a field code everywhere (doubled to stand for itself).
  std::string quoted = "\"";
  for (char c : executable.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  quoted += "\"";
  // The key file format escapes a backslash once more.
  std::string line;
  // This pass must come second, as it also has to double the backslashes the first pass added.
  for (char c : quoted) {
    if (c == '\\') line += '\\';
    line += c;
  }
  // The field code is added after both passes and outside the quotes, so its "%" is not doubled
  // and the desktop puts the opened file's path there.
  return line + " %f";
}

std::string RegisterListFileAssociation(const std::filesystem::path& dataHome,
                                        const std::filesystem::path& executable,
                                        const std::filesystem::path& iconFile) {
  // A line break in a path would end the key early and start a key of its own.
  if (executable.string().find_first_of("\r\n") != std::string::npos ||
      iconFile.string().find_first_of("\r\n") != std::string::npos) {
    return "Cannot register .vxl files: the program's path holds a line break.";
  }
  const AssociationFiles files = AssociationFilesIn(dataHome);
  // The type comes first: if it cannot be written, no desktop entry appears that names an
  // undeclared type. If only the entry fails, the MIME package stays behind.
  if (std::string why = Write(files.mimePackage, MimePackageText(true)); !why.empty()) return why;
  return Write(files.desktopEntry,
               DesktopEntryText(DesktopExecLine(executable), iconFile.string(), true));
}

std::string MimePackageText(bool registered) {
  std::string xml;
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (registered) xml += std::string(kOwnXmlMark) + "\n";
  xml += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  xml += "  <mime-type type=\"" + std::string(kListMimeType) + "\">\n";
  xml += "    <comment>VELTOR MultiROM-list</comment>\n";
  xml += "    <glob pattern=\"*.vxl\"/>\n";
  xml += "  </mime-type>\n";
  xml += "</mime-info>\n";
  return xml;
}

// execLine goes in as it is, so it must already be escaped by DesktopExecLine. An empty icon
// leaves the Icon key out.
std::string DesktopEntryText(const std::string& execLine, const std::string& icon,
                             bool registered) {
  std::string entry;
  entry += "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=VELTOR\n";
  entry += "GenericName=Flash cartridge tool\n";
  entry += "Comment=MultiROM lists for Brisconix flash cartridges\n";
  entry += "Exec=" + execLine + "\n";
  if (!icon.empty()) entry += "Icon=" + icon + "\n";
  entry += "MimeType=" + std::string(kListMimeType) + ";\n";
  entry += "Categories=Utility;\n";
  entry += "Terminal=false\n";
  if (registered) entry += std::string(kOwnMark) + "\n";
  return entry;
}

std::vector<std::filesystem::path> SystemDataDirs() {
  std::vector<std::filesystem::path> dirs;
  const char* xdg = std::getenv("XDG_DATA_DIRS");
  std::string list = xdg != nullptr && xdg[0] != '\0' ? xdg : "/usr/local/share:/usr/share";
  std::size_t from = 0;
  // For "/a:/b" the first colon is at 2 and `from` becomes 3; the next search finds none, takes
  // the length 5 as the end, and `from` becomes 6, which ends the loop.
  while (from <= list.size()) {
    const std::size_t colon = std::min(list.find(':', from), list.size());
    const std::string dir = list.substr(from, colon - from);
    // Empty parts, as from a doubled colon, and relative ones are dropped.
    if (!dir.empty() && dir[0] == '/') dirs.emplace_back(dir);
    from = colon + 1;
  }
  return dirs;
}

bool InstalledAssociationPresent(const std::vector<std::filesystem::path>& dataDirs) {
  for (const auto& dir : dataDirs) {
    const AssociationFiles files = AssociationFilesIn(dir);
    std::error_code ec;
    // Both files must be in the same data folder. An entry with the mark was written by the
    // registration, not by a package, and does not count. With `ec` a missing file gives false
    // instead of an exception.
    if (std::filesystem::is_regular_file(files.desktopEntry, ec) &&
        std::filesystem::is_regular_file(files.mimePackage, ec) &&
        !Holds(files.desktopEntry, kOwnMark)) {
      return true;
    }
  }
  return false;
}

void RemoveListFileAssociation(const std::filesystem::path& dataHome) {
  const AssociationFiles files = AssociationFilesIn(dataHome);
  std::error_code ec;
  // Each file is judged by its own mark, so one may go while the other stays. A failed removal
  // lands in `ec` and does not keep the second file from being tried.
  if (Holds(files.mimePackage, kOwnXmlMark)) std::filesystem::remove(files.mimePackage, ec);
  if (Holds(files.desktopEntry, kOwnMark)) std::filesystem::remove(files.desktopEntry, ec);
}

}  // namespace veltor::platform
