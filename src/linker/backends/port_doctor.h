#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/event_pump.h"
#include "linker/backends/ppdev.h"
#include "linker/paravox.h"

namespace veltor::linker::backends {

// Port accesses per byte of the protocol's sequences, as the virtual linker counts them: a
// verified dump reads every page twice (one access a byte in EPP, six in SPP, plus the address
// loads); a whole 16 Mbit flash writes each byte with its command cycles and polls the chip's
// status through its erase and programming (polls counted at a board port's pace, so on a slower
// port the estimate errs on the long side).
struct AccessCost {
  double dumpVerified;
  double flash16M;
};
inline constexpr AccessCost kEppCost{2.13, 5.22};
inline constexpr AccessCost kSppCost{12.21, 14.12};
inline constexpr std::uint32_t k16MbitBytes = 2 * 1024 * 1024;

// One link of the chain from the kernel to the linker, as the diagnosis found it.
struct DoctorStep {
  std::string step;  // modules, devices, permission, busy, modes, linker
  bool ok = true;    // false: the first broken link, where the diagnosis stops
  std::string text;  // what was found, and what to do when it is broken
};

struct DoctorReport {
  std::vector<DoctorStep> steps;
  // When the linker answered: where, how, and how fast.
  bool answered = false;
  std::string device;
  std::uint16_t base = 0;
  PortMode mode = PortMode::kEpp;
  double microsPerAccess = 0;
  double dumpSeconds16M = 0;   // a verified 16 Mbit dump at that speed
  double flashSeconds16M = 0;  // a 16 Mbit flash at that speed
};

// Goes through the chain (the parport modules, the devices, the permission, another driver or
// program holding a port, the ports' modes, the linker on each port) and stops at the first
// broken link, saying what to do. When the linker answers, a short timed run of register reads
// gives the time per port access on `clock`. The ports are opened and released again.
DoctorReport DiagnosePorts(PpdevSystem& system, base::Clock& clock, base::EventPump& pump);

// The report as lines of text, one per step: "ok   ..." or "FAIL ...".
std::string DoctorText(const DoctorReport& report);

// What to check when the linker answers on none of `tried` ("parport0 at $0378, ...").
std::string NoAnswerText(const std::string& tried);

// The one line the log gives when no linker was found: the first broken link and where to read
// more.
std::string NoLinkerLine(const std::string& brokenLink);

}  // namespace veltor::linker::backends
