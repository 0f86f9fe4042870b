#include "base/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <limits>
#include <random>
#include <system_error>

#include "base/errors.h"

namespace veltor::base {

namespace {

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  return std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
  const std::filesystem::path folder = target_.parent_path();
  const std::string name = target_.filename().string();
  for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
    temp_ = folder / ("." + name + ".tmp-" + UniqueSuffix());
    // "x": exclusive creation, so a stale or foreign file of the same name is never reused.
    file_ = std::fopen(temp_.string().c_str(), "wbx");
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
    std::filesystem::remove(temp_, ec);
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
  std::error_code ec;
  const auto oldStatus = std::filesystem::status(target_, ec);
  if (!ec && std::filesystem::is_regular_file(oldStatus)) {
    std::filesystem::permissions(temp_, oldStatus.permissions(), ec);
  }
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    Discard();
    ThrowFileError(ec.value(), true, "Cannot replace", target_.string());
  }
  temp_.clear();
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  AtomicFileWriter writer(target);
  writer.Write(bytes);
  writer.Commit();
}

}  // namespace veltor::base
