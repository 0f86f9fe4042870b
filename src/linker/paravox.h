#pragma once

#include <cstdint>

#include "base/clock.h"
#include "base/event_pump.h"
#include "linker/port_io.h"

namespace veltor::linker {

// How bytes reach the linker: SPP drives the control lines by hand and reads nibbles over the
// status lines; EPP uses the port's own address and data cycles.
enum class PortMode : std::uint8_t { kEpp = 0, kSpp = 1 };

// Linker registers and the values of its mode register.
namespace reg {
inline constexpr std::uint8_t kAddressLow = 0;
inline constexpr std::uint8_t kAddressHigh = 1;
inline constexpr std::uint8_t kMode = 2;
inline constexpr std::uint8_t kCartData = 3;
}  // namespace reg
namespace mode {
inline constexpr std::uint8_t kOff = 0x00;
inline constexpr std::uint8_t kNormal = 0x80;      // register 3 is an ordinary cartridge cycle
inline constexpr std::uint8_t kSequential = 0x81;  // ... and the address moves on after each
inline constexpr std::uint8_t kFlash = 0x82;       // a write goes to the flash chip itself
inline constexpr std::uint8_t kFlashSequential = 0x83;
}  // namespace mode

// Control-register values (IEEE 1284: bit 0 nStrobe, 1 nAutoFeed, 2 nInit, 3 nSelectIn).
namespace control {
inline constexpr std::uint8_t kIdle = 0x00;  // read direction
inline constexpr std::uint8_t kWrite = 0x01;
inline constexpr std::uint8_t kAddressStrobe = 0x09;
inline constexpr std::uint8_t kDataStrobe = 0x03;
inline constexpr std::uint8_t kLowNibble = 0x02;
inline constexpr std::uint8_t kHighNibble = 0x06;
inline constexpr std::uint8_t kReleased = 0x04;
}  // namespace control

// The Paravox protocol: register cycles in SPP or EPP and the composite cartridge-bus
// operations. Nothing is buffered and nothing is added between port accesses.
class Paravox {
 public:
  explicit Paravox(PortIo& io) : io_(io) {}
  PortIo& Io() { return io_; }

  void SetPorts(std::uint16_t base, PortMode mode);
  std::uint16_t DataPort() const { return base_; }
  std::uint16_t StatusPort() const { return static_cast<std::uint16_t>(base_ + 1); }
  std::uint16_t ControlPort() const { return static_cast<std::uint16_t>(base_ + 2); }
  std::uint16_t EppAddressPort() const { return static_cast<std::uint16_t>(base_ + 3); }
  std::uint16_t EppDataPort() const { return static_cast<std::uint16_t>(base_ + 4); }
  PortMode Mode() const { return mode_; }

  void PortOut(std::uint16_t port, std::uint8_t value) { io_.Out(port, value); }
  std::uint8_t PortIn(std::uint16_t port) { return io_.In(port); }
  void Control(std::uint8_t value) { io_.Out(ControlPort(), value); }

  void SelectRegister(std::uint8_t r);
  void WriteRegister(std::uint8_t r, std::uint8_t value);
  void WriteData(std::uint8_t value);
  std::uint8_t ReadData();
  // Runs of data cycles: one block transfer in EPP, the byte sequence in SPP. The wire sees the
  // same accesses either way.
  void WriteDataBlock(const std::uint8_t* from, std::size_t n);
  void ReadDataBlock(std::uint8_t* into, std::size_t n);

  void SetCartAddress(std::uint16_t address);
  void CartWriteHere(std::uint8_t value);
  std::uint8_t CartReadHere();
  // A mapper-register write: the address is forced into the ROM half (bit 15 cleared).
  void CartWrite(std::uint16_t address, std::uint8_t value);
  void FlashWriteCycle(std::uint8_t value);
  void LinkerReset();
  void LinkerRelease();

 private:
  void AddressCycle(std::uint8_t r);

  PortIo& io_;
  std::uint16_t base_ = 0x378;
  PortMode mode_ = PortMode::kSpp;
};

// The linker's waits. Tick waits let the window run (or not); the calibrated delay is the short
// busy wait after a 16 Mbit page burst, measured in iterations of which CalibrationCount fill
// 100 ms. Here it is timed on the monotonic clock: n iterations last n / CalibrationCount x 100 ms.
class LinkerTiming {
 public:
  LinkerTiming(base::Clock& clock, base::EventPump& pump) : clock_(clock), pump_(pump) {}

  void DelayPumping(std::uint32_t ms);
  void DelayBusy(std::uint32_t ms);
  void CalibratedDelay(std::uint64_t n);
  // Counts busy-loop iterations for 100 ms of the given (real) clock.
  static std::uint64_t Calibrate(base::Clock& clock);

  std::uint64_t calibrationCount = 1'000'000;
  base::Clock& Clock() const { return clock_; }
  base::EventPump& Pump() { return pump_; }

 private:
  base::Clock& clock_;
  base::EventPump& pump_;
};

}  // namespace veltor::linker
