/*
 * Reads and checks cartridge ROM banks, and reads and writes save RAM banks, through the linker's
 * registers. SetMapperType decides which bank registers the cartridge has, and the bank selection
 * depends on its result, so it has to run first. Data moves in 256-byte pages between the
 * cartridge and the shared bankBuffer, with cursor as the position in it: 64 pages for a ROM bank,
 * 32 for a save RAM bank. The verified save RAM calls repeat a transfer until two copies agree,
 * then probe the linker again before they report success.
 */
#include <algorithm>
#include <cstring>

#include "linker/linker.h"

namespace veltor::linker {

void Linker::SetMapperType() {
  if (cartSizeMbit != 0) {
    mapperType = mapper::kFlash;
    cameraCart = false;
    return;
  }
  // Reading the header overwrites the first 512 bytes of bankBuffer and moves cursor, so nothing
  // still needed may be in the buffer here.
  const std::uint8_t type = ReadCartHeader(0).cartType;
  mapperType = MapperTypeFor(type);
  cameraCart = type == 0xFC;
}

void Linker::SelectRomBank(std::uint16_t bank) {
  const auto lo = static_cast<std::uint8_t>(bank & 0xFF);
  const auto hi = static_cast<std::uint8_t>(bank >> 8);
  Paravox& p = protocol_;
  switch (mapperType) {
    case mapper::kMbc1:
      // Mode 0 makes the register at 0x4000 extend the ROM bank number, and it undoes the mode 1
      // that SelectBankForReading or SelectSramBank may have left. Bank 0x45 is then split into
      // 0x05 for 0x2000 and 0x02 for 0x4000.
      p.CartWrite(0x6000, 0x00);
      p.CartWrite(0x2000, lo & 0x1F);
      p.CartWrite(0x4000, static_cast<std::uint8_t>((lo & 0x60) >> 5));
      break;
    case mapper::kMbc2:
      // MBC2 takes a ROM bank number only at addresses with bit 8 set, hence 0x2100 and not
      // 0x2000.
      p.CartWrite(0x2100, lo & 0x0F);
      break;
    case mapper::kMbc3:
      p.CartWrite(0x2000, lo);
      break;
    case mapper::kMbc5:
    case mapper::kFlash:
    case mapper::kOther:
      p.CartWrite(0x2000, lo);
      // Bank 0x123 goes out as 0x23 and 0x01. The 4 Mbit cartridge has just 32 banks, so its high
      // byte would be zero.
      if (cartSizeMbit != 4) p.CartWrite(0x3000, hi);
      break;
    default:
      break;
  }
}

// Returns true when the bank appears in the upper window (0x4000-0x7FFF) and false for the lower
// one; the callers hand this on to ReadPage. Bank 0x40, for example, puts 2 into the upper bits
// and is read from 0x0000.
bool Linker::SelectBankForReading(std::uint16_t bank) {
  // MBC1's 5-bit register turns 0 into 1, so banks 0x20, 0x40 and 0x60 never appear in the
  // upper window. In mode 1 the chip maps its upper bank bits onto the lower window instead:
  // those banks are read there.
  if (mapperType == mapper::kMbc1 && bank != 0 && (bank & 0x1F) == 0) {
    protocol_.CartWrite(0x6000, 0x01);
    protocol_.CartWrite(0x4000, static_cast<std::uint8_t>((bank >> 5) & 0x03));
    return false;
  }
  SelectRomBank(bank);
  return bank != 0;
}

void Linker::ReadPage(bool upperWindow, std::uint8_t page, std::uint8_t* into) {
  Paravox& p = protocol_;
  // `page` runs from 0 to 63. Setting 0x40 moves it to the upper window: page 5 becomes 0x45,
  // cartridge address 0x4500.
  p.WriteRegister(reg::kAddressHigh, upperWindow ? static_cast<std::uint8_t>(page | 0x40) : page);
  p.WriteRegister(reg::kAddressLow, 0x00);
  p.WriteRegister(reg::kMode, mode::kSequential);
  p.SelectRegister(reg::kCartData);
  p.Control(control::kIdle);
  p.ReadDataBlock(into, 256);
}

rom::RomHeaderSummary Linker::ReadCartHeader(std::uint16_t bank) {
  SelectRomBank(bank);
  cursor = 0;
  ReadPage(bank != 0, 0, bankBuffer.data());
  // The cartridge header starts at 0x0100, so the second page is needed as well.
  ReadPage(bank != 0, 1, bankBuffer.data() + 256);
  cursor = 512;
  return rom::ParseRomHeader(std::span<const std::uint8_t>(bankBuffer.data(), 512));
}

void Linker::ReadRomBank(std::uint16_t bank) {
  const bool upper = SelectBankForReading(bank);
  cursor = 0;
  for (int page = 0; page < 64; ++page) {
    ReadPage(upper, static_cast<std::uint8_t>(page), bankBuffer.data() + cursor);
    cursor = static_cast<std::uint16_t>(cursor + 256);
  }
}

// Compares the cartridge with bankBuffer, which must still hold the expected 16 KiB. The pages go
// into a local buffer, so bankBuffer and cursor stay as they are.
LinkerResult Linker::VerifyRomBank(std::uint16_t bank) {
  const bool upper = SelectBankForReading(bank);
  LinkerResult r = result::kOk;
  std::uint8_t page[256];
  for (int p = 0; p < 64; ++p) {
    ReadPage(upper, static_cast<std::uint8_t>(p), page);
    // The comparison always runs to the end of the bank.
    if (std::memcmp(page, bankBuffer.data() + p * 256, 256) != 0) r = result::kVerifyFailed;
  }
  return r;
}

// The writes go out in the order listed. The last one, 0x0A to 0x0000, is the value that opens
// save RAM on the common mappers.
void Linker::SramEnable() {
  Paravox& p = protocol_;
  p.LinkerReset();
  for (auto [a, v] : {std::pair<std::uint16_t, std::uint8_t>{0x0000, 0x0A},
                      {0x0000, 0xC0},
                      {0xA000, 0xA0},
                      {0xA100, 0xC0},
                      {0x0000, 0x0A}}) {
    p.SetCartAddress(a);
    p.CartWriteHere(v);
  }
}

void Linker::SelectSramBank(std::uint8_t bank) {
  Paravox& p = protocol_;
  if (cartSizeMbit != 0) {
    p.SetCartAddress(0x4000);
    p.CartWriteHere(bank);
    return;
  }
  switch (mapperType) {
    case mapper::kMbc1:
      // In mode 0 the chip would keep RAM bank 0 whatever 0x4000 holds; mode 1 lets the two bits
      // choose among four banks.
      p.CartWrite(0x6000, 0x01);
      p.CartWrite(0x4000, bank & 0x03);
      break;
    case mapper::kMbc3:
    case mapper::kMbc5:
      p.CartWrite(0x4000, bank);
      break;
    case mapper::kOther:
      // The camera's sixteen RAM banks sit behind a RAM bank register at 0x4000.
      if (cameraCart) p.CartWrite(0x4000, bank);
      break;
    default:
      break;
  }
}

LinkerResult Linker::TransferSramBank(std::uint8_t bank, bool write) {
  // Refused before anything is sent, so the cartridge and bankBuffer are untouched.
  if (bank > 15) return result::kSramBankTooHigh;
  Paravox& p = protocol_;
  // Comes before the bank selection because it resets the linker and writes to the cartridge's
  // registers itself.
  SramEnable();
  cursor = 0;
  SelectSramBank(bank);
  // The bank is read from (or written to) 0xA000-0xBFFF, one sequential page at a time.
  for (int page = 0; page < 32; ++page) {
    // Page 0 is 0xA000 and page 31 is 0xBF00, which makes 8192 bytes in all.
    p.WriteRegister(reg::kAddressHigh, static_cast<std::uint8_t>(0xA0 + page));
    p.WriteRegister(reg::kAddressLow, 0x00);
    p.WriteRegister(reg::kMode, mode::kSequential);
    p.SelectRegister(reg::kCartData);
    if (write) {
      p.Control(control::kWrite);
      p.WriteDataBlock(bankBuffer.data() + cursor, 256);
    } else {
      p.Control(control::kIdle);
      p.ReadDataBlock(bankBuffer.data() + cursor, 256);
    }
    p.WriteRegister(reg::kMode, mode::kNormal);
    cursor = static_cast<std::uint16_t>(cursor + 256);
  }
  return result::kOk;
}

LinkerResult Linker::ReadSramBank(std::uint8_t bank) { return TransferSramBank(bank, false); }

LinkerResult Linker::WriteSramBank(std::uint8_t bank) { return TransferSramBank(bank, true); }

// Each attempt reads the bank twice and accepts it when both reads match; bankBuffer then holds
// the data.
LinkerResult Linker::ReadSramBankVerified(std::uint8_t bank) {
  std::vector<std::uint8_t> first(8192);
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (const LinkerResult r = ReadSramBank(bank); r != result::kOk) return r;
    std::copy_n(bankBuffer.begin(), 8192, first.begin());
    if (const LinkerResult r = ReadSramBank(bank); r != result::kOk) return r;
    if (std::equal(first.begin(), first.end(), bankBuffer.begin())) {
      // An absent linker reads as 0xFF every time, so two equal reads alone prove nothing; the
      // linker must answer as well.
      return ReprobeLinker() ? result::kOk : result::kLinkerGone;
    }
  }
  return ReprobeLinker() ? result::kSramUnstable : result::kLinkerGone;
}

LinkerResult Linker::WriteSramBankVerified(std::uint8_t bank) {
  // Reading back overwrites bankBuffer, so the data to write is kept here and put back after each
  // mismatch, the tenth included.
  std::vector<std::uint8_t> data(bankBuffer.begin(), bankBuffer.begin() + 8192);
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (const LinkerResult r = WriteSramBank(bank); r != result::kOk) return r;
    if (const LinkerResult r = ReadSramBank(bank); r != result::kOk) return r;
    if (std::equal(data.begin(), data.end(), bankBuffer.begin())) {
      return ReprobeLinker() ? result::kOk : result::kLinkerGone;
    }
    std::copy(data.begin(), data.end(), bankBuffer.begin());
  }
  // Writes to a linker that went away read back as 0xFF: unstable unless the linker says why.
  return ReprobeLinker() ? result::kSramUnstable : result::kLinkerGone;
}

}  // namespace veltor::linker
