#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linker/port_io.h"

namespace veltor::linker::backends {

// What setting up a port-access backend gave: the ports (or none), the one line it logs in
// place of the port driver's, and the base addresses of the ports it opened, which the automatic
// scan tries (the device's order; a missing one is not there).
struct BackendSetup {
  std::unique_ptr<PortIo> io;
  std::string logLine;
  std::vector<std::uint16_t> lptPorts;
};

// The kernel's parallel-port devices /dev/parportN, every one the kernel has (a board's port and
// any PCIe or ExpressCard card), each claimed exclusively and answering at its real base
// address. With `port`, only the device at that address; with `device` ("/dev/parport2"), only
// that device.
BackendSetup OpenPpdev(std::optional<std::uint16_t> port, const std::string& device = {});
// Direct I/O port access (ioperm, or iopl for a base above $3FF; inb, outb) at 0x378 and 0x278,
// or at `port` (any I/O base).
BackendSetup OpenDirect(std::optional<std::uint16_t> port);

}  // namespace veltor::linker::backends
