#include "base/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_access.h"
#include "base/file_handle.h"

namespace veltor::base {

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::string OneLine(std::string_view field) {
  std::string line(field);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

void AppendOneLine(std::string& text, std::string_view field) {
  const std::size_t at = text.size();
  text += field;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') text[i] = ' ';
  }
  text += kLineEnd;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const auto& line : lines) total += line.size() + kLineEnd.size();
  std::string text;
  text.reserve(total);
  for (const auto& line : lines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

namespace {

[[noreturn]] void TooLarge(const std::filesystem::path& path, std::uint64_t maxBytes) {
  throw FileError(io_error::kDiskReadError, "Cannot read " + path.string() + ": larger than " +
                                                std::to_string(maxBytes) +
                                                " bytes, too large for this kind of file");
}

// The checks every whole-file read makes before it reads: a regular file (looked at before it
// is opened, so a FIFO never blocks), opened, and no larger than its kind allows. Answers the
// open file at its start and the size it has now.
struct OpenedWhole {
  FilePtr file;
  std::uint64_t size;
};
OpenedWhole OpenWhole(const std::filesystem::path& path, std::uint64_t maxBytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw FileError(io_error::kDiskReadError,
                    "Cannot read " + path.string() + ": not a regular file");
  }
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) ThrowFileError(errno, false, "Cannot open", path.string());
  long end = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) end = std::ftell(file.get());
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    ThrowFileError(errno, false, "Cannot read", path.string());
  }
  const auto size = static_cast<std::uint64_t>(end);
  if (size > maxBytes) TooLarge(path, maxBytes);
  return {std::move(file), size};
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes) {
  OpenedWhole opened = OpenWhole(path, maxBytes);
  std::FILE* file = opened.file.get();
  // The size from the open file itself; a file that grows meanwhile is read up to the limit
  // and one byte more, so growing past it is noticed too.
  std::string bytes;
  std::size_t have = 0;
  std::size_t want = static_cast<std::size_t>(opened.size) + 1;
  for (;;) {
    bytes.resize(have + want);
    const std::size_t got = std::fread(bytes.data() + have, 1, want, file);
    have += got;
    if (have > maxBytes) TooLarge(path, maxBytes);
    if (got < want) break;
    want = static_cast<std::size_t>(std::min<std::uint64_t>(65536, maxBytes + 1 - have));
  }
  bytes.resize(have);
  if (std::ferror(file)) ThrowFileError(errno, false, "Cannot read", path.string());
  return bytes;
}

FileBuffer ReadFileBuffer(const std::filesystem::path& path, std::uint64_t maxBytes,
                          const FileAccess* room) {
  OpenedWhole opened = OpenWhole(path, maxBytes);
  std::FILE* file = opened.file.get();
  std::setvbuf(file, nullptr, _IONBF, 0);  // straight into the buffer
  FileBuffer b;
  // One byte more than the file holds, so a file that grew since is noticed.
  const std::size_t capacity = static_cast<std::size_t>(opened.size) + 1;
  b.data = room != nullptr ? room->AllocateBuffer(capacity) : BufferPtr(new char[capacity]);
  while (b.size < capacity) {
    const std::size_t got = std::fread(b.data.get() + b.size, 1, capacity - b.size, file);
    if (got == 0) break;
    b.size += got;
  }
  if (std::ferror(file)) ThrowFileError(errno, false, "Cannot read", path.string());
  if (b.size > opened.size) {
    // It grew: read it again the ordinary way, within the limit.
    opened.file.reset();
    std::string all = ReadFileBytes(path, maxBytes);
    b.data = BufferPtr(new char[all.size()]);  // new[]'s own release, whoever gave the first
    std::copy(all.begin(), all.end(), b.data.get());
    b.size = all.size();
  }
  return b;
}

std::vector<std::string> ReadTextLines(const std::filesystem::path& path, std::uint64_t maxBytes) {
  return SplitTextLines(ReadFileBytes(path, maxBytes));
}

void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  WriteFileAtomically(path, JoinTextLines(lines));
}

bool AppendLineIfExists(const std::filesystem::path& path, std::string_view line) noexcept {
  // "r+b" never creates the file, which is exactly the rule: no file, no output. A link that
  // took the file's place is not written through.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return false;
  FilePtr file(std::fopen(path.string().c_str(), "r+b"));
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  bool ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
  ok = ok && std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), file.get()) == kLineEnd.size();
  return std::fflush(file.get()) == 0 && ok;
}

}  // namespace veltor::base
