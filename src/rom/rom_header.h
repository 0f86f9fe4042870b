#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/file_access.h"

namespace veltor::rom {

// The cartridge header occupies image bytes 0x100..0x14F; the menu signature sits at 0x30..0x38.
inline constexpr std::size_t kHeaderBytes = 0x150;  // 336: what a header read takes
inline constexpr std::size_t kMinValidFileSize = 32768;
inline constexpr std::size_t kLogoOffset = 0x104;
inline constexpr std::size_t kLogoSize = 48;
inline constexpr std::size_t kTitleOffset = 0x134;
inline constexpr std::size_t kTitleLength = 16;
inline constexpr std::size_t kMenuSignatureOffset = 0x30;
inline constexpr std::size_t kMenuSignatureLength = 9;

// The bitmap the console's boot code checks at 0x104..0x133.
inline constexpr std::array<std::uint8_t, kLogoSize> kReferenceLogo = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

struct RomHeaderSummary {
  // 0x134..0x143 with each zero byte turned into a space: always 16 characters. The last one is
  // the CGB flag byte on newer images, kept as it is.
  std::string title = std::string(kTitleLength, ' ');
  std::uint8_t cgbFlag = 0;              // 0x143: 0x80 GB+CGB, 0xC0 CGB only
  std::string licenseeCode{'\0', '\0'};  // 0x144..0x145, the new licensee code, two characters
  std::uint8_t sgbFlag = 0;              // 0x146: 0x03 uses SGB functions
  std::array<std::uint8_t, kLogoSize> logo{};  // 0x104..0x133
  std::uint8_t cartType = 0;                   // 0x147
  std::uint8_t romSizeCode = 0;                // 0x148
  std::uint8_t ramSizeCode = 0;                // 0x149
  std::uint8_t destinationCode = 0;            // 0x14A: 0 Japan, else international
  std::uint8_t headerChecksum = 0;             // 0x14D, shown as "CC"
  std::uint16_t globalChecksum = 0;            // 0x14E (high) and 0x14F (low), shown as "CRC"
  std::string menuSignature;                   // the non-zero bytes of 0x30..0x38, in order

  bool operator==(const RomHeaderSummary&) const = default;
};

// Fills every field from image bytes 0x000..0x14F. Cannot fail; bytes beyond a shorter buffer
// read as zero.
RomHeaderSummary ParseRomHeader(std::span<const std::uint8_t> bytes);
// The same into `summary`, every field replaced; its texts keep their storage (a scan parses
// thousands of headers into one).
void ParseRomHeaderInto(std::span<const std::uint8_t> bytes, RomHeaderSummary& summary);

// The whole validity test: the logo matches byte for byte. Neither checksum is looked at.
bool IsLogoValid(const RomHeaderSummary& summary);

// The same judgement over an image already in memory: at least 32 KiB and a matching logo.
bool IsGameBoyImage(std::span<const std::uint8_t> image);

struct RomHeaderRead {
  bool valid = false;
  RomHeaderSummary summary;               // all-zero header unless the file held at least 32 KiB
  std::optional<std::uint64_t> fileSize;  // unset when the file was never opened
};

// Judges a file on disk. A name that is empty or starts with "." is not opened; a file under
// 32 KiB is never valid and its header is not read; otherwise exactly the first 336 bytes are
// read. Errors make the file not valid and are not reported. Special files (FIFOs, devices,
// folders) are not read, so a stray pipe can never stall a scan.
RomHeaderRead ReadRomHeader(const std::filesystem::path& path,
                            const base::FileAccess& files = base::DefaultFileAccess());
// The same for the file `name` of a folder being read (a scan), into `read`, every field
// replaced (its texts keep their storage from file to file).
void ReadRomHeaderIn(base::FolderReader& folder, const std::string& name, RomHeaderRead& read);

}  // namespace veltor::rom
