/*
 * Saves a copy of a damaged file and words the log line about it. KeepDamagedFile first looks
 * beside the file for a copy with the same bytes and makes a new one under a free name only when
 * there is none. Failures to inspect or copy a file end up in the returned line or lead to a fresh
 * copy, and the damaged file itself is only read.
 */
#include "base/damaged_file.h"

#include <system_error>

#include "base/errors.h"
#include "base/text_file.h"

namespace veltor::base {

namespace fs = std::filesystem;

namespace {

std::string Stamp(std::time_t now) {
  std::tm t{};
  if (const std::tm* local = std::localtime(&now)) t = *local;
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
  return text;
}

// Whether two regular files hold the same bytes (compared only when their sizes agree).
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto size = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != size || ec) return false;
  try {
    const FileBuffer x = ReadFileBuffer(a, size);
    const FileBuffer y = ReadFileBuffer(b, size);
    return x.View() == y.View();
  } catch (const FileError&) {
    // A file that cannot be read counts as different, so a new copy is tried rather than a
    // doubtful one relied on.
    return false;
  }
}

// A copy of `file` that is already there: NAME.damaged-... with the same bytes.
std::optional<fs::path> ExistingCopy(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".damaged-";
  std::error_code ec;
  // A bare file name has an empty parent path, which cannot be listed, so the current folder is
  // named instead.
  fs::directory_iterator it(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(kind)) continue;
    if (SameBytes(file, it->path())) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::string KeepDamagedFile(const DamagedFile& damaged, std::time_t now) {
  const fs::path& file = damaged.file;
  const std::string head = "WARNING: " + file.string() + " is damaged; dropped: " + damaged.dropped;
  std::error_code ec;
  // Only a regular file can be copied; reading a FIFO or a device would never end.
  if (!fs::is_regular_file(fs::status(file, ec))) {
    return head + ". It is not a regular file, so no copy of it was kept.";
  }
  fs::path copy;
  if (auto existing = ExistingCopy(file)) {
    copy = *existing;
  } else {
    copy = file;
    copy += ".damaged-" + Stamp(now);
    // Looks at the name itself without following links, so even a dangling link counts as taken. A
    // second copy within the same second ends in "-2", the next in "-3".
    for (int n = 2; fs::exists(fs::symlink_status(copy, ec)); ++n) {
      copy = file;
      copy += ".damaged-" + Stamp(now) + "-" + std::to_string(n);
    }
    // Without an overwrite option the copy fails if the name has been taken since the check.
    if (!fs::copy_file(file, copy, fs::copy_options::none, ec)) {
      return head + ". No copy of it could be kept (" + copy.string() + ": " + ec.message() + ").";
    }
  }
  return head + ". The damaged file is kept as " + copy.string() + ".";
}

std::vector<std::string> KeepDamagedFiles(const std::vector<DamagedFile>& damaged,
                                          std::time_t now) {
  std::vector<std::string> lines;
  lines.reserve(damaged.size());
  for (const DamagedFile& d : damaged) lines.push_back(KeepDamagedFile(d, now));
  return lines;
}

// The view carries its length, so the search goes past the first zero byte's usual role as
// terminator.
bool HoldsBinaryData(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace veltor::base
