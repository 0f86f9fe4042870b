#pragma once

#include <cstdint>

namespace veltor::linker {

// The whole hardware boundary: one byte out to, or in from, an I/O port of the parallel port
// (base .. base + 4). Everything above it is shared by every backend.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t In(std::uint16_t port) = 0;
};

}  // namespace veltor::linker
