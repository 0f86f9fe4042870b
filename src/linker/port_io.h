#pragma once

#include <cstddef>
#include <cstdint>

namespace veltor::linker {

// The whole hardware boundary: one byte out to, or in from, an I/O port of the parallel port
// (base .. base + 4). Everything above it is shared by every backend.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t In(std::uint16_t port) = 0;

  // A run of EPP data cycles at `port` (base + 4): n reads into `into`, or n writes from `from`,
  // in order. A backend that can hand a run to the driver as one transfer does; this version is
  // the byte loop, the same accesses one by one.
  virtual void InBlock(std::uint16_t port, std::uint8_t* into, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) into[i] = In(port);
  }
  virtual void OutBlock(std::uint16_t port, const std::uint8_t* from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Out(port, from[i]);
  }

  // Makes what the cartridge now holds last beyond this run: nothing to do on hardware, where
  // the chip keeps it; the virtual linker writes its cartridge's files back. Answers whether it
  // wrote; throws base::FileError when they cannot be written (a full disk, say).
  virtual bool Persist() { return false; }
};

}  // namespace veltor::linker
