/*
 * Tells patch formats apart by their first bytes and applies a patch to a ROM held in memory.
 * ApplyPatchToCopy hands IPS to its own code and gives BPS and UPS to ApplyCheckedPatch, which
 * tests the patch's CRC32, the target limit, the source's CRC32 and the source size in that order,
 * runs the body, then tests the result's CRC32. A refusal travels back as a value with its reason,
 * and the output is opened only after every test has passed.
 */
#include "patches/checked_patch.h"

#include <cstdio>
#include <system_error>

#include "base/atomic_file.h"
#include "base/crc32.h"
#include "base/text_file.h"
#include "patches/bps.h"
#include "patches/ips.h"
#include "patches/ups.h"

namespace veltor::patches {

namespace {

constexpr std::size_t kMagicBytes = 4;
// Three CRC32s of four bytes each: source, target and patch start 12, 8 and 4 bytes before the
// end.
constexpr std::size_t kFooterBytes = 12;

// The caller makes sure that four bytes exist at `at`. The bytes 78 56 34 12 give 0x12345678.
std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // Through unsigned char, because a plain char may be signed and a byte of 0x80 or more would
    // then be negative.
    v |= std::uint32_t{static_cast<unsigned char>(bytes[at + k])} << (8 * k);
  }
  return v;
}

std::string CrcText(std::uint32_t crc) {
  // Eight hex digits and the closing null.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

}  // namespace

PatchFormat PatchFormatOf(std::string_view firstBytes) {
  if (firstBytes.starts_with("PATCH")) return PatchFormat::kIps;
  if (firstBytes.starts_with("BPS1")) return PatchFormat::kBps;
  if (firstBytes.starts_with("UPS1")) return PatchFormat::kUps;
  return PatchFormat::kUnknown;
}

std::string_view PatchFormatName(PatchFormat format) {
  switch (format) {
    case PatchFormat::kIps:
      return "IPS";
    case PatchFormat::kBps:
      return "BPS";
    case PatchFormat::kUps:
      return "UPS";
    case PatchFormat::kUnknown:
      break;
  }
  return "unknown";
}

PatchFormat PatchFormatOfFile(const std::filesystem::path& file) {
  std::error_code ec;
  // Tested before opening, as opening a FIFO could block. With `ec` a failed lookup counts as not
  // regular instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return PatchFormat::kUnknown;
  std::FILE* f = std::fopen(file.string().c_str(), "rb");
  if (f == nullptr) return PatchFormat::kUnknown;
  char head[5];
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The view covers just the bytes read, so a short file never exposes the unset rest of `head`.
  return PatchFormatOf(std::string_view(head, got));
}

std::optional<std::uint64_t> ReadPatchNumber(std::string_view bytes, std::size_t& pos,
                                             std::size_t end) {
  std::uint64_t value = 0;
  std::uint64_t shift = 1;
  for (int k = 0; k < 10; ++k) {
    // On failure `pos` stays where reading stopped, not at the number's start.
    if (pos >= end || pos >= bytes.size()) return std::nullopt;
    const auto x = static_cast<std::uint8_t>(bytes[pos++]);
    const std::uint64_t part = std::uint64_t{x & 0x7Fu};
    // Numbers above 2^56 mean nothing to an 8 MiB cartridge: refused before they can overflow.
    if (shift > (std::uint64_t{1} << 56)) return std::nullopt;
    value += part * shift;
    if ((x & 0x80) != 0) return value;
    shift <<= 7;
    // This step starts each longer number where the shorter ones stop: FF is 127, 00 80 is 128,
    // and 00 81 is 128 + 1 * 128 = 256.
    value += shift;
  }
  return std::nullopt;
}

std::optional<CheckedPatchInfo> ReadCheckedPatchInfo(std::string_view patch, std::string& damage) {
  const PatchFormat format = PatchFormatOf(patch);
  if (format != PatchFormat::kBps && format != PatchFormat::kUps) {
    damage = "it is neither a BPS nor a UPS patch";
    return std::nullopt;
  }
  // Keeps the subtractions of the footer size from wrapping below zero, here and in ReadBpsHeader,
  // which does not test the length itself.
  if (patch.size() < kMagicBytes + kFooterBytes) {
    damage = "it is cut short: " + std::to_string(patch.size()) + " bytes";
    return std::nullopt;
  }
  const std::uint32_t stored = LittleEndian32(patch, patch.size() - 4);
  // Covers everything but its own four bytes, so the source and target CRC32s are protected too.
  // It comes before the header is read, so a damaged patch is reported as such rather than by some
  // odd size.
  const std::uint32_t computed = base::Crc32(patch.substr(0, patch.size() - 4));
  if (stored != computed) {
    damage = "its own CRC32 is " + CrcText(computed) + ", the patch names " + CrcText(stored);
    return std::nullopt;
  }
  std::size_t bodyAt = 0;
  std::optional<CheckedPatchInfo> info = format == PatchFormat::kBps
                                             ? ReadBpsHeader(patch, bodyAt, damage)
                                             : ReadUpsHeader(patch, bodyAt, damage);
  if (!info) return std::nullopt;
  info->sourceCrc = LittleEndian32(patch, patch.size() - 12);
  info->targetCrc = LittleEndian32(patch, patch.size() - 8);
  info->patchCrc = stored;
  return info;
}

CheckedPatchResult ApplyCheckedPatch(std::span<const std::uint8_t> source, std::string_view patch) {
  CheckedPatchResult r;
  // Drops a partly built target, so a damaged result carries no bytes; `info` and `sourceCrc` keep
  // what was filled in before the failure.
  auto damaged = [&](std::string why) {
    r.refusal = PatchRefusal::kDamaged;
    r.damage = std::move(why);
    r.target.clear();
    return r;
  };
  std::string why;
  std::optional<CheckedPatchInfo> info = ReadCheckedPatchInfo(patch, why);
  if (!info) return damaged(why);
  r.info = *info;
  // A target of exactly 8388608 bytes still passes.
  if (info->targetSize > kCheckedPatchTargetLimit) {
    return damaged("its result of " + std::to_string(info->targetSize) +
                   " bytes is larger than the largest cartridge");
  }
  r.sourceCrc = base::Crc32(source);
  // Compared before the sizes, so that a wrong ROM of another length is reported as another ROM
  // and not as a damaged patch. `damage` stays empty here; PatchRefusalText builds its message
  // from the two CRC32s.
  if (r.sourceCrc != info->sourceCrc) {
    r.refusal = PatchRefusal::kOtherRom;
    return r;
  }
  if (info->sourceSize != source.size()) {
    return damaged("it names a source of " + std::to_string(info->sourceSize) +
                   " bytes, the ROM has " + std::to_string(source.size()));
  }
  // Read once more for where the body begins; the header was checked above.
  std::size_t bodyAt = 0;
  if (info->format == PatchFormat::kBps) {
    ReadBpsHeader(patch, bodyAt, why);
  } else {
    ReadUpsHeader(patch, bodyAt, why);
  }
  // The body code gets its target as a span, and RunBpsActions takes the span's length as the size
  // to fill, so this must come first.
  r.target.resize(info->targetSize);
  const bool ran = info->format == PatchFormat::kBps
                       ? RunBpsActions(source, patch, bodyAt, r.target, why)
                       : RunUpsHunks(source, patch, bodyAt, r.target, why);
  if (!ran) return damaged(why);
  const std::uint32_t resultCrc = base::Crc32(r.target);
  // RunBpsActions checks bounds and that the target is filled, not that the bytes are right; this
  // test does.
  if (resultCrc != info->targetCrc) {
    return damaged("its result's CRC32 is " + CrcText(resultCrc) + ", the patch names " +
                   CrcText(info->targetCrc));
  }
  return r;
}

std::string PatchRefusalText(std::string_view patchName, const CheckedPatchResult& result) {
  // Meant for refused results: whatever is not kOtherRom, kNone included, reads as damaged.
  if (result.refusal == PatchRefusal::kOtherRom) {
    return std::string(patchName) + " is for another ROM (its source CRC32 is " +
           CrcText(result.info.sourceCrc) + ", ROM's is " + CrcText(result.sourceCrc) + ").";
  }
  return std::string(patchName) + " is damaged (" + result.damage + ").";
}

PatchToCopyResult ApplyPatchToCopy(const std::filesystem::path& rom,
                                   const std::filesystem::path& patch,
                                   const std::filesystem::path& out, base::ActivityLog* log) {
  PatchToCopyResult r;
  r.format = PatchFormatOfFile(patch);
  if (r.format == PatchFormat::kUnknown) {
    std::error_code ec;
    // kUnknown stands for both a missing file and unknown first bytes, so the path is tested again
    // to choose the message.
    r.error = patch.string() + (std::filesystem::is_regular_file(patch, ec)
                                    ? " is no IPS, BPS or UPS patch"
                                    : ": no such file (or not a regular file)");
    return r;
  }
  if (r.format == PatchFormat::kIps) {
    const IpsResult ips = ApplyIpsToCopy(rom, patch, out, log);
    // ApplyIpsToCopy writes the output just when the patch was kRead. `info` keeps its defaults on
    // this path, as an IPS patch has no such header.
    r.written = ips.patch == IpsResult::Patch::kRead;
    r.outSize = ips.newSize;
    if (!r.written) r.error = patch.string() + " could not be read as an IPS file";
    return r;
  }
  const base::FileBuffer patchBytes = base::ReadFileBuffer(patch, base::file_limit::kIpsPatch);
  const base::FileBuffer image = base::ReadFileBuffer(rom, base::file_limit::kRomImage);
  const CheckedPatchResult applied = ApplyCheckedPatch(
      {reinterpret_cast<const std::uint8_t*>(image.data.get()), image.size}, patchBytes.View());
  r.info = applied.info;
  if (applied.refusal != PatchRefusal::kNone) {
    r.error = PatchRefusalText(patch.string(), applied);
    return r;
  }
  // Reached only with an accepted result, so a refused patch leaves `out` untouched. `written` is
  // set after Commit, so an exception on the way never reports success.
  base::AtomicFileWriter writer(out);
  writer.Write(reinterpret_cast<const char*>(applied.target.data()), applied.target.size());
  writer.Commit();
  r.written = true;
  r.outSize = applied.target.size();
  return r;
}

}  // namespace veltor::patches
