#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linker/port_io.h"

namespace veltor::linker::backends {

// What setting up a port-access backend gave: the ports (or none), the one line it logs in
// place of the port driver's, and the LPT1/LPT2 base addresses the automatic scan tries.
struct BackendSetup {
  std::unique_ptr<PortIo> io;
  std::string logLine;
  std::vector<std::uint16_t> lptPorts;
};

// The kernel's parallel-port devices /dev/parport0 and /dev/parport1 (LPT1, LPT2), each claimed
// exclusively and answering at its real base address. With `port`, only the device at that
// address.
BackendSetup OpenPpdev(std::optional<std::uint16_t> port);
// Direct I/O port access (ioperm, inb, outb) at 0x378 and 0x278, or at `port`.
BackendSetup OpenDirect(std::optional<std::uint16_t> port);

}  // namespace veltor::linker::backends
