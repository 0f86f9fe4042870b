// Images up to 8 MiB + 1 described by a short recipe: a length, a filler and pieces of data at
// chosen places. Lets the fuzzer reach every length and block layout without megabyte inputs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rom/stripping.h"
#include "support/literal_strip.h"

namespace {
constexpr std::uint32_t kMaxImage = 8u * 1024 * 1024 + 1;

std::uint32_t Read32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint32_t length = Read32(data) % (kMaxImage + 1);
  std::vector<std::uint8_t> image(length, data[4]);
  // Pieces: 4-byte position (relative to the end, so block boundaries are easy to hit), 1-byte
  // length, then that many bytes.
  std::size_t i = 5;
  while (i + 5 <= size && length > 0) {
    const std::uint32_t fromEnd = Read32(data + i) % length;
    const std::size_t n = data[i + 4];
    i += 5;
    const std::size_t at = length - 1 - fromEnd;
    for (std::size_t k = 0; k < n && i < size && at + k < length; ++k, ++i) image[at + k] = data[i];
  }
  const std::uint16_t units = veltor::rom::StrippedUnits(image);
  if (units != veltor::testing::LiteralStrippedUnits(image)) std::abort();
  return 0;
}
