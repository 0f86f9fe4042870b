#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linker/backends/backends.h"

namespace veltor::linker::backends {

// The system calls the ppdev backend makes, so it can be tested without a parallel port.
class PpdevSystem {
 public:
  virtual ~PpdevSystem() = default;
  virtual int Open(const std::string& path) = 0;                         // a descriptor, or -errno
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;  // 0, or -errno
  // n bytes in one read() or write(): in EPP mode the driver makes exactly n EPP cycles.
  virtual int Read(int fd, std::uint8_t* into, std::size_t n) = 0;  // bytes read, or -errno
  virtual int Write(int fd, const std::uint8_t* from, std::size_t n) = 0;
  virtual void Close(int fd) = 0;
  // The first number in a /proc file, if there is one.
  virtual std::optional<unsigned long> ReadNumber(const std::string& path) = 0;
  // What the kernel tells beside the devices; a system that cannot tell answers nothing.
  // The names in a folder (/sys/class/parport, /proc/sys/dev/parport).
  virtual std::vector<std::string> ListDirectory(const std::string& path) {
    (void)path;
    return {};
  }
  // A small text file whole (/proc/modules, a port's modes and devices).
  virtual std::optional<std::string> ReadText(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  // The group a device node belongs to, when it exists.
  virtual std::optional<std::string> DeviceGroup(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  // Whether this process runs with that group (its own or a supplementary one).
  virtual bool InGroup(const std::string& group) {
    (void)group;
    return false;
  }
};

// One parallel port the kernel has: /dev/parportN, its I/O base (a board's $378, a PCIe or
// ExpressCard card's $D010 or $E800) and the modes the kernel found it can do.
struct ParallelPort {
  int number = 0;
  std::string device;              // "/dev/parport2"
  std::uint16_t base = 0;          // 0 when the kernel gives none
  std::vector<std::string> modes;  // "PCSPP", "TRISTATE", "EPP", "ECP", ... (empty: not told)
  // EPP cycles in hardware, or not told (then tried: the probe finds out).
  bool MayDoEpp() const;
  // "PCSPP,TRISTATE,EPP", or "unknown".
  std::string ModesText() const;
};
// Every parallel port the kernel knows (from /sys/class/parport and /proc/sys/dev/parport), in
// the order of their numbers.
std::vector<ParallelPort> ListParallelPorts(PpdevSystem& system);
std::vector<ParallelPort> ListParallelPorts();

PpdevSystem& RealPpdevSystem();

// Ports of one or more claimed /dev/parportN devices, each at its own base address: data,
// status and control through the register ioctls, EPP address and data cycles (base + 3,
// base + 4) as reads and writes on the device in EPP mode.
class PpdevPorts final : public PortIo {
 public:
  struct Device {
    int fd;
    std::uint16_t base;
    int mode = -1;     // the IEEE 1284 mode set last
    int control = -1;  // the control value written last, while nothing else can have changed it
    // The port does EPP cycles in hardware. Without it the driver would make them up on the
    // SPP lines, which is no EPP the linker understands: such cycles write nothing and read
    // 0xFF, so the probe in EPP fails and SPP is tried.
    bool epp = true;
  };
  PpdevPorts(PpdevSystem& system, std::vector<Device> devices)
      : system_(system), devices_(std::move(devices)) {}
  ~PpdevPorts() override;
  PpdevPorts(const PpdevPorts&) = delete;
  PpdevPorts& operator=(const PpdevPorts&) = delete;

  void Out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t port) override;
  // A run of EPP data cycles as one read() or write() on the device.
  void InBlock(std::uint16_t port, std::uint8_t* into, std::size_t n) override;
  void OutBlock(std::uint16_t port, const std::uint8_t* from, std::size_t n) override;

 private:
  Device* Find(std::uint16_t port, int& offset);
  void SetMode(Device& d, int mode);

  PpdevSystem& system_;
  std::vector<Device> devices_;
};

// Opens and claims every parallel port the kernel has (or only the one at `port`, or only the
// device `device`, "/dev/parport2") through `system`.
BackendSetup OpenPpdevWith(PpdevSystem& system, std::optional<std::uint16_t> port,
                           const std::string& device = {});

}  // namespace veltor::linker::backends
