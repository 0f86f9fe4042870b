#include "linker/virtual/cartridges.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "linker/flash_chip_table.h"

namespace veltor::linker::virt {

namespace {

// A file's bytes into `into` (as much as fits), read straight into it, with no copy of a whole
// image on the way (the window loads the cartridge at every start); a missing file, one that
// cannot be opened or one larger than any image leaves it.
void LoadInto(const std::filesystem::path& file, std::vector<std::uint8_t>& into) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > base::file_limit::kRomImage) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  in.read(reinterpret_cast<char*>(into.data()),
          static_cast<std::streamsize>(std::min<std::uintmax_t>(size, into.size())));
}

bool Save(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  base::WriteFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

// The SRAM unlock the linker sends before every transfer, in cartridge writes.
constexpr std::pair<std::uint16_t, std::uint8_t> kSramUnlock[] = {
    {0x0000, 0x0A}, {0x0000, 0xC0}, {0xA000, 0xA0}, {0xA100, 0xC0}, {0x0000, 0x0A}};

}  // namespace

FlashCartridge::FlashCartridge(int sizeMbit, std::filesystem::path chipFile,
                               std::filesystem::path sramFile)
    : sizeMbit_(sizeMbit), chipFile_(std::move(chipFile)), sramFile_(std::move(sramFile)) {
  chip_ = sizeMbit == 4 ? MakeChip4M() : sizeMbit == 16 ? MakeChip16M() : MakeChip64M();
  sram_.assign(static_cast<std::size_t>(SramBanksOf(sizeMbit)) * 8192, 0x00);
  LoadInto(chipFile_, chip_->Data());
  LoadInto(sramFile_, sram_);
  std::error_code ec;
  // A missing file is made at once, so the user finds the cartridge where it is said to be.
  if (!chipFile_.empty() && !std::filesystem::exists(chipFile_, ec)) Save(chipFile_, chip_->Data());
  if (!sramFile_.empty() && !std::filesystem::exists(sramFile_, ec)) Save(sramFile_, sram_);
}

std::uint32_t FlashCartridge::ChipAddress(std::uint16_t address) const {
  if (address < 0x4000) return address;
  // The 4 Mbit cartridge's 5-bit bank register maps bank 0 in the upper window as bank 1.
  std::uint32_t bank = bank_;
  if (sizeMbit_ == 4) {
    bank &= 0x1F;
    if (bank == 0) bank = 1;
  }
  return bank * 0x4000 + (address - 0x4000);
}

std::uint8_t FlashCartridge::Read(std::uint16_t address, std::uint64_t now) {
  if (address < 0x8000) return chip_->Read(ChipAddress(address), now);
  if (address >= 0xA000 && address < 0xC000) {
    if (!sramEnabled_) return 0xFF;
    const std::size_t banks = sram_.size() / 8192;
    const std::size_t at = (sramBank_ % banks) * 8192 + (address - 0xA000);
    std::uint8_t v = sram_[at];
    if (sramFaults.unstableBank == static_cast<int>(sramBank_ % banks)) {
      noise_ = noise_ * 1103515245u + 12345u;
      v ^= static_cast<std::uint8_t>(noise_ >> 24);
    }
    return v;
  }
  return 0xFF;
}

void FlashCartridge::Write(std::uint16_t address, std::uint8_t value, std::uint64_t) {
  recentWrites_.emplace_back(address, value);
  if (recentWrites_.size() > 5) recentWrites_.erase(recentWrites_.begin());
  if (address < 0x2000) {
    // Only the whole unlock sequence enables the SRAM; every other write here disables it, so
    // the sequence's own writes to 0xA000 and 0xA100 never reach the SRAM.
    sramEnabled_ = value == 0x0A && std::equal(recentWrites_.begin(), recentWrites_.end(),
                                               std::begin(kSramUnlock), std::end(kSramUnlock));
  } else if (address < 0x3000) {
    bank_ = (bank_ & 0x100) | value;
  } else if (address < 0x4000) {
    bank_ = (bank_ & 0xFF) | ((std::uint32_t{value} & 0x07u) << 8);
  } else if (address < 0x6000) {
    sramBank_ = value & 0x0F;
  } else if (address >= 0xA000 && address < 0xC000 && sramEnabled_) {
    const std::size_t banks = sram_.size() / 8192;
    sram_[(sramBank_ % banks) * 8192 + (address - 0xA000)] = value;
    sramDirty_ = true;
  }
}

void FlashCartridge::FlashWrite(std::uint16_t address, std::uint8_t value, std::uint64_t now) {
  if (address < 0x8000) chip_->Write(ChipAddress(address), value, now);
}

bool FlashCartridge::Persist() {
  bool wrote = false;
  if (chip_->TakeDirty()) wrote = Save(chipFile_, chip_->Data()) || wrote;
  if (sramDirty_) {
    sramDirty_ = false;
    wrote = Save(sramFile_, sram_) || wrote;
  }
  return wrote;
}

RomCartridge::RomCartridge(std::vector<std::uint8_t> rom, std::filesystem::path saveFile)
    : rom_(std::move(rom)), saveFile_(std::move(saveFile)) {
  if (rom_.size() < 0x8000) rom_.resize(0x8000, 0xFF);
  rom_.resize((rom_.size() + 0x3FFF) / 0x4000 * 0x4000, 0xFF);
  const std::uint8_t type = rom_[0x147];
  const std::uint8_t ramCode = rom_[0x149];
  if (type >= 0x01 && type <= 0x03) mapper_ = Mapper::kMbc1;
  if (type == 0x05 || type == 0x06) mapper_ = Mapper::kMbc2;
  if (type >= 0x0F && type <= 0x13) mapper_ = Mapper::kMbc3;
  if (type >= 0x19 && type <= 0x1E) mapper_ = Mapper::kMbc5;
  if (type == 0xFC) mapper_ = Mapper::kCamera;
  std::size_t ramSize = 0;
  switch (ramCode) {
    case 1:
      ramSize = 2048;
      break;
    case 2:
      ramSize = 8192;
      break;
    case 3:
      ramSize = 32768;
      break;
    case 4:
      ramSize = 131072;
      break;
    case 5:
      ramSize = 65536;
      break;
    default:
      break;
  }
  if (mapper_ == Mapper::kMbc2) ramSize = 512;  // 512 x 4 bits, one value per byte
  if (mapper_ == Mapper::kCamera) ramSize = 131072;
  ram_.assign(ramSize, 0x00);
  LoadInto(saveFile_, ram_);
}

std::uint32_t RomCartridge::RamOffset(std::uint16_t address) const {
  const std::uint32_t inBank = address - 0xA000u;
  if (mapper_ == Mapper::kMbc2) return inBank % 512;
  std::uint32_t bank = 0;
  if (mapper_ == Mapper::kMbc1) bank = mode1_ ? upper_ : 0;
  if (mapper_ == Mapper::kMbc3 || mapper_ == Mapper::kMbc5 || mapper_ == Mapper::kCamera) {
    bank = upper_;
  }
  return static_cast<std::uint32_t>((bank * 0x2000 + inBank) % ram_.size());
}

std::uint8_t RomCartridge::Read(std::uint16_t address, std::uint64_t) {
  const std::uint32_t banks = RomBanks();
  if (address < 0x4000) {
    // MBC1 in mode 1 maps its upper bits onto the first window too.
    const std::uint32_t bank = mapper_ == Mapper::kMbc1 && mode1_ ? (upper_ << 5) % banks : 0;
    return rom_[bank * 0x4000 + address];
  }
  if (address < 0x8000) {
    std::uint32_t bank = 1;
    switch (mapper_) {
      case Mapper::kNone:
        bank = 1;
        break;
      case Mapper::kMbc1: {
        std::uint32_t low = romBank_ & 0x1F;
        if (low == 0) low = 1;  // the 5-bit register turns 0 into 1: 0x20 reads as 0x21
        bank = (upper_ << 5) | low;
        break;
      }
      case Mapper::kMbc2:
        bank = (romBank_ & 0x0F) == 0 ? 1 : romBank_ & 0x0F;
        break;
      case Mapper::kMbc3:
        bank = (romBank_ & 0x7F) == 0 ? 1 : romBank_ & 0x7F;
        break;
      case Mapper::kMbc5:
        bank = romBank_ & 0x1FF;
        break;
      case Mapper::kCamera:
        bank = romBank_ & 0x3F;
        break;
    }
    return rom_[(bank % banks) * 0x4000 + (address - 0x4000)];
  }
  if (address >= 0xA000 && address < 0xC000) {
    if (!ramEnabled_ || ram_.empty()) return 0xFF;
    const std::uint8_t v = ram_[RamOffset(address)];
    return mapper_ == Mapper::kMbc2 ? static_cast<std::uint8_t>(0xF0 | (v & 0x0F)) : v;
  }
  return 0xFF;
}

void RomCartridge::Write(std::uint16_t address, std::uint8_t value, std::uint64_t) {
  if (address < 0x4000 && mapper_ == Mapper::kMbc2) {
    // One register range: address bit 8 tells RAM enable (clear) from ROM bank (set).
    if ((address & 0x0100) == 0) {
      ramEnabled_ = (value & 0x0F) == 0x0A;
    } else {
      romBank_ = value & 0x0F;
    }
    return;
  }
  if (address < 0x2000) {
    ramEnabled_ = (value & 0x0F) == 0x0A;
  } else if (address < 0x4000) {
    if (mapper_ == Mapper::kMbc5) {
      if (address < 0x3000) {
        romBank_ = (romBank_ & 0x100) | value;
      } else {
        romBank_ = (romBank_ & 0xFF) | ((std::uint32_t{value} & 1u) << 8);
      }
    } else {
      romBank_ = value;
    }
  } else if (address < 0x6000) {
    upper_ = mapper_ == Mapper::kMbc1 ? value & 0x03u : value & 0x0Fu;
  } else if (address < 0x8000) {
    if (mapper_ == Mapper::kMbc1) mode1_ = (value & 1) != 0;
  } else if (address >= 0xA000 && address < 0xC000 && ramEnabled_ && !ram_.empty()) {
    ram_[RamOffset(address)] =
        mapper_ == Mapper::kMbc2 ? static_cast<std::uint8_t>(value & 0x0F) : value;
    ramDirty_ = true;
  }
}

bool RomCartridge::Persist() {
  if (!ramDirty_) return false;
  ramDirty_ = false;
  return Save(saveFile_, ram_);
}

}  // namespace veltor::linker::virt
