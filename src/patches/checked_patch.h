#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"

namespace veltor::patches {

// The patch formats told apart by their first bytes. BPS and UPS carry CRC32s of the source,
// the result and the patch itself, so a patch meant for another ROM is caught before it is used.
enum class PatchFormat : std::uint8_t { kUnknown, kIps, kBps, kUps };

PatchFormat PatchFormatOf(std::string_view firstBytes);
std::string_view PatchFormatName(PatchFormat format);  // "IPS", "BPS", "UPS", "unknown"
// Reads at most the first five bytes of a regular file; kUnknown when it is shorter, missing or
// not a regular file.
PatchFormat PatchFormatOfFile(const std::filesystem::path& file);

// A result larger than the largest cartridge is never built.
inline constexpr std::uint64_t kCheckedPatchTargetLimit = 8u << 20;

struct CheckedPatchInfo {
  PatchFormat format = PatchFormat::kUnknown;
  std::uint64_t sourceSize = 0;
  std::uint64_t targetSize = 0;
  std::uint32_t sourceCrc = 0;
  std::uint32_t targetCrc = 0;
  std::uint32_t patchCrc = 0;
  std::string metadata;  // BPS only: the text the author put in, often XML
};

enum class PatchRefusal : std::uint8_t { kNone, kDamaged, kOtherRom };

struct CheckedPatchResult {
  PatchRefusal refusal = PatchRefusal::kNone;
  // kDamaged: what is wrong, the text of the message's parentheses.
  std::string damage;
  CheckedPatchInfo info;
  std::uint32_t sourceCrc = 0;  // of the bytes the patch was applied to
  std::vector<std::uint8_t> target;
};

// The header and the three CRC32s of a BPS or UPS patch, the patch's own CRC32 checked. Unset,
// with `damage` saying why, for a damaged patch or one of another format.
std::optional<CheckedPatchInfo> ReadCheckedPatchInfo(std::string_view patch, std::string& damage);

// Applies a BPS or UPS patch to `source`. The patch's own CRC32, its sizes against the limits
// and the source's CRC32 are checked before the result is allocated; the result's CRC32 after.
// Every offset is checked against the source and the result, so a damaged patch is refused and
// never reads or writes outside them.
CheckedPatchResult ApplyCheckedPatch(std::span<const std::uint8_t> source, std::string_view patch);

// The console's and the window's error text of a refused patch, without "ERROR: ":
// "PATCH is for another ROM (its source CRC32 is X, ROM's is Y)." or "PATCH is damaged (...)."
std::string PatchRefusalText(std::string_view patchName, const CheckedPatchResult& result);

// Reading the formats' numbers: seven bits a byte, lowest first, the top bit ending the number,
// each continuation adding one more (so every number has one spelling). Unset when the bytes end
// at `end` first or the number does not fit 64 bits.
std::optional<std::uint64_t> ReadPatchNumber(std::string_view bytes, std::size_t& pos,
                                             std::size_t end);

// `patch apply`: ROM with PATCH (IPS, BPS or UPS by its first bytes) written to OUT as a whole.
struct PatchToCopyResult {
  PatchFormat format = PatchFormat::kUnknown;
  bool written = false;
  std::string error;  // why nothing was written, without "ERROR: "
  CheckedPatchInfo info;
  std::uint64_t outSize = 0;
};
// Throws base::FileError for files that cannot be read or written.
PatchToCopyResult ApplyPatchToCopy(const std::filesystem::path& rom,
                                   const std::filesystem::path& patch,
                                   const std::filesystem::path& out, base::ActivityLog* log);

}  // namespace veltor::patches
