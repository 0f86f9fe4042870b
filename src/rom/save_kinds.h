#pragma once

#include <cstdint>

namespace veltor::rom {

// The kinds of save a game has on a cartridge, as the SRAM allocation gives them out, the menu
// table records them and the SRAM page transfers them. The numbers are those the menu and the
// page have always shown.
enum class SaveKind : std::uint8_t {
  kNone = 0,
  kSlots2Kbit = 1,     // 2 kbit: MBC2's 512 four-bit values, 256-byte slots of one bank
  kSlots16Kbit = 2,    // 16 kbit: eight slots of one bank
  kBank64Kbit = 3,     // 64 kbit: one 8 KiB bank
  kBanks256Kbit = 4,   // 256 kbit: four banks
  kWhole1024Kbit = 5,  // 1024 kbit: all sixteen banks (the camera, a single game's whole SRAM)
};

constexpr std::uint16_t KbitOf(SaveKind kind) {
  switch (kind) {
    case SaveKind::kSlots2Kbit:
      return 2;
    case SaveKind::kSlots16Kbit:
      return 16;
    case SaveKind::kBank64Kbit:
      return 64;
    case SaveKind::kBanks256Kbit:
      return 256;
    case SaveKind::kWhole1024Kbit:
      return 1024;
    case SaveKind::kNone:
      break;
  }
  return 0;
}

constexpr int Number(SaveKind kind) { return static_cast<int>(kind); }

}  // namespace veltor::rom
