#include "rom/stripping.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/errors.h"
#include "base/file_handle.h"

namespace veltor::rom {

namespace {

constexpr std::int64_t kBlock = static_cast<std::int64_t>(kStripBlockBytes);
constexpr std::int64_t kComparesPerBlock = kBlock - 1;
constexpr std::int64_t kFastStride = 256;

// Thirty-two bytes as one value: the compiler turns the loop below into vector compares for any
// target, with no intrinsics and no platform header.
typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));

// True when data[0..kFastStride-1] all equal c.
__attribute__((always_inline)) inline bool AllEqual(const std::uint8_t* data, std::uint8_t c) {
  Bytes32 diff = {};
  for (std::int64_t i = 0; i < kFastStride; i += 32) {
    Bytes32 v;
    std::memcpy(&v, data + i, sizeof v);
    diff |= v ^ c;
  }
  std::uint64_t words[4];
  std::memcpy(words, &diff, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) == 0;
}

// On x86-64 the block scan is built twice, for AVX2 and for the baseline, and the loader picks
// the one the processor runs best.
#if defined(__x86_64__) && defined(__ELF__)
#define VELTOR_SCAN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELTOR_SCAN_CLONES
#endif

// One block: compares data[j] with data[j - 1] for j = top down to top - compares + 1, counting
// changes in a row. Answers how far below `top` the third change was seen, or -1.
VELTOR_SCAN_CLONES
std::int64_t ScanBlock(const std::uint8_t* data, std::int64_t top, std::int64_t compares) {
  const std::int64_t end = top - compares;  // compare while j > end; data[end] is the lowest read
  std::int64_t j = top;
  int run = 0;
  while (j > end) {
    if (data[j] == data[j - 1]) {
      // Filler: a stretch of one repeated value compares equal all along, so skip it in words.
      // Equal pairs reset the run, so the run is 0 after the stretch whatever it was before.
      run = 0;
      while (j - end > kFastStride && AllEqual(data + j - kFastStride, data[j])) {
        j -= kFastStride;
      }
      if (data[j] == data[j - 1]) {
        --j;
        continue;
      }
    }
    if (++run == kContentThreshold) return top - j;
    --j;
  }
  return -1;
}

// Walks the blocks from the end of an image of `size` bytes. `blockAt(lo, count)` returns a
// pointer to image bytes lo..lo+count-1.
template <typename BlockAt>
std::uint16_t StripScan(std::uint64_t size, BlockAt&& blockAt) {
  const std::uint16_t full = UnitsOf(size);
  const auto isize = static_cast<std::int64_t>(size);
  const std::int64_t blocks = isize / kBlock;
  std::int64_t scanned = 0;
  do {
    const std::int64_t top = isize - 1 - kBlock * scanned;
    if (top <= 0) break;  // nothing left to compare without reaching before the image
    const std::int64_t lo = std::max<std::int64_t>(0, top - kComparesPerBlock);
    const std::int64_t compares = std::min(kComparesPerBlock, top);
    const std::uint8_t* data = blockAt(lo, top - lo + 1);
    const std::int64_t found = ScanBlock(data, top - lo, compares);
    if (found >= 0) {
      const std::int64_t p = top - found;
      return std::min(UnitsOf(static_cast<std::uint64_t>(p - 1)), full);
    }
  } while (++scanned < blocks);
  // The head below the scanned blocks stays in. An image shorter than one block has none: its
  // single block covered all of it.
  const std::uint64_t head =
      blocks == 0 ? 0 : size - kStripBlockBytes * static_cast<std::uint64_t>(blocks);
  return std::min(UnitsOf(head), full);
}

using base::FilePtr;

}  // namespace

std::uint16_t UnitsOf(std::uint64_t bytes) {
  const std::uint64_t units = bytes / kUnitBytes + (bytes % kUnitBytes != 0 ? 1 : 0);
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(units, 0xFFFF));
}

std::uint16_t StrippedUnits(std::span<const std::uint8_t> image) {
  return StripScan(image.size(), [&](std::int64_t lo, std::int64_t) { return image.data() + lo; });
}

std::uint64_t FileLength(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

std::uint64_t StrippedSize(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  const std::string name = path.string();
  FilePtr file(std::fopen(name.c_str(), "rb"));
  if (!file) base::ThrowFileError(errno, false, "Cannot open", name);
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return StrippedSizeOfStream(file.get(), name);
}

std::uint64_t StrippedSizeOfStream(std::FILE* file, const std::string& name) {
  if (std::fseek(file, 0, SEEK_END) != 0) base::ThrowFileError(errno, false, "Cannot read", name);
  const long end = std::ftell(file);
  if (end < 0) base::ThrowFileError(errno, false, "Cannot read", name);
  const auto size = static_cast<std::uint64_t>(end);

  // Blocks are read in chunks from the end; the scan works on each chunk while it is hot in the
  // cache and stops reading at the first content.
  constexpr std::int64_t kChunkBlocks = 16;
  const auto isize = static_cast<std::int64_t>(size);
  const std::int64_t chunkBytes = std::min(isize, kChunkBlocks * kBlock);
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[static_cast<std::size_t>(chunkBytes)]);
  std::int64_t chunkLo = -1;
  std::int64_t chunkHi = -1;
  auto blockAt = [&](std::int64_t lo, std::int64_t count) -> const std::uint8_t* {
    if (lo < chunkLo || lo + count > chunkHi) {
      chunkHi = lo + count;
      chunkLo = std::max<std::int64_t>(0, chunkHi - chunkBytes);
      const auto want = static_cast<std::size_t>(chunkHi - chunkLo);
      if (std::fseek(file, static_cast<long>(chunkLo), SEEK_SET) != 0 ||
          std::fread(buffer.get(), 1, want, file) != want) {
        base::ThrowFileError(std::ferror(file) ? errno : 0, false, "Cannot read", name);
      }
    }
    return buffer.get() + (lo - chunkLo);
  };
  return std::uint64_t{StripScan(size, blockAt)} * kUnitBytes;
}

}  // namespace veltor::rom
