#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace veltor::rom {

inline constexpr std::uint64_t kUnitBytes = 32768;  // games are placed and counted in 32 KiB
inline constexpr std::uint64_t kStripBlockBytes = 16384;
// Content is this many changes in a row between neighbouring bytes.
inline constexpr int kContentThreshold = 3;

// 32 KiB units needed to hold `bytes`, rounded up (0, 1 up to 32768, 2 up to 65536, ...).
// Saturates at 65535 rather than wrap for absurdly large sizes.
std::uint16_t UnitsOf(std::uint64_t bytes);

// How many leading 32 KiB units of an image hold content. Searched from the end in 16 KiB
// blocks counted from the end: a run of changes never crosses a block boundary, nothing before
// the image is compared, and the head that the blocks do not cover stays in. Never more than the
// image's own size in units.
std::uint16_t StrippedUnits(std::span<const std::uint8_t> image);

// StrippedUnits of a file, in bytes (units x 32768); 0 when there is no such file. Throws
// FileError when the file exists but cannot be read. The file is read from its end, block by
// block, and reading stops at the first content, so a well-filled image costs one small read.
std::uint64_t StrippedSize(const std::filesystem::path& path);
// The same for a file already open (read from its end; its position is left anywhere). `name`
// is for the error message.
std::uint64_t StrippedSizeOfStream(std::FILE* file, const std::string& name);

// Size of the file in bytes; 0 when it is missing or not a regular file.
std::uint64_t FileLength(const std::filesystem::path& path);

}  // namespace veltor::rom
