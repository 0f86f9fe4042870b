// Programming one 16 KiB bank into each of the three flash chips.
#include <algorithm>
#include <cmath>

#include "linker/flash_chip_table.h"
#include "linker/linker.h"

namespace veltor::linker {

namespace {
constexpr std::uint32_t kPollTimeoutMs = 2000;
constexpr std::uint32_t kEraseWaitMs = 3000;
}  // namespace

// Expects the bank's 16 KiB in bankBuffer and picks the routine by cartSizeMbit. Banks have to
// come in ascending order from 0, since erasing hangs on particular bank numbers: the 16 Mbit chip
// is erased as a whole at bank 0, and ProgramBank64M erases a block at every eighth bank.
// Programming a later bank alone would write over unerased cells there.
LinkerResult Linker::ProgramBank(std::uint16_t bank) {
  const FlashChipInfo* chip = FlashChipOf(cartSizeMbit);
  if (chip == nullptr) return result::kSizeNotSupported;
  if (bank == 0 && chip->erase == EraseUnit::kWholeChip) {
    EraseChip16M();  // a failed erase shows up in the half pages' read-back
    timing_.DelayPumping(10);
  }
  if (bank >= chip->bankCount) return result::kBankBeyondChip;
  switch (chip->algorithm) {
    case FlashAlgorithm::kPage256Toggle:
      return ProgramBank4M(bank);
    case FlashAlgorithm::kHalfPage128Status:
      return ProgramBank16M(bank);
    case FlashAlgorithm::kBuffer32Status:
      return ProgramBank64M(bank);
  }
  return result::kSizeNotSupported;
}

// --- 4 Mbit: 256-byte pages, toggle bit

void Linker::Command4M(std::uint8_t command) {
  // 0x5555 lies in chip bank 1 and 0x2AAA in bank 0, so these writes switch the mapper as they go
  // and leave bank 1 selected. Callers must select their own bank again afterwards.
  FlashWrite4M(0x00, 0x55, 0x55, 0xAA);
  FlashWrite4M(0x00, 0x2A, 0xAA, 0x55);
  FlashWrite4M(0x00, 0x55, 0x55, command);
}

// While the chip programs, bit 6 flips from one read to the next, so two equal reads in a row mean
// it has finished. Returns false once kPollTimeoutMs has passed with the bit still flipping.
bool Linker::ToggleWait4M() {
  const std::uint64_t start = timing_.Clock().NowMicros();
  std::uint8_t previous = protocol_.CartReadHere() & 0x40;
  for (;;) {
    const std::uint8_t now = protocol_.CartReadHere() & 0x40;
    if (now == previous) return true;
    previous = now;
    if (Elapsed(start, kPollTimeoutMs)) return false;
  }
}

// Writes 64 pages of 256 bytes and compares each with the buffer straight away. A page that reads
// back wrong is sent again, up to 16 attempts; a toggle timeout ends the bank at once.
LinkerResult Linker::ProgramBank4M(std::uint16_t bank) {
  Paravox& p = protocol_;
  const auto high = [&](int page) {
    // Bank 0 is reached at CPU 0x0000-0x3FFF, the others through the window at 0x4000-0x7FFF: page
    // 5 is high byte 0x05 in bank 0 and 0x45 in bank 3.
    return static_cast<std::uint8_t>(bank == 0 ? page : page | 0x40);
  };
  for (int page = 0; page < 64; ++page) {
    const std::uint8_t* data = bankBuffer.data() + page * 256;
    int failed = 0;
    for (;;) {
      // Between pages, never inside one: the chip takes a page only while its bytes follow
      // each other closely, and a window's message handling can take longer than that.
      pump_.ProcessMessages();
      Command4M(0xA0);
      // Must follow Command4M, whose last write left bank 1 in the window.
      p.CartWrite(0x2000, static_cast<std::uint8_t>(bank & 0xFF));
      p.WriteRegister(reg::kAddressHigh, high(page));
      p.WriteRegister(reg::kAddressLow, 0x00);
      p.WriteRegister(reg::kMode, mode::kFlashSequential);
      p.SelectRegister(reg::kCartData);
      p.WriteDataBlock(data, 256);
      p.WriteRegister(reg::kMode, mode::kNormal);
      // Polls at the page's last byte; the low address then goes back to 0x00 for the read-back.
      p.WriteRegister(reg::kAddressLow, 0xFF);
      if (!ToggleWait4M()) return result::kWriteFailed;
      p.WriteRegister(reg::kAddressLow, 0x00);
      p.WriteRegister(reg::kMode, mode::kSequential);
      p.SelectRegister(reg::kCartData);
      p.Control(control::kIdle);
      std::uint8_t back[256];
      p.ReadDataBlock(back, 256);  // all 256 are read back
      const bool same = std::equal(back, back + 256, data);
      if (same) break;
      if (++failed == 16) return result::kWriteFailed;
    }
  }
  return VerifyRomBank(bank);
}

// --- 16 Mbit: 128-byte half pages, status polling, chip erase

void Linker::Command16M(std::uint8_t command) {
  // These are word addresses: FlashWrite16M doubles them, and it also puts the linker back in
  // normal mode.
  FlashWrite16M(0x5555, 0xAA);
  FlashWrite16M(0x2AAA, 0x55);
  FlashWrite16M(0x5555, command);
}

// Done when the top six bits read 100000: ready, with the error bits clear. An error bit is
// remembered but does not stop the polling, so its code comes back only if the status clears
// before the timeout; otherwise the result is kStatusTimeout.
LinkerResult Linker::StatusPoll16M() {
  const std::uint64_t start = timing_.Clock().NowMicros();
  std::uint8_t status = protocol_.CartReadHere();
  LinkerResult r = result::kOk;
  while ((status & 0xFC) != 0x80) {
    if ((status & 0x20) != 0) r = result::kEraseFailed;
    if ((status & 0x10) != 0) r = result::kProgramFailed;
    if (Elapsed(start, kPollTimeoutMs)) return result::kStatusTimeout;
    status = protocol_.ReadData();
  }
  return r;
}

LinkerResult Linker::EraseChip16M() {
  // A chip erase takes two full command sequences, 0x80 to prepare it and 0x10 to start it.
  Command16M(0x80);
  Command16M(0x10);
  timing_.DelayPumping(100);
  return StatusPoll16M();
}

// `start` is 0x00 or 0x80, the half of page pageCounter to write. The data comes from bankBuffer
// at cursor, so the two must agree: page 3, start 0x80 needs cursor 896. The cursor moves on by
// 128 on success and failure alike.
LinkerResult Linker::ProgramHalfPage16M(std::uint16_t bank, std::uint8_t start) {
  Paravox& p = protocol_;
  const auto page = static_cast<std::uint8_t>(pageCounter);
  const auto high = static_cast<std::uint8_t>(bank == 0 ? page : page | 0x40);
  const std::uint8_t* data = bankBuffer.data() + cursor;
  const double count = static_cast<double>(timing_.calibrationCount);
  // Delay between the load and the first status poll, lengthened with every failed attempt. With a
  // calibration count of 4500 it starts at 100, then grows by 90 after a bad status and by 45
  // after a wrong read-back.
  std::uint64_t d = static_cast<std::uint64_t>(std::llround(count / 45));
  // The half page's bank, address and a sequential mode, for its burst and its read-back.
  auto addressHalfPage = [&](std::uint8_t linkerMode) {
    p.CartWrite(0x2000, static_cast<std::uint8_t>(bank & 0xFF));
    p.WriteRegister(reg::kAddressHigh, high);
    p.WriteRegister(reg::kAddressLow, start);
    p.WriteRegister(reg::kMode, linkerMode);
    p.SelectRegister(reg::kCartData);
  };
  LinkerResult r = result::kOk;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Messages are handled here, between half pages: once the load has begun, every byte must
    // follow the one before within the chip's byte window or the chip starts programming what
    // it has (a half page that reads back wrong).
    pump_.ProcessMessages();
    Command16M(0xA0);
    addressHalfPage(mode::kFlashSequential);
    p.WriteDataBlock(data, 128);
    p.WriteRegister(reg::kMode, mode::kNormal);
    timing_.CalibratedDelay(d);
    r = StatusPoll16M();
    if (r != result::kOk) {
      d += static_cast<std::uint64_t>(std::llround(count * 0.02));
      timing_.DelayPumping(50);
      continue;
    }
    // Takes the chip from status output back to its data. The command also moves the mapper bank,
    // so the half page is addressed anew before reading.
    Command16M(0xF0);
    addressHalfPage(mode::kSequential);
    p.Control(control::kIdle);
    bool same = true;
    for (int i = 0; i < 128 && same; ++i) same = p.ReadData() == data[i];
    if (same) {
      r = result::kOk;
      break;
    }
    r = result::kHalfPageWrong;
    d += static_cast<std::uint64_t>(std::llround(count * 0.01));
  }
  cursor = static_cast<std::uint16_t>(cursor + 128);
  return r;
}

// Runs the two halves of each page in order and stops at the first failure. No VerifyRomBank
// follows, because each half page has already been compared.
LinkerResult Linker::ProgramBank16M(std::uint16_t bank) {
  cursor = 0;
  pageCounter = 0;
  LinkerResult r = result::kOk;
  for (int page = 0; page < 64 && r == result::kOk; ++page) {
    pageCounter = static_cast<std::uint16_t>(page);
    r = ProgramHalfPage16M(bank, 0x00);
    if (r == result::kOk) r = ProgramHalfPage16M(bank, 0x80);
  }
  // Sent after a failure too, so that the cartridge answers with ROM data again.
  Command16M(0xF0);
  return r;
}

// --- 64 Mbit: 128 KiB blocks, 32-byte buffers, status register

std::uint8_t Linker::ReadStatus64M() {
  // Leaves the chip in status mode and bank 0 selected; 0xFF has to be sent before ROM data can be
  // read.
  FlashWrite64M(0, 0x70);
  return protocol_.CartReadHere();
}

LinkerResult Linker::WaitReady64M() {
  const std::uint64_t start = timing_.Clock().NowMicros();
  while ((ReadStatus64M() & 0x80) == 0) {
    if (Elapsed(start, kPollTimeoutMs)) {
      FlashWrite64M(0, 0x50);
      return result::kWriteFailed;
    }
  }
  return result::kOk;
}

// `a` is an address inside the block. The first wait lets earlier work finish, and the erase is
// sent even if that wait runs out.
LinkerResult Linker::EraseBlock64M(std::uint32_t a) {
  std::uint64_t start = timing_.Clock().NowMicros();
  while (ReadStatus64M() != 0x80 && !Elapsed(start, kEraseWaitMs)) pump_.ProcessMessages();
  FlashWrite64M(a, 0x20);
  FlashWrite64M(a, 0xD0);
  start = timing_.Clock().NowMicros();
  while ((ReadStatus64M() & 0x80) == 0 && !Elapsed(start, kEraseWaitMs)) pump_.ProcessMessages();
  // Stricter than the wait above, which tests bit 7 alone: any other bit set counts as a failed
  // erase. The status is then cleared and the chip put back to reading.
  if (ReadStatus64M() != 0x80) {
    FlashWrite64M(a, 0x50);
    FlashWrite64M(0, 0xFF);
    return result::kEraseFailed;
  }
  return result::kOk;
}

// Loads 32 bytes from cursor and starts programming them, without waiting for the end. The next
// call's 0xE8 loop, or WaitReady64M after the last buffer, takes up that time.
LinkerResult Linker::WriteBuffer64M(std::uint32_t a) {
  Paravox& p = protocol_;
  const std::uint16_t c = cursor;
  FlashWrite64M(a + c, 0xE8);
  p.WriteRegister(reg::kMode, mode::kFlash);
  p.SelectRegister(reg::kCartData);
  p.Control(control::kIdle);
  const std::uint64_t start = timing_.Clock().NowMicros();
  LinkerResult r = result::kOk;
  bool lastTry = false;
  while ((p.ReadData() & 0x80) == 0) {
    if (lastTry) break;
    if (Elapsed(start, kPollTimeoutMs)) {
      r = result::kWriteFailed;
      lastTry = true;  // one more try, then the loop ends
    }
    // Bit 7 clear means no buffer is free yet, so the request is repeated before the next look.
    p.Control(control::kWrite);
    p.WriteData(0xE8);
    p.Control(control::kIdle);
  }
  if (r == result::kOk) {
    // The chip expects the byte count less one: 0x1F is 31, for 32 bytes. 0xD0 after the data
    // confirms it.
    p.WriteData(0x1F);
    p.WriteRegister(reg::kMode, mode::kFlashSequential);
    p.SelectRegister(reg::kCartData);
    p.WriteDataBlock(bankBuffer.data() + c, 32);
    p.WriteData(0xD0);
  }
  return r;
}

LinkerResult Linker::ProgramBank64M(std::uint16_t bank) {
  const std::uint32_t a = std::uint32_t{bank} * 16384;
  // A 128 KiB block holds eight banks, so banks 0, 8, 16 and so on erase it for the seven that
  // follow.
  if ((bank & 7) == 0) {
    if (const LinkerResult r = EraseBlock64M(a); r != result::kOk) return r;
  }
  LinkerResult r = result::kOk;
  for (int k = 0; k < 512 && r == result::kOk; ++k) {
    cursor = static_cast<std::uint16_t>(32 * k);
    r = WriteBuffer64M(a);
  }
  // The last buffer is still being programmed here. WaitReady64M looks at the ready bit alone; the
  // full comparison after it catches the error bits.
  if (WaitReady64M() != result::kOk) r = result::kWriteFailed;
  if (ReadStatus64M() != 0x80) r = result::kWriteFailed;
  if (r == result::kOk) {
    FlashWrite64M(0, 0xFF);
    protocol_.Control(control::kIdle);
    r = VerifyRomBank(bank);
  }
  return r;
}

}  // namespace veltor::linker
