#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "linker/backends/ppdev.h"
#include "linker/linker.h"
#include "linker/port_io.h"
#include "linker/virtual/virtual_paravox.h"

namespace veltor::platform {

// How the linker is reached: the console's --linker options and the desktop's alike.
struct LinkerConfig {
  // virtual, ppdev or direct; empty until ResolveLinkerChoice fills it from the settings (the
  // real ports unless VirtualParavox asks for the virtual linker). Empty here means ppdev.
  std::string backend;
  std::optional<std::uint16_t> port;  // a fixed port (scan method 4); else the port choice
  std::string device;                 // a fixed device ("/dev/parport2"), its base the port
  // The stored port choice (ScanMethod) and the base it names, when no --port was given.
  linker::ScanMethod scanMethod = linker::ScanMethod::kAutomatic;
  std::uint16_t choiceBase = 0x378;
  std::string virtualCart = "flash16";     // flash4, flash16, flash64 or rom:PATH
  std::string virtualMode = "both";        // spp, epp or both
  std::vector<std::string> virtualFaults;  // NAME=VALUE
  // The kernel ppdev is reached through: the real one unless a test gives an emulated one.
  linker::backends::PpdevSystem* ppdevSystem = nullptr;
};

// The linker stack both front ends build: the port backend (or the virtual linker with its
// cartridge from ProgramDir/virtual/ and its faults), the clock it runs on (simulated for the
// virtual linker, whose port accesses move it), the Linker over them, and the calibration on
// real ports. The backend's own line goes to the log.
class LinkerStack {
 public:
  LinkerStack(const LinkerConfig& config, const std::filesystem::path& programDir,
              base::ActivityLog& log, base::EventPump& pump);
  ~LinkerStack();
  LinkerStack(const LinkerStack&) = delete;
  LinkerStack& operator=(const LinkerStack&) = delete;

  // Why the backend could not be set up (or a fault was not understood), when that happened.
  const std::optional<std::string>& SetupError() const { return setupError_; }
  // The linker, or null when no backend could be had.
  linker::Linker* Linker() { return linker_.get(); }
  // The virtual device, when that is the backend (its counters, its faults).
  linker::virt::VirtualParavox* Virtual() { return virtual_; }
  base::Clock& Clock() {
    return virtual_ != nullptr ? static_cast<base::Clock&>(simulated_) : system_;
  }
  // Writes the virtual cartridge's files back (nothing for real hardware).
  void Persist();

 private:
  base::ActivityLog& log_;
  std::optional<std::string> setupError_;
  std::string triedPorts_;  // the real ports opened, "$0378, $D010"
  base::SimulatedClock simulated_;
  base::SystemClock system_;
  std::unique_ptr<linker::PortIo> io_;
  linker::virt::VirtualParavox* virtual_ = nullptr;
  std::unique_ptr<linker::Linker> linker_;
};

// A NAME=VALUE fault of the virtual linker or its cartridge; answers what is wrong with it.
std::optional<std::string> ApplyVirtualFault(const std::string& fault,
                                             linker::virt::VirtualParavox& device);

}  // namespace veltor::platform
