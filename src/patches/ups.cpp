/*
 * Decodes a UPS patch in two steps: ReadUpsHeader takes both sizes and hands back where the hunks
 * begin, and RunUpsHunks walks the hunks from that offset over a target the caller has already
 * sized. Both stop twelve bytes before the patch's end and explain a failure in `damage`. Neither
 * compares the CRC32s kept there.
 */
#include "patches/ups.h"

#include <algorithm>
#include <cstring>

namespace veltor::patches {

namespace {
constexpr std::size_t kFooterBytes = 12;
}  // namespace

std::optional<CheckedPatchInfo> ReadUpsHeader(std::string_view patch, std::size_t& hunksAt,
                                              std::string& damage) {
  // The subtraction is unsigned: the patch must hold at least twelve bytes, or `end` wraps round
  // to a huge offset.
  const std::size_t end = patch.size() - kFooterBytes;
  std::size_t pos = 4;
  CheckedPatchInfo info;
  info.format = PatchFormat::kUps;
  const auto source = ReadPatchNumber(patch, pos, end);
  const auto target = ReadPatchNumber(patch, pos, end);
  if (!source || !target) {
    damage = "its header is cut short or holds a number too large";
    return std::nullopt;
  }
  info.sourceSize = *source;
  info.targetSize = *target;
  hunksAt = pos;
  return info;
}

// On false the target may already hold some of the changes.
bool RunUpsHunks(std::span<const std::uint8_t> source, std::string_view patch, std::size_t hunksAt,
                 std::span<std::uint8_t> target, std::string& damage) {
  const std::size_t end = patch.size() - kFooterBytes;
  const std::uint64_t targetSize = target.size();
  // The result starts as the source, cut or padded with zeros to the target's size.
  const std::size_t kept = std::min<std::size_t>(source.size(), target.size());
  if (kept > 0) std::memcpy(target.data(), source.data(), kept);
  if (target.size() > kept) std::memset(target.data() + kept, 0, target.size() - kept);
  std::size_t pos = hunksAt;
  std::uint64_t out = 0;
  while (pos < end) {
    const std::size_t hunkAt = pos;
    const auto skip = ReadPatchNumber(patch, pos, end);
    if (!skip) {
      damage = "a hunk at byte " + std::to_string(hunkAt) + " is cut short";
      return false;
    }
    // An end byte can leave `out` one past the target; testing that first keeps the subtraction
    // from wrapping.
    if (out > targetSize || *skip > targetSize - out) {
      damage = "a hunk at byte " + std::to_string(hunkAt) + " points past its target of " +
               std::to_string(targetSize) + " bytes";
      return false;
    }
    out += *skip;
    for (;;) {
      if (pos >= end) {
        damage = "a hunk at byte " + std::to_string(hunkAt) + " has no end";
        return false;
      }
      const auto x = static_cast<std::uint8_t>(patch[pos++]);
      if (x == 0) {
        ++out;  // the end byte stands for one unchanged byte, which may be just past the end
        break;
      }
      if (out >= targetSize) {
        damage = "a hunk at byte " + std::to_string(hunkAt) + " writes past its target of " +
                 std::to_string(targetSize) + " bytes";
        return false;
      }
      // The target already holds the source byte, so XOR in place is enough. From `out` 0, a skip
      // of 2 and the bytes 05 00 change target[2] only, and the next skip counts from 4.
      target[out++] ^= x;
    }
  }
  return true;
}

}  // namespace veltor::patches
