#include "linker/backends/ppdev.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "rom/hex.h"

namespace veltor::linker::backends {

namespace {

class RealSystem final : public PpdevSystem {
 public:
  int Open(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument) < 0 ? -errno : 0;
  }
  int Read(int fd, std::uint8_t* into, std::size_t n) override {
    const ssize_t got = ::read(fd, into, n);
    return got < 0 ? -errno : static_cast<int>(got);
  }
  int Write(int fd, const std::uint8_t* from, std::size_t n) override {
    const ssize_t put = ::write(fd, from, n);
    return put < 0 ? -errno : static_cast<int>(put);
  }
  void Close(int fd) override { ::close(fd); }
  std::optional<unsigned long> ReadNumber(const std::string& path) override {
    std::ifstream in(path);
    unsigned long v = 0;
    if (in >> v) return v;
    return std::nullopt;
  }
};

}  // namespace

PpdevSystem& RealPpdevSystem() {
  static RealSystem system;
  return system;
}

PpdevPorts::~PpdevPorts() {
  for (const Device& d : devices_) {
    system_.Ioctl(d.fd, PPRELEASE, nullptr);
    system_.Close(d.fd);
  }
}

PpdevPorts::Device* PpdevPorts::Find(std::uint16_t port, int& offset) {
  for (Device& d : devices_) {
    if (port >= d.base && port <= d.base + 4) {
      offset = port - d.base;
      return &d;
    }
  }
  return nullptr;
}

void PpdevPorts::SetMode(Device& d, int mode) {
  if (d.mode == mode) return;  // the driver is in that mode already: no call
  if (system_.Ioctl(d.fd, PPSETMODE, &mode) == 0) d.mode = mode;
  d.control = -1;  // the driver may set the control lines its own way for the new mode
}

void PpdevPorts::Out(std::uint16_t port, std::uint8_t value) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr) return;
  switch (offset) {
    case 0:
      system_.Ioctl(d->fd, PPWDATA, &value);
      break;
    case 2:
      // The port is ours alone: writing the value the lines already have changes nothing on
      // the wire, and costs no kernel call. Register selects write 0x01 twice in a row.
      if (d->control == value) break;
      d->control = system_.Ioctl(d->fd, PPWCONTROL, &value) == 0 ? value : -1;
      break;
    case 3:
      SetMode(*d, IEEE1284_MODE_EPP | IEEE1284_ADDR);
      system_.Write(d->fd, &value, 1);
      d->control = -1;  // the driver's EPP cycle drives the control lines itself
      break;
    case 4:
      OutBlock(port, &value, 1);
      break;
    default:
      break;  // the status register cannot be written through the driver
  }
}

std::uint8_t PpdevPorts::In(std::uint16_t port) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr) return 0xFF;
  std::uint8_t v = 0xFF;
  switch (offset) {
    case 0:
      system_.Ioctl(d->fd, PPRDATA, &v);
      break;
    case 1:
      system_.Ioctl(d->fd, PPRSTATUS, &v);
      break;
    case 2:
      system_.Ioctl(d->fd, PPRCONTROL, &v);
      break;
    case 4:
      InBlock(port, &v, 1);
      break;
    default:
      break;
  }
  return v;
}

void PpdevPorts::InBlock(std::uint16_t port, std::uint8_t* into, std::size_t n) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr || offset != 4) {
    PortIo::InBlock(port, into, n);
    return;
  }
  SetMode(*d, IEEE1284_MODE_EPP | IEEE1284_DATA);
  std::size_t have = 0;
  while (have < n) {
    const int got = system_.Read(d->fd, into + have, n - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  std::fill(into + have, into + n, std::uint8_t{0xFF});  // what an absent linker reads as
  d->control = -1;
}

void PpdevPorts::OutBlock(std::uint16_t port, const std::uint8_t* from, std::size_t n) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr || offset != 4) {
    PortIo::OutBlock(port, from, n);
    return;
  }
  SetMode(*d, IEEE1284_MODE_EPP | IEEE1284_DATA);
  std::size_t put = 0;
  while (put < n) {
    const int done = system_.Write(d->fd, from + put, n - put);
    if (done <= 0) break;
    put += static_cast<std::size_t>(done);
  }
  d->control = -1;
}

BackendSetup OpenPpdevWith(PpdevSystem& system, std::optional<std::uint16_t> port) {
  BackendSetup setup;
  std::vector<PpdevPorts::Device> devices;
  std::string problem;
  for (int n = 0; n < 2; ++n) {
    const std::string path = "/dev/parport" + std::to_string(n);
    const auto base =
        system.ReadNumber("/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr");
    setup.lptPorts.push_back(base ? static_cast<std::uint16_t>(*base) : 0);
    if (port && (!base || *base != *port)) continue;
    const int fd = system.Open(path);
    if (fd < 0) {
      if (fd == -EACCES || fd == -EPERM) {
        problem = "WARNING: No permission for " + path +
                  ". Members of the group lp may use it: sudo usermod -aG lp $USER, then log in "
                  "again.";
      } else if (problem.empty() && fd != -ENOENT) {
        problem = "WARNING: Cannot open " + path + ": " + std::strerror(-fd) + ".";
      }
      continue;
    }
    if (system.Ioctl(fd, PPEXCL, nullptr) != 0 || system.Ioctl(fd, PPCLAIM, nullptr) != 0) {
      problem = "WARNING: " + path + " is in use by another program.";
      system.Close(fd);
      continue;
    }
    devices.push_back({fd, base ? static_cast<std::uint16_t>(*base) : std::uint16_t{0}});
  }
  if (devices.empty()) {
    setup.logLine = !problem.empty() ? problem
                    : port ? "WARNING: No parallel port device at $" + rom::WordToHex(*port) +
                                 " (/dev/parport0 and /dev/parport1 checked)."
                           : "WARNING: No parallel port found: /dev/parport0 and /dev/parport1 "
                             "do not exist (is the parport_pc module loaded?).";
    return setup;
  }
  std::string names;
  for (const auto& d : devices) {
    names += (names.empty() ? "" : ", ") + std::string("$") + rom::WordToHex(d.base);
  }
  setup.logLine = "Parallel port access through ppdev at " + names + ".";
  setup.io = std::make_unique<PpdevPorts>(system, std::move(devices));
  return setup;
}

BackendSetup OpenPpdev(std::optional<std::uint16_t> port) {
  return OpenPpdevWith(RealPpdevSystem(), port);
}

}  // namespace veltor::linker::backends
