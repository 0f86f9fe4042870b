#include "base/text_file.h"
#include "base/file_handle.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"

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

std::string ReadFileBytes(const std::filesystem::path& path) {
  FilePtr file(std::fopen(path.string().c_str(), "rb"));
  if (!file) ThrowFileError(errno, false, "Cannot open", path.string());
  // One read of the size the file system gives, then smaller ones for whatever a growing file
  // or a file of unknown size still holds.
  std::error_code ec;
  const std::uintmax_t expected = std::filesystem::file_size(path, ec);
  std::string bytes;
  std::size_t have = 0;
  std::size_t want = !ec && expected < (std::uintmax_t{1} << 31) ? expected + 1 : 65536;
  for (;;) {
    bytes.resize(have + want);
    const std::size_t got = std::fread(bytes.data() + have, 1, want, file.get());
    have += got;
    if (got < want) break;
    want = 65536;
  }
  bytes.resize(have);
  if (std::ferror(file.get())) ThrowFileError(errno, false, "Cannot read", path.string());
  return bytes;
}

std::vector<std::string> ReadTextLines(const std::filesystem::path& path) {
  return SplitTextLines(ReadFileBytes(path));
}

void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  WriteFileAtomically(path, JoinTextLines(lines));
}

bool AppendLineIfExists(const std::filesystem::path& path, std::string_view line) noexcept {
  // "r+b" never creates the file, which is exactly the rule: no file, no output.
  FilePtr file(std::fopen(path.string().c_str(), "r+b"));
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  bool ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
  ok = ok && std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), file.get()) == kLineEnd.size();
  return std::fflush(file.get()) == 0 && ok;
}

}  // namespace veltor::base
