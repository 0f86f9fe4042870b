#pragma once

#include <cstdint>
#include <string_view>

namespace veltor::linker {

// How a chip takes a 16 KiB bank.
enum class FlashAlgorithm : std::uint8_t {
  kPage256Toggle,      // 256-byte pages, each loaded in one burst, done when the toggle bit rests
  kHalfPage128Status,  // 128-byte half pages, status byte polled; the whole chip erased first
  kBuffer32Status,     // 32-byte write buffer, status register; 128 KiB blocks erased as reached
};

// Where the chip is erased before it is written.
enum class EraseUnit : std::uint8_t {
  kPageOnWrite,  // each page erases itself as it is programmed
  kWholeChip,    // before bank 0
  kBlock128KiB,  // before every eighth bank
};

// One row per Brisconix flash cartridge.
struct FlashChipInfo {
  int sizeMbit;
  int bankCount;     // 16 KiB banks
  int sramBanks;     // 8 KiB banks of save RAM on the cartridge
  std::uint8_t id0;  // identification: the byte at 0x0000 in identification mode
  std::uint8_t id1;  // ... and the chip's second identification byte
  FlashAlgorithm algorithm;
  EraseUnit erase;
  std::string_view detectedLine;  // the poll's log line when it is found
  std::uint64_t Bytes() const { return std::uint64_t(bankCount) * 16384; }
};

inline constexpr FlashChipInfo kFlashChips[] = {
    // Mbit banks SRAM id0   id1   algorithm                           erase
    {4, 32, 4, 0xDA, 0x46, FlashAlgorithm::kPage256Toggle, EraseUnit::kPageOnWrite,
     "4 MBit catridge detected."},
    {16, 128, 16, 0xC2, 0xF1, FlashAlgorithm::kHalfPage128Status, EraseUnit::kWholeChip,
     "16 MBit catridge detected."},
    {64, 512, 16, 0x89, 0x15, FlashAlgorithm::kBuffer32Status, EraseUnit::kBlock128KiB,
     "64 MBit catridge detected."},
};

// The row of a cartridge size in Mbit, or none (0: no flash cartridge).
constexpr const FlashChipInfo* FlashChipOf(int sizeMbit) {
  for (const auto& chip : kFlashChips) {
    if (chip.sizeMbit == sizeMbit) return &chip;
  }
  return nullptr;
}

// Save RAM banks of a cartridge: the flash cartridge's own, 16 for anything else.
constexpr int SramBanksOf(int sizeMbit) {
  const FlashChipInfo* chip = FlashChipOf(sizeMbit);
  return chip != nullptr ? chip->sramBanks : 16;
}

}  // namespace veltor::linker
