#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace veltor::linker::virt {

// Faults a test can give a chip.
struct ChipFaults {
  std::int64_t brokenPage = -1;   // this 256-byte page (chip address / 256) never programs
  bool statusNeverReady = false;  // program and erase never finish
  bool programError = false;      // the 16 Mbit chip reports a program failure (status bit 4)
};

// A flash chip as the cartridge bus sees it: reads and command/data writes at chip addresses,
// with busy times measured on the caller's clock. Programming can only clear bits, except where
// the chip erases first (the 4 Mbit chip's page writes).
class FlashChip {
 public:
  explicit FlashChip(std::size_t size) : data_(size, 0xFF) {}
  virtual ~FlashChip() = default;
  virtual std::uint8_t Read(std::uint32_t address, std::uint64_t now) = 0;
  virtual void Write(std::uint32_t address, std::uint8_t value, std::uint64_t now) = 0;

  std::vector<std::uint8_t>& Data() { return data_; }
  bool TakeDirty() {
    const bool d = dirty_;
    dirty_ = false;
    return d;
  }
  ChipFaults faults;

 protected:
  std::uint8_t& At(std::uint32_t address) { return data_[address % data_.size()]; }
  void Program(std::uint32_t address, std::uint8_t value) {
    if (faults.brokenPage >= 0 && address / 256 == static_cast<std::uint64_t>(faults.brokenPage)) {
      return;
    }
    At(address) &= value;
    dirty_ = true;
  }
  void Replace(std::uint32_t address, std::uint8_t value) {
    if (faults.brokenPage >= 0 && address / 256 == static_cast<std::uint64_t>(faults.brokenPage)) {
      return;
    }
    At(address) = value;
    dirty_ = true;
  }
  void MarkDirty() { dirty_ = true; }

 private:
  std::vector<std::uint8_t> data_;
  bool dirty_ = false;
};

// The 4 Mbit chip: JEDEC command cycles on A0..A14, software identification 0xDA 0x46, 256-byte
// page writes (the page is erased and written as a whole) that finish by the toggle bit.
std::unique_ptr<FlashChip> MakeChip4M();
// The 16 Mbit chip: command cycles at byte addresses 0xAAAA/0x5554, identification 0xC2 at 0
// and 0xF1 at 2, 128-byte page programming and chip erase with status polling (bit 7 ready,
// bit 5 erase error, bit 4 program error).
std::unique_ptr<FlashChip> MakeChip16M();
// The 64 Mbit chip: 128 KiB block erase, 32-byte buffered writes, a status register, and the
// common flash interface query (0x89 0x15, "QRY").
std::unique_ptr<FlashChip> MakeChip64M();

}  // namespace veltor::linker::virt
