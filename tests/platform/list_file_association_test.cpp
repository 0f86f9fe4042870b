// The .vxl association in the user's data folder: the two files, an Exec line that keeps any
// program path one argument, and an uninstall that takes away only what it wrote.
#include "platform/list_file_association.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace veltor::platform {
namespace {

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ListFileAssociation, WritesTheMimeTypeAndTheDesktopEntryAndRemovesThem) {
  testing::TempDir data;
  ASSERT_EQ(RegisterListFileAssociation(data.Path(), "/opt/veltor/bin/veltor", "/opt/v.svg"), "");
  const AssociationFiles files = AssociationFilesIn(data.Path());
  const std::string xml = Slurp(files.mimePackage);
  EXPECT_NE(xml.find("<mime-type type=\"application/x-veltor-list\">"), std::string::npos);
  EXPECT_NE(xml.find("<glob pattern=\"*.vxl\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<comment>VELTOR MultiROM-list</comment>"), std::string::npos);
  const std::string entry = Slurp(files.desktopEntry);
  EXPECT_NE(entry.find("\nExec=\"/opt/veltor/bin/veltor\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-veltor-list;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=/opt/v.svg\n"), std::string::npos);

  RemoveListFileAssociation(data.Path());
  EXPECT_FALSE(std::filesystem::exists(files.mimePackage));
  EXPECT_FALSE(std::filesystem::exists(files.desktopEntry));
}

TEST(ListFileAssociation, TheUninstallLeavesOtherPeoplesFilesAlone) {
  testing::TempDir data;
  const AssociationFiles files = AssociationFilesIn(data.Path());
  std::filesystem::create_directories(files.desktopEntry.parent_path());
  std::ofstream(files.desktopEntry) << "[Desktop Entry]\nName=Someone else's\n";
  RemoveListFileAssociation(data.Path());
  EXPECT_TRUE(std::filesystem::exists(files.desktopEntry));
}

TEST(ListFileAssociation, AnInstalledAssociationIsFoundAndOursIsNotTakenForIt) {
  testing::TempDir user, system, empty;
  // What the package installs: the same two names, without the registration's mark.
  const AssociationFiles installed = AssociationFilesIn(system.Path());
  std::filesystem::create_directories(installed.desktopEntry.parent_path());
  std::filesystem::create_directories(installed.mimePackage.parent_path());
  std::ofstream(installed.desktopEntry) << DesktopEntryText("veltor %f", "veltor", false);
  std::ofstream(installed.mimePackage) << MimePackageText(false);
  EXPECT_TRUE(InstalledAssociationPresent({empty.Path(), system.Path()}));
  EXPECT_FALSE(InstalledAssociationPresent({empty.Path()}));
  // A folder holding only our own registration is no installation.
  ASSERT_EQ(RegisterListFileAssociation(user.Path(), "/opt/veltor", ""), "");
  EXPECT_FALSE(InstalledAssociationPresent({user.Path()}));
  EXPECT_EQ(MimePackageText(false).find("written by veltor"), std::string::npos);

  setenv("XDG_DATA_DIRS", (system.Path().string() + ":relative:/x").c_str(), 1);
  EXPECT_EQ(SystemDataDirs(), (std::vector<std::filesystem::path>{system.Path(), "/x"}));
  unsetenv("XDG_DATA_DIRS");
  EXPECT_EQ(SystemDataDirs(),
            (std::vector<std::filesystem::path>{"/usr/local/share", "/usr/share"}));
}

TEST(ListFileAssociation, TheExecLineKeepsAnyPathOneArgument) {
  struct Case {
    const char* path;
    const char* exec;
  };
  // Quoted, with " ` $ \ escaped inside the quotes and then every backslash doubled for the key
  // file; "%" doubled so no folder name becomes a field code.
  const Case cases[] = {
      {"/usr/bin/veltor", R"("/usr/bin/veltor" %f)"},
      {"/home/ada/my tools/veltor", R"("/home/ada/my tools/veltor" %f)"},
      {"/home/ada/$HOME/`id`/veltor", R"("/home/ada/\\$HOME/\\`id\\`/veltor" %f)"},
      {"/home/ada/100%/veltor", R"("/home/ada/100%%/veltor" %f)"},
      {"/home/ada/a\"b\\c/veltor", R"("/home/ada/a\\"b\\\\c/veltor" %f)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecLine(c.path), c.exec) << c.path;
}

TEST(ListFileAssociation, APathWithALineBreakIsRefused) {
  testing::TempDir data;
  EXPECT_NE(RegisterListFileAssociation(data.Path(), "/tmp/x\nExec=evil", ""), "");
  EXPECT_FALSE(std::filesystem::exists(AssociationFilesIn(data.Path()).desktopEntry));
}

}  // namespace
}  // namespace veltor::platform
