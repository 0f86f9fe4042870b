#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/text_file.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

std::size_t FileCount(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFileWriter, ReplacesTheOldFileOnlyOnCommit) {
  testing::TempDir dir;
  const auto target = dir / "cache.dat";
  WriteFileAtomically(target, "old");
  {
    AtomicFileWriter w(target);
    w.Write("new ");
    w.Write("content");
    EXPECT_EQ(ReadFileBytes(target), "old");  // untouched until the commit
    w.Commit();
  }
  EXPECT_EQ(ReadFileBytes(target), "new content");
  EXPECT_EQ(FileCount(dir.Path()), 1u);  // no temporary file left behind
}

TEST(AtomicFileWriter, AnAbandonedWriteLeavesTheOldFileAndNoLeftovers) {
  testing::TempDir dir;
  const auto target = dir / "game.sav";
  WriteFileAtomically(target, "precious save");
  {
    AtomicFileWriter w(target);
    w.Write("half of a new sa");
    // an error elsewhere ends the operation before Commit
  }
  EXPECT_EQ(ReadFileBytes(target), "precious save");
  EXPECT_EQ(FileCount(dir.Path()), 1u);
}

TEST(AtomicFileWriter, KeepsThePermissionsOfTheFileItReplaces) {
  testing::TempDir dir;
  const auto target = dir / "list.vxl";
  WriteFileAtomically(target, "1");
  namespace fs = std::filesystem;
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(target, "2");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFileWriter, AFolderThatCannotTakeFilesIsAFileError) {
  testing::TempDir dir;
  try {
    WriteFileAtomically(dir / "no-such-folder" / "x.gb", "data");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.ErrorNumber(), io_error::kFileNotFound);
  }
}

}  // namespace
}  // namespace veltor::base
