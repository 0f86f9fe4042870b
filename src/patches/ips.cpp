#include "patches/ips.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_file.h"

namespace veltor::patches {

namespace {

// Reads the patch front to back the way the records are laid out; a short read answers how
// many bytes there were.
class PatchReader {
 public:
  explicit PatchReader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // Up to n bytes; the view is shorter when the file ends first.
  std::string_view Take(std::size_t n) {
    const std::string_view part = bytes_.substr(pos_, n);
    pos_ += part.size();
    return part;
  }
  static std::uint32_t BigEndian(std::string_view b) {
    std::uint32_t v = 0;
    for (char c : b) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Records land at random places in a large image, so each write is a cache miss. Queuing a few
// dozen and prefetching their targets lets those misses overlap; the writes still happen in file
// order, so overlapping records end up as the file says.
class WriteQueue {
 public:
  explicit WriteQueue(std::span<std::uint8_t> image) : image_(image) {}
  ~WriteQueue() { Flush(); }
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // `length` bytes from `data`, or `length` copies of `value` when data is null; the range has
  // been checked against the image.
  void Queue(std::size_t offset, std::size_t length, const char* data, std::uint8_t value) {
    __builtin_prefetch(image_.data() + offset, 1);
    queued_[count_++] = {offset, length, data, value};
    if (count_ == queued_.size()) Flush();
  }
  void Flush() {
    for (std::size_t i = 0; i < count_; ++i) {
      const Pending& w = queued_[i];
      if (w.data != nullptr) {
        std::memcpy(image_.data() + w.offset, w.data, w.length);
      } else {
        std::memset(image_.data() + w.offset, w.value, w.length);
      }
    }
    count_ = 0;
  }

 private:
  struct Pending {
    std::size_t offset;
    std::size_t length;
    const char* data;
    std::uint8_t value;
  };
  std::span<std::uint8_t> image_;
  std::array<Pending, 32> queued_{};
  std::size_t count_ = 0;
};

[[noreturn]] void ThrowTooShort(std::string_view fileName) {
  throw base::FileError(base::io_error::kDiskReadError,
                        "Read beyond end of IPS-file " + std::string(fileName));
}

}  // namespace

IpsResult ApplyIpsBytes(std::span<std::uint8_t> image, std::string_view patch,
                        std::string_view fileName, std::size_t size, bool scanOnly,
                        base::ActivityLog* log) {
  IpsResult result;
  result.newSize = size;
  auto warn = [&](const std::string& text) {
    if (!scanOnly && log != nullptr) log->LogActivity(text);
  };
  // Writes stay inside the image even when a caller claims more bytes than it has.
  const std::size_t writable = scanOnly ? 0 : std::min(size, image.size());

  WriteQueue writes(image);
  PatchReader in(patch);
  const std::string_view header = in.Take(5);
  if (header.size() < 5) ThrowTooShort(fileName);
  if (header != "PATCH") {
    warn("WARNING: " + std::string(fileName) + " is not a valid IPS-file");
    result.patch = IpsResult::Patch::kNotIps;
    return result;
  }
  std::string_view offsetBytes = in.Take(3);
  if (offsetBytes.size() < 3) ThrowTooShort(fileName);

  auto invalidAddress = [&](std::uint64_t end) {
    warn("WARNING: IPS-file " + std::string(fileName) + ": Invalid address (" +
         std::to_string(end) + ").");
  };
  // The end marker stands where a record's offset would, the first record's included.
  while (offsetBytes != "EOF" && !in.AtEnd()) {
    const std::uint64_t offset = PatchReader::BigEndian(offsetBytes);
    const std::string_view lengthBytes = in.Take(2);
    if (lengthBytes.size() < 2) return result;  // ends inside the length: nothing for this record
    const std::uint64_t length = PatchReader::BigEndian(lengthBytes);
    if (length > 0) {
      result.highestOffset =
          std::max(result.highestOffset, static_cast<std::int64_t>(offset + length - 1));
      const std::string_view data = in.Take(length);
      if (offset + length <= size) {
        // The bytes that are there are written even when the file cuts the record short.
        if (!scanOnly && offset < writable && !data.empty()) {
          writes.Queue(offset, std::min<std::size_t>(data.size(), writable - offset), data.data(),
                       0);
        }
      } else {
        invalidAddress(offset + length);
      }
      if (data.size() < length)
        warn("WARNING: IPS-file " + std::string(fileName) + ": File corrupted");
    } else {
      const std::string_view runBytes = in.Take(3);
      if (runBytes.size() < 3) {
        writes.Flush();  // what came before the cut record is in the image, as read so far
        ThrowTooShort(fileName);
      }
      const std::uint64_t run = PatchReader::BigEndian(runBytes.substr(0, 2));
      const auto value = static_cast<std::uint8_t>(runBytes[2]);
      result.highestOffset =
          std::max(result.highestOffset, static_cast<std::int64_t>(offset + run) - 1);
      if (offset + run <= size) {
        if (!scanOnly && run > 0 && offset < writable) {
          writes.Queue(offset, std::min<std::size_t>(run, writable - offset), nullptr, value);
        }
      } else {
        invalidAddress(offset + run);
      }
    }
    offsetBytes = in.Take(3);
    if (offsetBytes.size() < 3) return result;  // no end marker: the records simply stop
  }
  if (offsetBytes == "EOF") {
    const std::string_view truncation = in.Take(3);
    if (truncation.size() == 3) {
      const std::size_t t = PatchReader::BigEndian(truncation);
      if (t < size) result.newSize = t;
    }
  }
  return result;
}

IpsResult ApplyIpsToCopy(const std::filesystem::path& rom, const std::filesystem::path& patch,
                         const std::filesystem::path& out, base::ActivityLog* log,
                         const base::FileAccess& files) {
  // Read once into memory that is not cleared first, patched there, written once.
  base::FileBuffer image = base::ReadFileBuffer(rom, base::file_limit::kRomImage, &files);
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(image.data.get()),
                                      image.size);
  const IpsResult r = ApplyIpsFile(bytes, patch, image.size, false, log);
  if (r.patch != IpsResult::Patch::kRead) return r;
  base::AtomicFileWriter writer(out);
  writer.Write(image.data.get(), image.size);
  writer.Commit();
  return r;
}

IpsResult ApplyIpsFile(std::span<std::uint8_t> image, const std::filesystem::path& path,
                       std::size_t size, bool scanOnly, base::ActivityLog* log) {
  // Only a regular file counts as there: a FIFO or a device is never opened.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    IpsResult result;
    result.newSize = size;
    result.patch = IpsResult::Patch::kMissing;
    if (!scanOnly && log != nullptr) {
      log->LogActivity("WARNING: IPS-file " + path.string() + " does not exist.");
    }
    return result;
  }
  // Read in one go (large blocks), then walked in memory.
  const base::FileBuffer bytes = base::ReadFileBuffer(path, base::file_limit::kIpsPatch);
  return ApplyIpsBytes(image, bytes.View(), path.filename().string(), size, scanOnly, log);
}

}  // namespace veltor::patches
