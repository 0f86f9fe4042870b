#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>

#include "linker/backends/backends.h"

namespace veltor::linker::backends {

// The system calls of direct port access, so the backend can be tested without root.
class DirectSystem {
 public:
  virtual ~DirectSystem() = default;
  virtual int Ioperm(unsigned long from, unsigned long count, bool on) = 0;  // 0, or -errno
  // The whole I/O space, which ports above $3FF (a PCIe card's $D010) need: ioperm's map ends
  // at $3FF.
  virtual int Iopl(int level) {
    (void)level;
    return -ENOSYS;
  }
  virtual void OutByte(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t InByte(std::uint16_t port) = 0;
};

DirectSystem& RealDirectSystem();

class DirectPorts final : public PortIo {
 public:
  explicit DirectPorts(DirectSystem& system) : system_(system) {}
  void Out(std::uint16_t port, std::uint8_t value) override { system_.OutByte(port, value); }
  std::uint8_t In(std::uint16_t port) override { return system_.InByte(port); }

 private:
  DirectSystem& system_;
};

BackendSetup OpenDirectWith(DirectSystem& system, std::optional<std::uint16_t> port);

}  // namespace veltor::linker::backends
