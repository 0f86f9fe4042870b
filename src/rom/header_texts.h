#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rom/rom_header.h"

namespace veltor::rom {

// "CRC": the global checksum as four hex digits; "CC": the header checksum as two.
std::string CrcText(const RomHeaderSummary& s);
std::string CcText(const RomHeaderSummary& s);
// CRC followed by CC, the six characters that identify a game everywhere.
std::string RomKey(const RomHeaderSummary& s);
// "Yes"/"No" for the grids' CGB and SGB columns.
std::string_view CgbText(const RomHeaderSummary& s);
std::string_view SgbText(const RomHeaderSummary& s);

// Bytes to MBit in single precision (1 MBit = 131072 bytes).
float BytesToMBit(std::uint64_t bytes);
// A float in the general format: up to 15 significant digits, no trailing zeros
// (0.25, 1, 1.5, 64).
std::string FormatFloat(double value);
std::string MBitText(std::uint64_t bytes);

// The dumper's cartridge-information labels for a header read from the cartridge. The database
// title, when the title database knows the game, comes in from the caller.
struct DumperHeaderLabels {
  bool logoValid = false;
  std::string title;          // "Title: ..."
  std::string iniTitle;       // "INI-Title: ..."
  std::string compatibility;  // "Compatible with: ..."
  std::string logo;           // "Nintendo Logo valid" / "... invalid"
  std::string cartType;       // "Cart type: ..."
  std::string romSize;        // "ROM-sizebyte indicates ..."
  std::string sramSize;       // "SRAM-sizebyte indicates ..."
  std::string country;        // "Country code: ..."
  std::string checksums;      // "CRC/CC: 0x..../0x.."
};
std::string CompatibilityText(const RomHeaderSummary& s);
DumperHeaderLabels MakeDumperHeaderLabels(const RomHeaderSummary& s,
                                          const std::optional<std::string>& databaseTitle);

}  // namespace veltor::rom
