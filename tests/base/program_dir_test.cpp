/*
 * Checks how the program's data folder is chosen and then filled. ResolveProgramDir turns a set of
 * inputs into a folder and the source it came from, and PrepareProgramDir takes that choice and
 * seeds the folder from a list of shared folders. The source decides more than the path: it also
 * settles whether seeding takes place. Real temporary folders are used, because write permission
 * and the presence of the menu ROM take part in the choice.
 */
#include "base/program_dir.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "support/drop_root.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

namespace fs = std::filesystem;

TEST(ResolveProgramDir, OrderOfPrecedence) {
  testing::TempDir exeWithMenu;
  WriteFileAtomically(exeWithMenu / kMenuRomFile, "menu");
  testing::TempDir exeBare;

  // One set of inputs is worn down step by step: each step takes away the current winner, so the
  // next source in line must show.
  ProgramDirInputs in;
  in.executableDir = exeWithMenu.Path();
  in.home = "/home/ada";
  in.xdgDataHome = "/xdg";
  in.veltorHome = "/env/home";
  in.homeOption = "/opt/home";
  EXPECT_EQ(ResolveProgramDir(in).dir, "/opt/home");
  EXPECT_EQ(ResolveProgramDir(in).source, ProgramDirSource::kOption);

  in.homeOption.reset();
  EXPECT_EQ(ResolveProgramDir(in).dir, "/env/home");

  in.veltorHome = "";  // empty counts as unset
  EXPECT_EQ(ResolveProgramDir(in).dir, exeWithMenu.Path());
  EXPECT_EQ(ResolveProgramDir(in).source, ProgramDirSource::kExecutableDir);

  in.executableDir = exeBare.Path();  // no menu ROM beside the program
  EXPECT_EQ(ResolveProgramDir(in).dir, "/xdg/veltor");

  in.xdgDataHome = "relative/dir";  // ignored: only absolute paths count
  EXPECT_EQ(ResolveProgramDir(in).dir, "/home/ada/.local/share/veltor");
  EXPECT_EQ(ResolveProgramDir(in).source, ProgramDirSource::kUserData);

  in.home.reset();  // nothing of the user's own: no shared folder in its place
  EXPECT_EQ(ResolveProgramDir(in).source, ProgramDirSource::kNone);
  EXPECT_TRUE(ResolveProgramDir(in).dir.empty());
}

TEST(ResolveProgramDir, AReadOnlyExecutableFolderIsNotUsed) {
  testing::TempDir exe;
  WriteFileAtomically(exe / kMenuRomFile, "menu");
  ProgramDirInputs in;
  in.executableDir = exe.Path();
  in.home = "/home/ada";
  // Read and enter stay allowed for owner and others, so the menu ROM can still be found and only
  // the missing write permission rules the folder out.
  fs::permissions(exe.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  {
    // Root is not held back by permission bits, so as root the folder would still count as
    // writable.
    testing::DropRoot asUser;
    ASSERT_TRUE(asUser.Effective());
    EXPECT_EQ(ResolveProgramDir(in).source, ProgramDirSource::kUserData);
    EXPECT_EQ(DirWriteProblem(exe.Path()), "Permission denied");
  }
  fs::permissions(exe.Path(), fs::perms::owner_all);
  EXPECT_EQ(DirWriteProblem(exe.Path()), "");
  // The path exists but is a plain file, which gets its own message.
  EXPECT_EQ(DirWriteProblem(exe / kMenuRomFile), "Not a directory");
}

TEST(PrepareProgramDir, SeedsAUserFolderOnceWithoutOverwriting) {
  testing::TempDir root;
  const fs::path shared = root / "share";
  fs::create_directories(shared);
  WriteFileAtomically(shared / kMenuRomFile, "installed menu");
  WriteFileAtomically(shared / kTitleDatabaseFile, "installed db");

  const ProgramDirChoice choice{root / "data" / "veltor", ProgramDirSource::kUserData};
  // The first shared folder does not exist and is passed over; the menu comes from the second.
  ASSERT_TRUE(PrepareProgramDir(choice, {root / "nothing-here", shared}));
  EXPECT_EQ(ReadFileBytes(choice.dir / kMenuRomFile, veltor::testing::kReadAll), "installed menu");

  WriteFileAtomically(choice.dir / kTitleDatabaseFile, "user's own edits");
  ASSERT_TRUE(PrepareProgramDir(choice, {shared}));
  EXPECT_EQ(ReadFileBytes(choice.dir / kTitleDatabaseFile, veltor::testing::kReadAll),
            "user's own edits");
}

TEST(PrepareProgramDir, AChosenFolderIsSeededToWorkFromTheFirstRunAPortableOneIsNot) {
  testing::TempDir root;
  const fs::path shared = root / "share";
  fs::create_directories(shared);
  WriteFileAtomically(shared / kMenuRomFile, "menu");
  for (const auto source : {ProgramDirSource::kOption, ProgramDirSource::kEnvironment}) {
    // The source's number goes into the name so that each pass starts with a folder of its own; a
    // shared one would already hold the menu from the pass before.
    const ProgramDirChoice choice{root / ("chosen" + std::to_string(static_cast<int>(source))),
                                  source};
    ASSERT_TRUE(PrepareProgramDir(choice, {shared}));
    EXPECT_TRUE(fs::is_directory(choice.dir));
    EXPECT_EQ(ReadFileBytes(choice.dir / kMenuRomFile, veltor::testing::kReadAll), "menu");
  }
  // The folder beside the program is left as found, even with a menu ROM on offer.
  const ProgramDirChoice portable{root / "portable", ProgramDirSource::kExecutableDir};
  fs::create_directories(portable.dir);
  ASSERT_TRUE(PrepareProgramDir(portable, {shared}));
  EXPECT_FALSE(fs::exists(portable.dir / kMenuRomFile));
}

TEST(ProgramDirText, EndsInOneSeparator) {
  EXPECT_EQ(ProgramDirText("/opt/veltor"), "/opt/veltor/");
  EXPECT_EQ(ProgramDirText("/opt/veltor/"), "/opt/veltor/");
}

}  // namespace
}  // namespace veltor::base
