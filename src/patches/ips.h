#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/activity_log.h"
#include "base/file_access.h"

namespace veltor::patches {

struct IpsResult {
  std::size_t newSize = 0;  // the size given, or the file's smaller truncation size
  // IpsHighestOffset: the highest image offset any record touches (records beyond the image
  // included), 0 without records.
  std::int64_t highestOffset = 0;
  // Whether the patch was there and was an IPS file at all (the warnings' two cases), so a
  // caller can refuse rather than write an unpatched copy.
  enum class Patch : std::uint8_t { kRead, kMissing, kNotIps };
  Patch patch = Patch::kRead;
};

// The size the patch panel scans with when it only wants the highest offset.
inline constexpr std::size_t kIpsScanSize = 0xFFFFFF;

// Applies an IPS file to the first `size` bytes of `image`. Records that reach beyond them are
// skipped with a warning and the rest still applied, so an image never grows and nothing outside
// it is written. With `scanOnly` nothing is written or logged and the image may be empty.
//
// A missing file or a wrong header is a warning. A file too short for its header or its first
// record's offset, or a run record cut inside its three bytes, throws base::FileError and ends
// the calling operation.
IpsResult ApplyIpsFile(std::span<std::uint8_t> image, const std::filesystem::path& path,
                       std::size_t size, bool scanOnly, base::ActivityLog* log);

// `ips apply`: a copy of the ROM file with the patch applied, written to `out` as a whole (the
// copy keeps the ROM's size). Nothing is written when the patch is missing or not an IPS file
// (the result says which). Throws base::FileError for files that cannot be read or written.
// The image is read into memory that `files` hands out.
IpsResult ApplyIpsToCopy(const std::filesystem::path& rom, const std::filesystem::path& patch,
                         const std::filesystem::path& out, base::ActivityLog* log,
                         const base::FileAccess& files = base::DefaultFileAccess());

// The same over a patch already in memory; `fileName` is what the warnings call it.
IpsResult ApplyIpsBytes(std::span<std::uint8_t> image, std::string_view patch,
                        std::string_view fileName, std::size_t size, bool scanOnly,
                        base::ActivityLog* log);

}  // namespace veltor::patches
