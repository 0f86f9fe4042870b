#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "rom/stripping.h"

namespace veltor::testing {

// The stripping scan exactly as its rule reads, one comparison at a time: the reference the
// fast scan is held against in tests and fuzzing.
inline std::uint16_t LiteralStrippedUnits(std::span<const std::uint8_t> img) {
  const auto size = static_cast<std::int64_t>(img.size());
  const std::int64_t blocks = size / 16384;
  std::int64_t j = size - 1, scanned = 0, p = -1;
  do {
    int run = 0;
    for (int k = 0; k < 16383; ++k) {
      if (j <= 0) break;
      run = img[static_cast<std::size_t>(j)] == img[static_cast<std::size_t>(j - 1)] ? 0 : run + 1;
      if (run == 3) {
        p = j;
        break;
      }
      --j;
    }
    if (p >= 0) break;
    --j;
  } while (++scanned < blocks);
  const std::uint64_t kept = p >= 0        ? static_cast<std::uint64_t>(p - 1)
                             : blocks == 0 ? 0
                                           : static_cast<std::uint64_t>(size - 16384 * blocks);
  return std::min(rom::UnitsOf(kept), rom::UnitsOf(img.size()));
}

}  // namespace veltor::testing
