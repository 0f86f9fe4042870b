/*
 * Turns register and cartridge accesses into parallel-port cycles and supplies timed waits. An
 * access selects a linker register with an address cycle, then moves data through it; the
 * selection holds until the next address cycle, so a block transfer needs one setup. SetPorts must
 * come first unless the default port and mode fit. The order of Control calls matters, as the last
 * value sets the direction.
 */
#include "linker/paravox.h"

#include <algorithm>

namespace veltor::linker {

void Paravox::SetPorts(std::uint16_t base, PortMode mode) {
  base_ = base;
  mode_ = mode;
}

void Paravox::AddressCycle(std::uint8_t r) {
  Control(control::kWrite);
  if (mode_ == PortMode::kSpp) {
    PortOut(DataPort(), r);
    Control(control::kAddressStrobe);
    Control(control::kWrite);
  } else {
    PortOut(EppAddressPort(), r);
  }
}

void Paravox::SelectRegister(std::uint8_t r) {
  // Control 0x01 first, then the address cycle, which starts with 0x01 again.
  Control(control::kWrite);
  AddressCycle(r);
}

void Paravox::WriteRegister(std::uint8_t r, std::uint8_t value) {
  AddressCycle(r);
  if (mode_ == PortMode::kSpp) {
    WriteData(value);
  } else {
    Control(control::kWrite);
    PortOut(EppDataPort(), value);
  }
}

// Goes to whichever register was selected last. In EPP the control port is not touched here, so
// the caller must already have set the write direction.
void Paravox::WriteData(std::uint8_t value) {
  if (mode_ == PortMode::kSpp) {
    PortOut(DataPort(), value);
    Control(control::kDataStrobe);
    Control(control::kWrite);
  } else {
    PortOut(EppDataPort(), value);
  }
}

// In SPP the byte comes as two nibbles: status 0x28 then 0x50 gives 5 and 0xA0, so 0xA5. In EPP
// the caller sets the read direction first.
std::uint8_t Paravox::ReadData() {
  if (mode_ == PortMode::kEpp) return PortIn(EppDataPort());
  Control(control::kIdle);
  Control(control::kLowNibble);
  const std::uint8_t low = PortIn(StatusPort());
  Control(control::kHighNibble);
  const std::uint8_t high = PortIn(StatusPort());
  Control(control::kIdle);
  // Status bits 3..6 carry the nibble; bit 7 is not used.
  return static_cast<std::uint8_t>(((high << 1) & 0xF0) | ((low >> 3) & 0x0F));
}

void Paravox::WriteDataBlock(const std::uint8_t* from, std::size_t n) {
  if (mode_ == PortMode::kEpp) {
    io_.OutBlock(EppDataPort(), from, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) WriteData(from[i]);
}

void Paravox::ReadDataBlock(std::uint8_t* into, std::size_t n) {
  if (mode_ == PortMode::kEpp) {
    io_.InBlock(EppDataPort(), into, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) into[i] = ReadData();
}

// Keeps all 16 address bits, unlike CartWrite, and leaves the data register selected in read
// direction, so ReadDataBlock can follow directly.
void Paravox::SetCartAddress(std::uint16_t address) {
  WriteRegister(reg::kAddressLow, static_cast<std::uint8_t>(address & 0xFF));
  WriteRegister(reg::kAddressHigh, static_cast<std::uint8_t>(address >> 8));
  SelectRegister(reg::kCartData);
  Control(control::kIdle);
}

void Paravox::CartWriteHere(std::uint8_t value) {
  SelectRegister(reg::kCartData);
  Control(control::kWrite);
  WriteData(value);
}

std::uint8_t Paravox::CartReadHere() {
  SelectRegister(reg::kCartData);
  Control(control::kIdle);
  return ReadData();
}

void Paravox::CartWrite(std::uint16_t address, std::uint8_t value) {
  WriteRegister(reg::kMode, mode::kNormal);
  WriteRegister(reg::kAddressLow, static_cast<std::uint8_t>(address & 0xFF));
  WriteRegister(reg::kAddressHigh, static_cast<std::uint8_t>((address >> 8) & 0x7F));
  WriteRegister(reg::kCartData, value);
  Control(control::kIdle);
}

void Paravox::FlashWriteCycle(std::uint8_t value) {
  WriteRegister(reg::kMode, mode::kFlash);
  SelectRegister(reg::kCartData);
  Control(control::kWrite);
  WriteData(value);
  // Back to normal mode, so later writes are ordinary cartridge cycles. This selects the mode
  // register, hence the reselection below.
  WriteRegister(reg::kMode, mode::kNormal);
  SelectRegister(reg::kCartData);
}

void Paravox::LinkerReset() {
  PortOut(StatusPort(), 0x01);
  WriteRegister(reg::kMode, mode::kOff);
  WriteRegister(reg::kMode, mode::kNormal);
}

void Paravox::LinkerRelease() {
  WriteRegister(reg::kMode, mode::kOff);
  Control(control::kReleased);
}

void LinkerTiming::DelayPumping(std::uint32_t ms) {
  const std::uint64_t start = clock_.NowMicros();
  const std::uint64_t span = std::uint64_t{ms} * 1000;
  for (;;) {
    // Pumped before the time check, so even 0 ms handles messages once; time spent in handlers
    // counts towards the delay.
    pump_.ProcessMessages();
    const std::uint64_t elapsed = clock_.NowMicros() - start;
    if (elapsed >= span) break;
    clock_.WaitMicros(std::min<std::uint64_t>(span - elapsed, 1000));
  }
}

void LinkerTiming::DelayBusy(std::uint32_t ms) { clock_.WaitMicros(std::uint64_t{ms} * 1000); }

// With n = 5000 and a count of 1,000,000 this waits 500 microseconds; the division rounds down.
void LinkerTiming::CalibratedDelay(std::uint64_t n) {
  if (n == 0) n = 1;
  const std::uint64_t count = calibrationCount == 0 ? 1 : calibrationCount;
  clock_.WaitMicros(n * 100000 / count);
}

std::uint64_t LinkerTiming::Calibrate(base::Clock& clock) {
  const std::uint64_t start = clock.NowMicros();
  // Volatile keeps the compiler from removing the counting loop.
  volatile double counter = 0;
  std::uint64_t n = 0;
  while (clock.NowMicros() - start < 100000) {
    for (int i = 0; i < 1000; ++i) counter = counter + 1.0;
    n += 1000;
  }
  return n;
}

}  // namespace veltor::linker
