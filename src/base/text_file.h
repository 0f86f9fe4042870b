#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::base {

// The program's text files are byte strings in lines ended by CR LF. Reading also accepts bare
// LF (files edited on Linux); nothing is ever transcoded, so titles in any 8-bit code page
// survive a round trip byte for byte.

inline constexpr std::string_view kLineEnd = "\r\n";

// A last line without a line end still counts; a file ending in a line end has no extra empty
// line after it. A CR that is not followed by LF stays part of the line.
std::vector<std::string> SplitTextLines(std::string_view text);
std::string JoinTextLines(const std::vector<std::string>& lines);
// A field as one line of a file: CR and LF bytes inside it become spaces, so that no field can
// shift the lines after it. AppendOneLine adds it with its line end.
std::string OneLine(std::string_view field);
void AppendOneLine(std::string& text, std::string_view field);

// How large a file read whole may be, by kind: nothing allocates what a file merely claims, and
// a device such as /dev/zero is never read at all.
namespace file_limit {
inline constexpr std::uint64_t kRomImage = 16u << 20;   // the largest cartridge is 8 MiB
inline constexpr std::uint64_t kIpsPatch = 16u << 20;   // offsets are 24 bits
inline constexpr std::uint64_t kSramFile = 128u << 10;  // 16 banks of 8 KiB, song files too
inline constexpr std::uint64_t kListFile = 4u << 20;    // 4,096 entries of a few hundred bytes
inline constexpr std::uint64_t kDatabase = 64u << 20;   // title database, cache, patch store
inline constexpr std::uint64_t kSettings = 4u << 20;
}  // namespace file_limit

// Whole file as bytes. Throws FileError when it cannot be opened or read, when it is not a
// regular file (looked at before it is opened, so a FIFO never blocks), or when it holds more
// than `maxBytes`; the message names the file and the reason.
std::string ReadFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes);
std::vector<std::string> ReadTextLines(const std::filesystem::path& path, std::uint64_t maxBytes);

// Gives back memory the way it was taken: delete[] unless whoever handed it out named another way.
struct BufferRelease {
  void (*release)(char*) = nullptr;
  void operator()(char* p) const {
    if (release != nullptr) {
      release(p);
    } else {
      delete[] p;
    }
  }
};
using BufferPtr = std::unique_ptr<char[], BufferRelease>;

class FileAccess;

// The same rules, into a buffer that is not cleared first (large files: the image, the title
// database): one allocation of the file's size and one read into it. With `room`, the buffer is
// the one its AllocateBuffer hands out (the platform's costs fewer page faults to fill).
struct FileBuffer {
  BufferPtr data;
  std::size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};
FileBuffer ReadFileBuffer(const std::filesystem::path& path, std::uint64_t maxBytes,
                          const FileAccess* room = nullptr);

// Replaces the file atomically (see AtomicFileWriter). Throws FileError.
void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Appends one line to a file that already exists; a missing file is left missing. Opens and
// closes the file for this one line, so whatever was written survives a crash. Answers whether
// the line was written.
bool AppendLineIfExists(const std::filesystem::path& path, std::string_view line) noexcept;

}  // namespace veltor::base
