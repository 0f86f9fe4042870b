#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "linker/virtual/flash_chips.h"

namespace veltor::linker::virt {

// A cartridge on the linker's bus. Addresses are the Game Boy's: ROM at 0x0000-0x7FFF (mapper
// registers on writes), cartridge RAM at 0xA000-0xBFFF.
class VirtualCartridge {
 public:
  virtual ~VirtualCartridge() = default;
  virtual std::uint8_t Read(std::uint16_t address, std::uint64_t now) = 0;
  virtual void Write(std::uint16_t address, std::uint8_t value, std::uint64_t now) = 0;
  // A write cycle in the linker's flash modes: to the chip itself on a flash cartridge; an
  // ordinary cartridge sees a plain write.
  virtual void FlashWrite(std::uint16_t address, std::uint8_t value, std::uint64_t now) {
    Write(address, value, now);
  }
  // Writes what changed back to the cartridge's files (atomically). Answers whether it did.
  virtual bool Persist() { return false; }
};

// Faults of cartridge RAM.
struct SramFaults {
  int unstableBank = -1;  // this 8 KiB bank reads back with random bits
};

// A Brisconix flash cartridge of 4, 16 or 64 Mbit with its SRAM (4 or 16 banks of 8 KiB), kept
// in `chipFile` and `sramFile` when they are given (created when missing: flash erased, SRAM
// zero).
class FlashCartridge final : public VirtualCartridge {
 public:
  FlashCartridge(int sizeMbit, std::filesystem::path chipFile = {},
                 std::filesystem::path sramFile = {});
  std::uint8_t Read(std::uint16_t address, std::uint64_t now) override;
  void Write(std::uint16_t address, std::uint8_t value, std::uint64_t now) override;
  void FlashWrite(std::uint16_t address, std::uint8_t value, std::uint64_t now) override;
  bool Persist() override;

  int SizeMbit() const { return sizeMbit_; }
  FlashChip& Chip() { return *chip_; }
  std::vector<std::uint8_t>& Sram() { return sram_; }
  SramFaults sramFaults;

 private:
  std::uint32_t ChipAddress(std::uint16_t address) const;

  int sizeMbit_;
  std::unique_ptr<FlashChip> chip_;
  std::vector<std::uint8_t> sram_;
  std::filesystem::path chipFile_;
  std::filesystem::path sramFile_;
  std::uint32_t bank_ = 1;
  std::uint8_t sramBank_ = 0;
  bool sramEnabled_ = false;
  bool sramDirty_ = false;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> recentWrites_;
  std::uint32_t noise_ = 0x12345678;
};

// An ordinary cartridge made from a ROM file, with the mapper its header names (none, MBC1,
// MBC2, MBC3, MBC5, or the camera) and its save RAM kept in `saveFile` when one is given.
class RomCartridge final : public VirtualCartridge {
 public:
  RomCartridge(std::vector<std::uint8_t> rom, std::filesystem::path saveFile = {});
  std::uint8_t Read(std::uint16_t address, std::uint64_t now) override;
  void Write(std::uint16_t address, std::uint8_t value, std::uint64_t now) override;
  bool Persist() override;

  std::vector<std::uint8_t>& Ram() { return ram_; }

 private:
  enum class Mapper : std::uint8_t { kNone, kMbc1, kMbc2, kMbc3, kMbc5, kCamera };
  std::uint32_t RomBanks() const { return static_cast<std::uint32_t>(rom_.size() / 0x4000); }
  std::uint32_t RamOffset(std::uint16_t address) const;

  std::vector<std::uint8_t> rom_;
  std::vector<std::uint8_t> ram_;
  std::filesystem::path saveFile_;
  Mapper mapper_ = Mapper::kNone;
  std::uint32_t romBank_ = 1;  // the raw register value
  std::uint32_t upper_ = 0;    // MBC1's 2-bit register; the RAM bank elsewhere
  bool mode1_ = false;         // MBC1's banking mode
  bool ramEnabled_ = false;
  bool ramDirty_ = false;
};

}  // namespace veltor::linker::virt
