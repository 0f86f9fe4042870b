#include "platform/linker_stack.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_file.h"
#include "linker/backends/backends.h"
#include "linker/backends/port_doctor.h"
#include "linker/virtual/cartridges.h"
#include "rom/hex.h"

namespace veltor::platform {

std::optional<std::string> ApplyVirtualFault(const std::string& fault,
                                             linker::virt::VirtualParavox& dev) {
  const std::size_t eq = fault.find('=');
  const std::string name = fault.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : fault.substr(eq + 1);
  auto* flash = dynamic_cast<linker::virt::FlashCartridge*>(dev.Cartridge());
  try {
    if (name == "read-flip") {
      dev.faults.readFlipProbability = std::stod(value);
    } else if (name == "vanish-after") {
      dev.faults.vanishAfter = std::stoull(value);
    } else if (name == "broken-page" && flash != nullptr) {
      flash->Chip().faults.brokenPage = std::stoll(value, nullptr, 0);
    } else if (name == "status-never-ready" && flash != nullptr) {
      flash->Chip().faults.statusNeverReady = value != "0";
    } else if (name == "program-error" && flash != nullptr) {
      flash->Chip().faults.programError = value != "0";
    } else if (name == "unstable-sram-bank" && flash != nullptr) {
      flash->sramFaults.unstableBank = std::stoi(value);
    } else {
      return "unknown virtual fault " + fault;
    }
  } catch (const std::exception&) {
    return "bad value in virtual fault " + fault;
  }
  return std::nullopt;
}

LinkerStack::LinkerStack(const LinkerConfig& o, const std::filesystem::path& programDir,
                         base::ActivityLog& log, base::EventPump& pump)
    : log_(log) {
  std::vector<std::uint16_t> lpt;
  // The virtual linker answers at the port the choice names (the stored one, for automatic).
  const std::uint16_t virtualBase = o.port.value_or(o.choiceBase);
  std::optional<std::uint16_t> fixedPort = o.port;
  if (o.backend == "virtual") {
    const bool spp = o.virtualMode != "epp";
    const bool epp = o.virtualMode != "spp";
    auto device =
        std::make_unique<linker::virt::VirtualParavox>(virtualBase, spp, epp, &simulated_);
    const std::filesystem::path dir = programDir / "virtual";
    // A run killed while it wrote a cartridge may have left its temporary file there.
    base::ClearLeftoverTemps(dir);
    if (o.virtualCart.rfind("rom:", 0) == 0) {
      const std::filesystem::path rom = o.virtualCart.substr(4);
      const std::string bytes = base::ReadFileBytes(rom, base::file_limit::kRomImage);
      device->Insert(std::make_unique<linker::virt::RomCartridge>(
          std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
          dir / (rom.filename().string() + ".sav")));
    } else {
      const std::string name = o.virtualCart;  // flash4, flash16, flash64
      const int size = std::stoi(name.substr(5));
      device->Insert(std::make_unique<linker::virt::FlashCartridge>(size, dir / (name + ".gbc"),
                                                                    dir / (name + ".sram")));
    }
    for (const auto& fault : o.virtualFaults) {
      if (auto problem = ApplyVirtualFault(fault, *device)) setupError_ = *problem;
    }
    virtual_ = device.get();
    io_ = std::move(device);
    lpt = {virtualBase, 0x378, 0x278};
    log.LogActivity("Virtual Paravox at $" + rom::WordToHex(virtualBase) + " (" + o.virtualCart +
                    ").");
  } else {
    linker::backends::BackendSetup setup =
        o.backend != "direct"
            ? linker::backends::OpenPpdevWith(
                  o.ppdevSystem != nullptr ? *o.ppdevSystem : linker::backends::RealPpdevSystem(),
                  o.port, o.device)
            : linker::backends::OpenDirect(o.port);
    log.LogActivity(setup.logLine);
    if (!setup.io) setupError_ = setup.logLine;
    if (!setup.io && o.backend != "direct") {
      // Nothing of ours holds a port: the whole chain can be looked at, as linker doctor does.
      const auto report = linker::backends::DiagnosePorts(
          o.ppdevSystem != nullptr ? *o.ppdevSystem : linker::backends::RealPpdevSystem(), system_,
          pump);
      if (!report.steps.empty() && !report.steps.back().ok) {
        log.LogActivity(linker::backends::NoLinkerLine(report.steps.back().text));
      }
    }
    for (std::uint16_t base : setup.lptPorts) {
      triedPorts_ += (triedPorts_.empty() ? "$" : ", $") + rom::WordToHex(base);
    }
    io_ = std::move(setup.io);
    lpt = setup.lptPorts;
    // A device asked for by name is the fixed port at its base.
    if (!o.device.empty() && !lpt.empty()) fixedPort = lpt.front();
  }
  if (!io_) return;
  linker_ = std::make_unique<linker::Linker>(*io_, Clock(), pump, log);
  linker_->lptPorts =
      linker::AutoScanOrder(lpt, o.scanMethod == linker::ScanMethod::kAutomatic ? o.choiceBase : 0);
  linker_->isVirtual = virtual_ != nullptr;
  if (fixedPort) {
    linker_->scanMethod = linker::ScanMethod::kUserPort;
    linker_->basePort = *fixedPort;
  } else {
    linker_->scanMethod = o.scanMethod;
    linker_->basePort = o.choiceBase;
  }
  if (virtual_ == nullptr) {
    linker_->Timing().calibrationCount = linker::LinkerTiming::Calibrate(system_);
    // The ports are ours: when the linker answers on none, that is the broken link.
    const std::string tried = triedPorts_;
    linker_->noLinkerDiagnosis = [tried] {
      return linker::backends::NoLinkerLine(linker::backends::NoAnswerText(tried));
    };
  } else {
    // As a real cartridge keeps what was flashed: the virtual one's files are written after
    // every operation that changed them (only what changed is written), not only at exit.
    linker_->operationEnded = [this](linker::CartOperation) {
      try {
        Persist();
      } catch (const base::FileError& e) {
        log_.LogActivity(std::string("ERROR: ") + e.what());
      }
    };
  }
}

// The last write-back runs from a destructor, where an error must not escape: it is logged
// with the file and the reason (each operation has written its own changes back already).
LinkerStack::~LinkerStack() {
  try {
    Persist();
  } catch (const base::FileError& e) {
    log_.LogActivity(std::string("ERROR: ") + e.what());
  }
}

void LinkerStack::Persist() {
  if (virtual_ != nullptr) virtual_->Persist();
}

}  // namespace veltor::platform
