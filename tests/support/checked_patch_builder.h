#pragma once

// Builds BPS and UPS patches by hand for tests: the numbers, actions and hunks spelled out byte by
// byte, the CRC32 fields filled in (or spoilt on purpose).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/crc32.h"

namespace veltor::testing {

// Seven bits a byte, lowest first, the top bit on the last byte, one taken off per continuation.
inline std::string PatchNumber(std::uint64_t v) {
  std::string s;
  for (;;) {
    const auto x = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    if (v == 0) {
      s += static_cast<char>(x | 0x80);
      return s;
    }
    s += static_cast<char>(x);
    --v;
  }
}

inline std::string Le32(std::uint32_t v) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

// BPS actions.
inline std::string SourceRead(std::uint64_t length) { return PatchNumber(((length - 1) << 2) | 0); }
inline std::string TargetRead(std::string_view bytes) {
  return PatchNumber(((bytes.size() - 1) << 2) | 1) + std::string(bytes);
}
// `relative` moves the copy offset before the copy (negative: backwards).
inline std::string Copy(std::uint64_t command, std::uint64_t length, std::int64_t relative) {
  const std::uint64_t distance =
      relative < 0 ? static_cast<std::uint64_t>(-relative) : static_cast<std::uint64_t>(relative);
  return PatchNumber(((length - 1) << 2) | command) +
         PatchNumber((distance << 1) | (relative < 0 ? 1 : 0));
}
inline std::string SourceCopy(std::uint64_t length, std::int64_t relative) {
  return Copy(2, length, relative);
}
inline std::string TargetCopy(std::uint64_t length, std::int64_t relative) {
  return Copy(3, length, relative);
}

// The source's and the target's CRC32, then the patch's own over everything before it.
inline std::string WithFooter(std::string body, std::uint32_t sourceCrc, std::uint32_t targetCrc) {
  body += Le32(sourceCrc) + Le32(targetCrc);
  body += Le32(base::Crc32(body));
  return body;
}

inline std::string BpsPatch(std::string_view source, std::string_view target,
                            std::string_view actions, std::string_view metadata = "",
                            std::optional<std::uint64_t> targetSize = std::nullopt,
                            std::optional<std::uint32_t> targetCrc = std::nullopt) {
  std::string body = "BPS1" + PatchNumber(source.size()) +
                     PatchNumber(targetSize.value_or(target.size())) +
                     PatchNumber(metadata.size()) + std::string(metadata) + std::string(actions);
  return WithFooter(body, base::Crc32(source), targetCrc.value_or(base::Crc32(target)));
}

// UPS hunks: bytes to skip, then the XOR bytes (none zero) and the zero that ends them.
inline std::string Hunk(std::uint64_t skip, std::string_view xorBytes) {
  return PatchNumber(skip) + std::string(xorBytes) + std::string(1, '\0');
}

inline std::string UpsPatch(std::string_view source, std::string_view target,
                            std::string_view hunks,
                            std::optional<std::uint64_t> targetSize = std::nullopt) {
  std::string body = "UPS1" + PatchNumber(source.size()) +
                     PatchNumber(targetSize.value_or(target.size())) + std::string(hunks);
  return WithFooter(body, base::Crc32(source), base::Crc32(target));
}

}  // namespace veltor::testing
