#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "patches/checked_patch.h"

namespace veltor::patches {

// UPS: "UPS1", source size, target size, then hunks up to the twelve bytes of CRC32s: a number of
// bytes to skip, then bytes XORed onto the source up to and including a zero byte. Bytes past the
// source read as zero. ApplyCheckedPatch is the way in; these are its UPS halves.

std::optional<CheckedPatchInfo> ReadUpsHeader(std::string_view patch, std::size_t& hunksAt,
                                              std::string& damage);

bool RunUpsHunks(std::span<const std::uint8_t> source, std::string_view patch, std::size_t hunksAt,
                 std::span<std::uint8_t> target, std::string& damage);

}  // namespace veltor::patches
