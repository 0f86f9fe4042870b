#include "base/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <limits>
#include <random>
#include <system_error>

#include "base/errors.h"

namespace veltor::base {

namespace fs = std::filesystem;

namespace {

// The process id, read the standard library's way ("/proc/self" names it); empty where there is
// no /proc, and then no temporary file is ever taken for a dead run's.
const std::string& ProcessIdText() {
  static const std::string pid = [] {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self", ec);
    return ec ? std::string() : self.filename().string();
  }();
  return pid;
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  return std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1));
}

std::string TempPrefix(const fs::path& real) {
  std::string prefix(1, '.');
  prefix += real.filename().string();
  prefix += ".tmp-";
  return prefix;
}

// Whether `name` is one of our temporary files ("." NAME ".tmp-" PID "-" ...) whose run no longer
// exists (it was killed in the middle of a write). A name whose process is alive, or that is not
// of our making, is not.
bool IsDeadRunsTemp(const std::string& name) {
  const std::size_t tag = name.rfind(".tmp-");
  if (name.empty() || name[0] != '.' || tag == std::string::npos || tag == 0) return false;
  const std::size_t from = tag + 5;
  const std::size_t dash = name.find('-', from);
  if (dash == std::string::npos || dash == from) return false;
  const std::string pid = name.substr(from, dash - from);
  if (pid.find_first_not_of("0123456789") != std::string::npos) return false;
  std::error_code gone;
  return pid != ProcessIdText() && !fs::exists(fs::path("/proc") / pid, gone);
}

// Removes the dead runs' temporary files in `folder` whose names begin with `prefix`.
void ClearDeadRunsTempsIn(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  if (!fs::is_directory("/proc/self", ec)) return;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 || !IsDeadRunsTemp(name)) continue;
    std::error_code gone;
    if (it->is_regular_file(gone)) fs::remove(it->path(), gone);
  }
}

// Those of this target.
void ClearDeadRunsTemps(const fs::path& real) {
  ClearDeadRunsTempsIn(real.parent_path(), TempPrefix(real));
}

}  // namespace

fs::path FollowLinks(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path to = fs::read_symlink(current, ec);
    if (ec) return current;
    current = to.is_absolute() ? to : current.parent_path() / to;
  }
  return current;
}

AtomicFileWriter::AtomicFileWriter(fs::path target)
    : target_(std::move(target)), real_(FollowLinks(target_)) {
  std::error_code ec;
  const fs::file_status status = fs::status(real_, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    if (fs::is_directory(status)) ThrowFileError(EISDIR, true, "Cannot write", target_.string());
    // A device or FIFO: the data goes through it, as a shell's redirection would send it.
    file_ = std::fopen(real_.c_str(), "wb");
    if (file_ == nullptr) ThrowFileError(errno, true, "Cannot write", target_.string());
    return;
  }
  if (fs::exists(status)) {
    // Renaming over a read-only file would succeed where writing it would not: refuse it as the
    // write it stands for. Opened without truncating, so nothing of it changes.
    std::FILE* probe = std::fopen(real_.c_str(), "r+b");
    if (probe == nullptr) ThrowFileError(errno, true, "Cannot write", target_.string());
    std::fclose(probe);
  }
  ClearDeadRunsTemps(real_);
  const fs::path folder = real_.parent_path();
  const std::string prefix = TempPrefix(real_) + ProcessIdText() + "-";
  for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
    temp_ = folder / (prefix + UniqueSuffix());
    // "x": exclusive creation, so a stale or foreign file of the same name is never reused.
    file_ = std::fopen(temp_.c_str(), "wbx");
    if (file_ == nullptr && errno != EEXIST) break;
  }
  if (file_ == nullptr) {
    const int err = errno;
    temp_.clear();
    ThrowFileError(err, true, "Cannot create", target_.string());
  }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() noexcept {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
  }
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (file_ == nullptr)
    throw FileError(io_error::kFileNotOpen, "File not open: " + target_.string());
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
    const int err = errno;
    Discard();
    ThrowFileError(err, true, "Cannot write", target_.string());
  }
}

void AtomicFileWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (file_ == nullptr)
    throw FileError(io_error::kFileNotOpen, "File not open: " + target_.string());
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
      std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    const int err = errno;
    Discard();
    ThrowFileError(err, true, "Cannot write", target_.string());
  }
  Write(data, size);
  if (file_ != nullptr && std::fseek(file_, 0, SEEK_END) != 0) {
    const int err = errno;
    Discard();
    ThrowFileError(err, true, "Cannot write", target_.string());
  }
}

void AtomicFileWriter::Commit() {
  if (file_ == nullptr)
    throw FileError(io_error::kFileNotOpen, "File not open: " + target_.string());
  const bool flushed = std::fflush(file_) == 0;
  int err = errno;
  const bool closed = std::fclose(file_) == 0;
  if (flushed) err = errno;
  file_ = nullptr;
  if (!flushed || !closed) {
    Discard();
    ThrowFileError(err, true, "Cannot write", target_.string());
  }
  if (temp_.empty()) return;  // written in place
  std::error_code ec;
  const auto oldStatus = fs::status(real_, ec);
  if (!ec && fs::is_regular_file(oldStatus)) {
    fs::permissions(temp_, oldStatus.permissions(), ec);
  }
  fs::rename(temp_, real_, ec);
  if (ec) {
    Discard();
    ThrowFileError(ec.value(), true, "Cannot replace", target_.string());
  }
  temp_.clear();
}

fs::path AtomicFileWriter::CommitUnverified() {
  std::error_code ec;
  if (temp_.empty() || !fs::exists(fs::status(real_, ec))) {
    Commit();
    return target_;
  }
  // Beside the file that a link points to, in the temporary file's own folder, so that the
  // rename stays within one file system.
  const fs::path kept = real_;
  real_ = FailedCopyPath(kept);
  const fs::path written = real_;
  try {
    Commit();
  } catch (...) {
    real_ = kept;
    throw;
  }
  real_ = kept;
  return written;
}

void ClearLeftoverTemps(const fs::path& folder) { ClearDeadRunsTempsIn(folder, "."); }

fs::path FailedCopyPath(const fs::path& target) {
  fs::path name = target.stem();
  name += " (failed)";
  name += target.extension();
  return target.parent_path() / name;
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes) {
  AtomicFileWriter writer(target);
  writer.Write(bytes);
  writer.Commit();
}

}  // namespace veltor::base
