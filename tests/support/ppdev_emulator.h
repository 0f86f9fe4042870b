#pragma once

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linker/backends/ppdev.h"
#include "linker/virtual/virtual_paravox.h"

namespace veltor::testing {

// One parallel port of the emulated system: its number (parportN), I/O base, the modes the
// kernel lists, what hangs on it (a virtual Paravox, or nothing: the lines float high), and how
// the system lets this user at it.
struct EmulatedPort {
  int number = 0;
  std::uint16_t base = 0x378;
  std::string modes = "PCSPP,TRISTATE,COMPAT,EPP,ECP";
  linker::virt::VirtualParavox* linker = nullptr;
  bool deviceNode = true;    // /dev/parportN exists (the ppdev module made it)
  std::string group = "lp";  // the device node's group
  bool permitted = true;     // opening it is allowed
  // Another driver has registered on the port ("lp0", the printer driver), so it cannot be
  // claimed exclusively; the kernel lists it in the port's devices file.
  std::string heldBy;
};

// The kernel's parallel ports and ppdev driver with virtual Paravoxes behind them: every
// register ioctl and every EPP read() or write() becomes the port accesses the driver would
// make, /proc and /sys say what the kernel would, and each kernel call is counted, so the backend
// can be measured as it would run on a real port.
class PpdevEmulator final : public linker::backends::PpdevSystem {
 public:
  // One board port, parport0, with `device` on it.
  explicit PpdevEmulator(linker::virt::VirtualParavox& device, std::uint16_t base = 0x378) {
    EmulatedPort p;
    p.base = base;
    p.linker = &device;
    ports.push_back(p);
  }
  explicit PpdevEmulator(std::vector<EmulatedPort> list) : ports(std::move(list)) {}

  int Open(const std::string& path) override {
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (path != Device(ports[i])) continue;
      if (!modulePpdev || !ports[i].deviceNode) return -ENOENT;
      if (!ports[i].permitted) return -EACCES;
      return static_cast<int>(kFirstFd + i);
    }
    return -ENOENT;
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    ++calls;
    ++ioctls;
    EmulatedPort* p = PortOf(fd);
    if (p == nullptr) return -EBADF;
    auto* byte = static_cast<std::uint8_t*>(argument);
    const std::uint16_t base = p->base;
    switch (request) {
      case PPEXCL:
      case PPCLAIM:
        return p->heldBy.empty() ? 0 : -EBUSY;
      case PPSETMODE: {
        const int mode = *static_cast<int*>(argument);
        if ((mode & IEEE1284_MODE_EPP) != 0 && !HasEpp(*p)) return -EINVAL;
        ++modeSwitches;
        Mode(fd) = mode;
        break;
      }
      case PPWDATA:
        Out(*p, base, *byte);
        break;
      case PPRDATA:
        *byte = In(*p, base);
        break;
      case PPRSTATUS:
        *byte = In(*p, static_cast<std::uint16_t>(base + 1));
        break;
      case PPWCONTROL:
        Out(*p, static_cast<std::uint16_t>(base + 2), *byte);
        break;
      case PPRCONTROL:
        *byte = 0x01;
        break;
      default:
        break;  // release
    }
    return 0;
  }
  int Read(int fd, std::uint8_t* into, std::size_t n) override {
    ++calls;
    ++reads;
    readSizes.push_back(n);
    EmulatedPort* p = PortOf(fd);
    if (p == nullptr) return -EBADF;
    for (std::size_t i = 0; i < n; ++i) into[i] = In(*p, EppPort(fd, *p));
    return static_cast<int>(n);
  }
  int Write(int fd, const std::uint8_t* from, std::size_t n) override {
    ++calls;
    ++writes;
    EmulatedPort* p = PortOf(fd);
    if (p == nullptr) return -EBADF;
    for (std::size_t i = 0; i < n; ++i) Out(*p, EppPort(fd, *p), from[i]);
    return static_cast<int>(n);
  }
  void Close(int) override {}
  std::optional<unsigned long> ReadNumber(const std::string& path) override {
    for (const auto& p : ports) {
      if (modulePortPc && path == Proc(p) + "/base-addr") return p.base;
    }
    return std::nullopt;
  }
  std::vector<std::string> ListDirectory(const std::string& path) override {
    std::vector<std::string> names;
    if (!modulePortPc) return names;
    if (path == "/sys/class/parport" || path == "/proc/sys/dev/parport") {
      for (const auto& p : ports) names.push_back("parport" + std::to_string(p.number));
    }
    if (path == "/proc/sys/dev/parport") names.push_back("default");
    return names;
  }
  std::optional<std::string> ReadText(const std::string& path) override {
    if (path == "/proc/modules") {
      std::string text;
      if (modulePpdev) text += "ppdev 24576 0 - Live 0x0000000000000000\n";
      if (modulePortPc) text += "parport_pc 45056 0 - Live 0x0000000000000000\n";
      if (modulePortPc) text += "parport 69632 2 ppdev,parport_pc, Live 0x0000000000000000\n";
      return text;
    }
    for (const auto& p : ports) {
      if (!modulePortPc) break;
      if (path == Proc(p) + "/modes") return p.modes + "\n";
      if (path == Proc(p) + "/devices") return p.heldBy.empty() ? "none\n" : "+" + p.heldBy + "\n";
    }
    return std::nullopt;
  }
  std::optional<std::string> DeviceGroup(const std::string& path) override {
    for (const auto& p : ports) {
      if (path == Device(p) && modulePpdev && p.deviceNode) return p.group;
    }
    return std::nullopt;
  }
  bool InGroup(const std::string& group) override {
    return std::find(userGroups.begin(), userGroups.end(), group) != userGroups.end();
  }

  void ResetCounts() {
    calls = ioctls = reads = writes = modeSwitches = 0;
    readSizes.clear();
  }
  long calls = 0, ioctls = 0, reads = 0, writes = 0, modeSwitches = 0;
  std::vector<std::size_t> readSizes;

  std::vector<EmulatedPort> ports;
  bool modulePortPc = true;  // parport_pc loaded: the kernel knows the ports
  bool modulePpdev = true;   // ppdev loaded: /dev/parportN exist
  std::vector<std::string> userGroups = {"lp"};

 private:
  static constexpr int kFirstFd = 5;
  static std::string Device(const EmulatedPort& p) {
    return "/dev/parport" + std::to_string(p.number);
  }
  static std::string Proc(const EmulatedPort& p) {
    return "/proc/sys/dev/parport/parport" + std::to_string(p.number);
  }
  static bool HasEpp(const EmulatedPort& p) { return p.modes.find("EPP") != std::string::npos; }
  EmulatedPort* PortOf(int fd) {
    const int i = fd - kFirstFd;
    return i >= 0 && i < static_cast<int>(ports.size()) ? &ports[static_cast<std::size_t>(i)]
                                                        : nullptr;
  }
  int& Mode(int fd) {
    modes_.resize(ports.size(), 0);
    return modes_[static_cast<std::size_t>(fd - kFirstFd)];
  }
  // EPP cycles: address mode goes to the address port, anything else to the data port.
  std::uint16_t EppPort(int fd, const EmulatedPort& p) {
    return static_cast<std::uint16_t>(p.base + ((Mode(fd) & IEEE1284_ADDR) != 0 ? 3 : 4));
  }
  static void Out(EmulatedPort& p, std::uint16_t port, std::uint8_t value) {
    if (p.linker != nullptr) p.linker->Out(port, value);
  }
  static std::uint8_t In(EmulatedPort& p, std::uint16_t port) {
    return p.linker != nullptr ? p.linker->In(port) : std::uint8_t{0xFF};  // lines float high
  }
  std::vector<int> modes_;
};

}  // namespace veltor::testing
