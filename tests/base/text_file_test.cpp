/*
 * Checks how text and raw files are split, written, appended to and read, using real files in a
 * temporary folder. Most expectations are on exact bytes, so a test usually writes through one
 * function and reads the result back through ReadFileBytes. The size limit is chosen by the caller
 * at each read, and failures must surface as FileError with the path and the reason in the
 * message. CountingRoom stands between ReadFileBuffer and the heap, to show when memory is
 * requested and when it is given back.
 */
#include "base/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_access.h"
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
  // The raw bytes are compared before the lines, because a writer and a reader that shared the
  // same wrong line end would still agree with each other.
  EXPECT_EQ(ReadFileBytes(dir / "f.txt", veltor::testing::kReadAll), "VELTOR\r\n\r\n\xe9t\xe9\r\n");
  EXPECT_EQ(ReadTextLines(dir / "f.txt", veltor::testing::kReadAll), lines);
}

TEST(TextFile, ReadingAMissingFileOrAFolderIsAFileError) {
  testing::TempDir dir;
  try {
    ReadFileBytes(dir / "absent.txt", veltor::testing::kReadAll);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.ErrorNumber(), io_error::kFileNotFound);
  }
  EXPECT_THROW(ReadFileBytes(dir.Path(), veltor::testing::kReadAll), FileError);
}

TEST(AppendLineIfExists, NeverCreatesTheFile) {
  testing::TempDir dir;
  EXPECT_FALSE(AppendLineIfExists(dir / "log.txt", "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
  // The seed already ends in CR LF, so the appended "b" becomes a line of its own.
  WriteFileAtomically(dir / "log.txt", "a\r\n");
  EXPECT_TRUE(AppendLineIfExists(dir / "log.txt", "b"));
  EXPECT_EQ(ReadFileBytes(dir / "log.txt", veltor::testing::kReadAll), "a\r\nb\r\n");
}

TEST(ReadFileBytes, OnlyRegularFilesWithinTheirKindsSize) {
  testing::TempDir dir;
  WriteFileAtomically(dir / "small", "12345");
  // The limit is inclusive: five bytes pass with a limit of 5, and the table below refuses the
  // same file with 4.
  EXPECT_EQ(ReadFileBytes(dir / "small", 5), "12345");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  {
    std::FILE* f = std::fopen((dir / "sparse").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Growing the empty file sets its size without writing the data, so the case costs little disk
    // space.
    std::filesystem::resize_file(dir / "sparse", std::uint64_t{2} << 30);  // claims 2 GiB
  }
  struct Case {
    std::filesystem::path file;
    std::uint64_t limit;
    const char* why;
  } cases[] = {
      {dir / "small", 4, "too large"},
      {dir / "sparse", file_limit::kRomImage, "too large"},
      {"/dev/zero", file_limit::kRomImage, "not a regular file"},   // would never end
      {dir / "fifo", file_limit::kSramFile, "not a regular file"},  // would wait for a writer
      {dir.Path(), file_limit::kListFile, "not a regular file"},
      {dir / "missing", file_limit::kListFile, "No such file"},
  };
  for (const auto& c : cases) {
    try {
      ReadFileBytes(c.file, c.limit);
      ADD_FAILURE() << c.file << " was read";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}

// A file access that hands out its own memory and counts what it gave and got back.
class CountingRoom final : public FileAccess {
 public:
  FileHead ReadHead(const std::filesystem::path& path, std::span<std::uint8_t> into,
                    std::uint64_t readFromSize) const override {
    return DefaultFileAccess().ReadHead(path, into, readFromSize);
  }
  BufferPtr AllocateBuffer(std::size_t size) const override {
    ++given;
    lastSize = size;
    // The release function captures nothing, so it can reach only the static counter and not the
    // members of the room that made the buffer.
    return BufferPtr(static_cast<char*>(std::malloc(size)), BufferRelease{[](char* p) {
                       ++released;
                       std::free(p);
                     }});
  }
  // AllocateBuffer is const in the interface, so what it records has to be mutable.
  mutable int given = 0;
  mutable std::size_t lastSize = 0;
  static inline int released = 0;
};

TEST(ReadFileBuffer, FillsTheMemoryTheFileAccessHandsOutAndGivesItBackItsWay) {
  testing::TempDir dir;
  std::string bytes(70000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  WriteFileAtomically(dir / "image.gb", bytes);
  CountingRoom room;
  // The released counter is shared by all rooms and is never reset, so the test compares against
  // its value at the start.
  const int releasedBefore = CountingRoom::released;
  {
    const FileBuffer b = ReadFileBuffer(dir / "image.gb", 1 << 20, &room);
    EXPECT_EQ(b.View(), bytes);
    EXPECT_EQ(room.given, 1);
    EXPECT_EQ(room.lastSize, bytes.size() + 1);  // one byte more, to see a file that grew
    // The buffer is still in scope here; its memory goes back once, at the closing brace.
    EXPECT_EQ(CountingRoom::released, releasedBefore);
  }
  EXPECT_EQ(CountingRoom::released, releasedBefore + 1);
  // Without one: plain memory, the same bytes; the limits hold either way.
  EXPECT_EQ(ReadFileBuffer(dir / "image.gb", 1 << 20).View(), bytes);
  // The file has 70000 bytes, far over this limit of 1000.
  EXPECT_THROW(ReadFileBuffer(dir / "image.gb", 1000, &room), FileError);
  EXPECT_THROW(ReadFileBuffer(dir / "missing.gb", 1 << 20, &room), FileError);
  EXPECT_EQ(room.given, 1);  // refused before any memory was asked for
}

}  // namespace
}  // namespace veltor::base
