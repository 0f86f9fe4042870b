#pragma once

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linker/backends/ppdev.h"
#include "linker/virtual/virtual_paravox.h"

namespace veltor::testing {

// The kernel's ppdev driver with a virtual Paravox behind /dev/parport0: every register ioctl
// and every EPP read() or write() becomes the port accesses the driver would make, and each
// kernel call is counted, so the backend can be measured as it would run on a real port.
class PpdevEmulator final : public linker::backends::PpdevSystem {
 public:
  explicit PpdevEmulator(linker::virt::VirtualParavox& device, std::uint16_t base = 0x378)
      : device_(device), base_(base) {}

  int Open(const std::string& path) override { return path == "/dev/parport0" ? 5 : -2; }
  int Ioctl(int, unsigned long request, void* argument) override {
    ++calls;
    ++ioctls;
    auto* byte = static_cast<std::uint8_t*>(argument);
    switch (request) {
      case PPSETMODE:
        ++modeSwitches;
        mode_ = *static_cast<int*>(argument);
        break;
      case PPWDATA:
        device_.Out(base_, *byte);
        break;
      case PPRDATA:
        *byte = device_.In(base_);
        break;
      case PPRSTATUS:
        *byte = device_.In(static_cast<std::uint16_t>(base_ + 1));
        break;
      case PPWCONTROL:
        device_.Out(static_cast<std::uint16_t>(base_ + 2), *byte);
        break;
      case PPRCONTROL:
        *byte = 0x01;
        break;
      default:
        break;  // claim, release, exclusive
    }
    return 0;
  }
  int Read(int, std::uint8_t* into, std::size_t n) override {
    ++calls;
    ++reads;
    readSizes.push_back(n);
    for (std::size_t i = 0; i < n; ++i) into[i] = device_.In(Port());
    return static_cast<int>(n);
  }
  int Write(int, const std::uint8_t* from, std::size_t n) override {
    ++calls;
    ++writes;
    for (std::size_t i = 0; i < n; ++i) device_.Out(Port(), from[i]);
    return static_cast<int>(n);
  }
  void Close(int) override {}
  std::optional<unsigned long> ReadNumber(const std::string& path) override {
    if (path == "/proc/sys/dev/parport/parport0/base-addr") return base_;
    return std::nullopt;
  }

  void ResetCounts() {
    calls = ioctls = reads = writes = modeSwitches = 0;
    readSizes.clear();
  }
  long calls = 0, ioctls = 0, reads = 0, writes = 0, modeSwitches = 0;
  std::vector<std::size_t> readSizes;

 private:
  // EPP cycles: address mode goes to the address port, anything else to the data port.
  std::uint16_t Port() const {
    return static_cast<std::uint16_t>(base_ + ((mode_ & IEEE1284_ADDR) != 0 ? 3 : 4));
  }
  linker::virt::VirtualParavox& device_;
  std::uint16_t base_;
  int mode_ = 0;
};

}  // namespace veltor::testing
