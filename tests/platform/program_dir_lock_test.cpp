#include "platform/program_dir_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/text_file.h"
#include "support/temp_dir.h"

namespace veltor::platform {
namespace {

std::string LockText(const testing::TempDir& dir) {
  return base::ReadFileBytes(dir / ProgramDirLock::kFileName, 4096);
}

// The holder's note is written over the last one: whatever that held (nothing, a shorter or a
// longer note, one of the same length, a note without its line end), the file then names this
// process and nothing else, and a second claim reads it back.
TEST(ProgramDirLock, TheNoteNamesTheHolderOverWhateverTheLastOneLeft) {
  const std::string mine = std::to_string(::getpid()) + " veltor-cli build\n";
  for (const std::string& stale :
       {std::string(), std::string("7 veltor\n"),
        std::string("4194304 veltor-cli titledb lookup with a long tail\n"),
        std::string(mine.size() - 1, '9') + "\n", std::string("123 veltor-cli scan")}) {
    testing::TempDir dir;
    if (!stale.empty()) {
      std::ofstream(dir / ProgramDirLock::kFileName, std::ios::binary) << stale;
    }
    ProgramDirLock lock;
    ASSERT_EQ(lock.Acquire(dir.Path(), "veltor-cli build", std::chrono::milliseconds(0)),
              ProgramDirLock::Outcome::kHeld)
        << stale;
    EXPECT_EQ(LockText(dir), mine) << "over \"" << stale << "\"";

    ProgramDirLock second;
    EXPECT_EQ(second.Acquire(dir.Path(), "veltor", std::chrono::milliseconds(0)),
              ProgramDirLock::Outcome::kBusy);
    EXPECT_EQ(second.LastHolder().pid, static_cast<long>(::getpid()));
    EXPECT_EQ(second.LastHolder().program, "veltor-cli build");
  }
}

}  // namespace
}  // namespace veltor::platform
