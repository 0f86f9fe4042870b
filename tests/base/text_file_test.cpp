#include "base/text_file.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

TEST(SplitTextLines, AcceptsCrLfAndLfAndKeepsBytes) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},              // a last line without its end still counts
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // empty lines stay
      {"a\rb\r\n", {"a\rb"}},              // a lone CR is part of the line
      {std::string("t\x95\xff\0z\n", 6), {std::string("t\x95\xff\0z", 5)}},  // byte-clean
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines);
}

TEST(TextFile, WriteUsesCrLfAndReadsBackTheSameLines) {
  testing::TempDir dir;
  const std::vector<std::string> lines = {"VELTOR", "", std::string("\xe9t\xe9", 3)};
  WriteTextLines(dir / "f.txt", lines);
  EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "VELTOR\r\n\r\n\xe9t\xe9\r\n");
  EXPECT_EQ(ReadTextLines(dir / "f.txt"), lines);
}

TEST(TextFile, ReadingAMissingFileOrAFolderIsAFileError) {
  testing::TempDir dir;
  try {
    ReadFileBytes(dir / "absent.txt");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.ErrorNumber(), io_error::kFileNotFound);
  }
  EXPECT_THROW(ReadFileBytes(dir.Path()), FileError);
}

TEST(AppendLineIfExists, NeverCreatesTheFile) {
  testing::TempDir dir;
  EXPECT_FALSE(AppendLineIfExists(dir / "log.txt", "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
  WriteFileAtomically(dir / "log.txt", "a\r\n");
  EXPECT_TRUE(AppendLineIfExists(dir / "log.txt", "b"));
  EXPECT_EQ(ReadFileBytes(dir / "log.txt"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace veltor::base
