#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "patches/checked_patch.h"

namespace veltor::patches {

// BPS: "BPS1", source size, target size, metadata size and text, then actions up to the twelve
// bytes of CRC32s (source, target, patch; little-endian). ApplyCheckedPatch is the way in; these
// are its BPS halves.

// The sizes and the metadata (the CRC32 fields are the caller's); `actionsAt` receives where the
// actions begin.
std::optional<CheckedPatchInfo> ReadBpsHeader(std::string_view patch, std::size_t& actionsAt,
                                              std::string& damage);

// Writes the whole target from the source and the patch's actions. False, with `damage`, when an
// action reads or writes outside the source, the target or the patch, or the actions do not fill
// the target exactly.
bool RunBpsActions(std::span<const std::uint8_t> source, std::string_view patch,
                   std::size_t actionsAt, std::span<std::uint8_t> target, std::string& damage);

}  // namespace veltor::patches
