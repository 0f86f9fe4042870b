/*
 * Checks that a file is replaced as a whole or not at all. Text given to an AtomicFileWriter stays
 * out of the target until Commit; destroying the writer without it drops the text, and
 * CommitUnverified puts it beside a file that already exists. WriteFileAtomically does the whole
 * sequence in one call and also serves to set up the files. The tests work on real files in a
 * temporary folder, comparing contents and counting entries, and cover links, devices, permissions
 * and leftovers of earlier runs.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "base/errors.h"
#include "base/text_file.h"
#include "support/drop_root.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

// Counts the direct entries of every kind, links, subfolders and hidden files included, without
// descending. A stray temporary file shows up here even when the target itself reads back
// correctly.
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
    // The inner scope destroys the writer before the folder is counted, so the count also covers
    // what its destructor leaves behind.
    AtomicFileWriter w(target);
    w.Write("new ");
    w.Write("content");
    EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll),
              "old");  // untouched until the commit
    w.Commit();
  }
  EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll), "new content");
  EXPECT_EQ(FileCount(dir.Path()), 1u);  // no temporary file left behind
}

// What a transfer could not verify never replaces a file that is there: it goes beside it.
TEST(AtomicFileWriter, AnUnverifiedCopyGoesBesideAnExistingFile) {
  testing::TempDir dir;
  // The mark goes before the last extension only, so "Game.v1.gb" keeps its "v1" in the stem and
  // the copy still has the extension of its kind. Without an extension it goes at the end.
  EXPECT_EQ(FailedCopyPath(dir / "good.sav"), dir / "good (failed).sav");
  EXPECT_EQ(FailedCopyPath(dir / "Game.v1.gb"), dir / "Game.v1 (failed).gb");
  EXPECT_EQ(FailedCopyPath(dir / "noext"), dir / "noext (failed)");
  struct Case {
    const char* name;
    bool existing;
    bool link;
  } cases[] = {{"good.sav", true, false}, {"fresh.sav", false, false}, {"link.sav", true, true}};
  // Each case takes a different way: a plain existing file keeps its content and the copy goes
  // beside it, a missing target simply receives the text, and a link counts as existing through
  // the file it points to.
  for (const Case& c : cases) {
    const auto target = dir / c.name;
    if (c.existing) WriteFileAtomically(dir / "real.sav", "the good save");
    if (c.link) std::filesystem::create_symlink("real.sav", target);
    if (c.existing && !c.link) WriteFileAtomically(target, "the good save");
    AtomicFileWriter w(target);
    w.Write("doubtful");
    const auto written = w.CommitUnverified();
    if (!c.existing) {
      EXPECT_EQ(written, target);
      EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll), "doubtful");
      continue;
    }
    // For a link the copy is named after the file behind it and lies beside that one: "real
    // (failed).sav", not "link (failed).sav".
    const auto real = c.link ? dir / "real.sav" : target;
    EXPECT_EQ(written, FailedCopyPath(real)) << c.name;
    EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll), "the good save") << c.name;
    EXPECT_EQ(ReadFileBytes(written, veltor::testing::kReadAll), "doubtful") << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(target) == c.link) << c.name;
  }
  // A second doubtful copy replaces the first one, never the good file.
  AtomicFileWriter again(dir / "good.sav");
  // "good (failed).sav" already holds "doubtful" from the first case. It is overwritten under the
  // same name, so repeated failures do not pile up further copies.
  again.Write("worse");
  EXPECT_EQ(again.CommitUnverified(), dir / "good (failed).sav");
  EXPECT_EQ(ReadFileBytes(dir / "good (failed).sav", veltor::testing::kReadAll), "worse");
  EXPECT_EQ(ReadFileBytes(dir / "good.sav", veltor::testing::kReadAll), "the good save");
  // A device is written through as before.
  AtomicFileWriter null("/dev/null");
  null.Write("x");
  EXPECT_EQ(null.CommitUnverified(), std::filesystem::path("/dev/null"));
}

TEST(AtomicFileWriter, AnAbandonedWriteLeavesTheOldFileAndNoLeftovers) {
  testing::TempDir dir;
  const auto target = dir / "game.sav";
  WriteFileAtomically(target, "precious save");
  {
    AtomicFileWriter w(target);
    // The target is not touched by this write; leaving the scope uncommitted must also remove
    // whatever the writer had stored in the folder.
    w.Write("half of a new sa");
    // an error elsewhere ends the operation before Commit
  }
  EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll), "precious save");
  EXPECT_EQ(FileCount(dir.Path()), 1u);
}

TEST(AtomicFileWriter, KeepsThePermissionsOfTheFileItReplaces) {
  testing::TempDir dir;
  const auto target = dir / "list.vxl";
  WriteFileAtomically(target, "1");
  namespace fs = std::filesystem;
  // Sets mode 0640 on the old file. The new content arrives as a different file, so the mode
  // survives only if it is carried over explicitly.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(target, "2");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFileWriter, AFolderThatCannotTakeFilesIsAFileError) {
  testing::TempDir dir;
  try {
    WriteFileAtomically(dir / "no-such-folder" / "x.gb", "data");
    // FAIL() returns from the test, so a write that raises nothing cannot pass by skipping the
    // catch block.
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.ErrorNumber(), io_error::kFileNotFound);
  }
}

TEST(AtomicFileWriter, ALinkStaysALinkAndItsTargetIsReplaced) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory(dir / "real");
  WriteFileAtomically(dir / "real" / "USER.INI", "old");
  // A relative link is resolved against the folder that holds it, not the working directory. The
  // chain runs from again.ini through USER.INI to real/USER.INI, and only that last file may be
  // replaced.
  fs::create_symlink("real/USER.INI", dir / "USER.INI");    // relative, as users make them
  fs::create_symlink(dir / "USER.INI", dir / "again.ini");  // and a chain of two
  WriteFileAtomically(dir / "again.ini", "new");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "USER.INI")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "again.ini")));
  EXPECT_EQ(ReadFileBytes(dir / "real" / "USER.INI", veltor::testing::kReadAll), "new");
  // The three entries are the folder "real" and the two links.
  EXPECT_EQ(FileCount(dir.Path()), 3u);  // the temporary file went to the target's folder
  EXPECT_EQ(FileCount(dir / "real"), 1u);
}

TEST(AtomicFileWriter, DevicesAndFifosAreWrittenInPlace) {
  testing::TempDir dir;
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader is opened first, since opening a FIFO for writing normally blocks until there is
  // one. O_NONBLOCK lets this open return without a writer, and keeping it open holds the data in
  // the pipe after the writer closes.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteFileAtomically(fifo, "through the pipe");
  std::string got(64, '\0');
  pollfd p{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  // A failed read returns -1; the clamp turns it into an empty string instead of a huge size for
  // resize.
  got.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, got.data(), 64))));
  ::close(reader);
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // The machine's /dev/null stays a device whoever writes to it (run as another user so that a
  // replacement could not even be attempted there).
  testing::DropRoot user;
  EXPECT_NO_THROW(WriteFileAtomically("/dev/null", "gone"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(AtomicFileWriter, AFileItsOwnerMayNotWriteIsRefused) {
  testing::TempDir dir;
  const auto target = dir / "locked.sav";
  WriteFileAtomically(target, "keep");
  namespace fs = std::filesystem;
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder is opened to everybody, so creating and renaming files in it would succeed. The
  // refusal must therefore come from the target's own read-only mode.
  fs::permissions(dir.Path(), fs::perms::all);
  testing::DropRoot user;
  // Root passes over permission bits, so the test means something only once the privileges are
  // really dropped.
  ASSERT_TRUE(user.Effective());
  EXPECT_THROW(WriteFileAtomically(target, "lost"), FileError);
  EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll), "keep");
}

TEST(AtomicFileWriter, TemporaryFilesOfKilledRunsAreCleared) {
  testing::TempDir dir;
  const auto target = dir / "flash64.gbc";
  // A run that no longer exists, one that is alive (process 1), and a file of someone else's.
  const std::string dead = ".flash64.gbc.tmp-2147483646-77-0";
  const std::string alive = ".flash64.gbc.tmp-1-77-0";
  // No process number follows "tmp-", so the name does not have the form of a temporary file and
  // must be left alone despite the shared prefix.
  const std::string foreign = ".flash64.gbc.tmp-notes";
  for (const auto& name : {dead, alive, foreign}) WriteFileAtomically(dir / name, "x");
  // Writing the target is what triggers the clearing; no separate call is needed.
  WriteFileAtomically(target, "image");
  EXPECT_FALSE(std::filesystem::exists(dir / dead));
  EXPECT_TRUE(std::filesystem::exists(dir / alive));
  EXPECT_TRUE(std::filesystem::exists(dir / foreign));
  EXPECT_EQ(ReadFileBytes(target, veltor::testing::kReadAll), "image");
}

}  // namespace
}  // namespace veltor::base
