#include "patches/bps.h"

#include <algorithm>
#include <cstring>

namespace veltor::patches {

namespace {

constexpr std::size_t kFooterBytes = 12;
constexpr std::uint64_t kMetadataLimit = 16u << 20;
constexpr std::uint64_t kOffsetBound = std::uint64_t{1} << 40;

enum Action : std::uint8_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };

// A relative offset: the lowest bit is the sign, the rest the distance.
bool MoveOffset(std::uint64_t& offset, std::uint64_t encoded) {
  const std::uint64_t distance = encoded >> 1;
  if ((encoded & 1) != 0) {
    if (distance > offset) return false;
    offset -= distance;
  } else {
    // Far beyond any source or target, and far from overflowing: checked against them after.
    if (distance > kOffsetBound || offset > kOffsetBound) return false;
    offset += distance;
  }
  return true;
}

}  // namespace

std::optional<CheckedPatchInfo> ReadBpsHeader(std::string_view patch, std::size_t& actionsAt,
                                              std::string& damage) {
  const std::size_t end = patch.size() - kFooterBytes;
  std::size_t pos = 4;
  CheckedPatchInfo info;
  info.format = PatchFormat::kBps;
  const auto source = ReadPatchNumber(patch, pos, end);
  const auto target = ReadPatchNumber(patch, pos, end);
  const auto metadata = ReadPatchNumber(patch, pos, end);
  if (!source || !target || !metadata) {
    damage = "its header is cut short or holds a number too large";
    return std::nullopt;
  }
  if (*metadata > kMetadataLimit || *metadata > end - pos) {
    damage = "its metadata of " + std::to_string(*metadata) + " bytes runs past its end";
    return std::nullopt;
  }
  info.sourceSize = *source;
  info.targetSize = *target;
  info.metadata.assign(patch.substr(pos, *metadata));
  actionsAt = pos + *metadata;
  return info;
}

bool RunBpsActions(std::span<const std::uint8_t> source, std::string_view patch,
                   std::size_t actionsAt, std::span<std::uint8_t> target, std::string& damage) {
  const std::size_t end = patch.size() - kFooterBytes;
  const std::uint64_t targetSize = target.size();
  std::size_t pos = actionsAt;
  std::uint64_t out = 0;
  std::uint64_t sourceOffset = 0;
  std::uint64_t targetOffset = 0;
  auto fail = [&](std::string why) {
    damage = std::move(why);
    return false;
  };
  while (pos < end) {
    const std::size_t actionAt = pos;
    const auto data = ReadPatchNumber(patch, pos, end);
    if (!data) return fail("an action at byte " + std::to_string(actionAt) + " is cut short");
    const std::uint64_t length = (*data >> 2) + 1;
    const auto action = static_cast<Action>(*data & 3);
    if ((*data >> 2) >= targetSize || length > targetSize - out) {
      return fail("an action at byte " + std::to_string(actionAt) + " writes past its target of " +
                  std::to_string(targetSize) + " bytes");
    }
    switch (action) {
      case kSourceRead:
        if (out + length > source.size()) {
          return fail("an action at byte " + std::to_string(actionAt) +
                      " reads past its source of " + std::to_string(source.size()) + " bytes");
        }
        std::memcpy(target.data() + out, source.data() + out, length);
        break;
      case kTargetRead:
        if (length > end - pos) {
          return fail("an action at byte " + std::to_string(actionAt) + " runs past its end");
        }
        std::memcpy(target.data() + out, patch.data() + pos, length);
        pos += length;
        break;
      case kSourceCopy:
      case kTargetCopy: {
        const auto encoded = ReadPatchNumber(patch, pos, end);
        if (!encoded)
          return fail("an action at byte " + std::to_string(actionAt) + " is cut short");
        const bool fromSource = action == kSourceCopy;
        std::uint64_t& offset = fromSource ? sourceOffset : targetOffset;
        // A target copy reads only bytes already written, and may overlap what it writes: a
        // byte at a time, so a run repeats the way the format means it to.
        // A target copy reads only bytes already written, and may overlap what it writes: a
        // byte at a time, so a short run repeats the way the format means it to.
        const bool inside =
            MoveOffset(offset, *encoded) &&
            (fromSource ? offset <= source.size() && length <= source.size() - offset
                        : offset < out);
        if (!inside) {
          return fail("an action at byte " + std::to_string(actionAt) +
                      " copies from outside its " + (fromSource ? "source" : "target"));
        }
        if (fromSource) {
          std::memcpy(target.data() + out, source.data() + offset, length);
        } else {
          for (std::uint64_t k = 0; k < length; ++k) target[out + k] = target[offset + k];
        }
        offset += length;
        break;
      }
    }
    out += length;
  }
  if (out != targetSize) {
    return fail("its actions fill " + std::to_string(out) + " of its target's " +
                std::to_string(targetSize) + " bytes");
  }
  return true;
}

}  // namespace veltor::patches
