#include "cli/linker_session.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "base/text_file.h"
#include "linker/backends/backends.h"
#include "rom/hex.h"

namespace veltor::cli {

namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

// The console's message pump: Ctrl+C becomes the linker's abort request, honoured between banks.
class InterruptPump final : public base::EventPump {
 public:
  explicit InterruptPump(linker::Linker** linker) : linker_(linker) {}
  void ProcessMessages() override {
    if (interrupted.exchange(false) && *linker_ != nullptr)
      (*linker_)->Session().ctrlC.RequestAbort();
  }

 private:
  linker::Linker** linker_;
};

// NAME=VALUE faults of the virtual linker and its cartridge.
std::optional<std::string> ApplyFault(const std::string& fault, linker::virt::VirtualParavox& dev) {
  const std::size_t eq = fault.find('=');
  const std::string name = fault.substr(0, eq);
  const std::string value = fault.substr(eq + 1);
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

}  // namespace

CliLinker::CliLinker(CliSession& session) : session_(session) {
  const LinkerOptions& o = session.Linker();
  pump_ = std::make_unique<InterruptPump>(&current_);
  base::Clock* clock = &system_;
  std::vector<std::uint16_t> lpt;
  if (o.backend == "virtual") {
    const bool spp = o.virtualMode != "epp";
    const bool epp = o.virtualMode != "spp";
    auto device = std::make_unique<linker::virt::VirtualParavox>(o.port.value_or(0x378), spp, epp,
                                                                 &simulated_);
    const std::filesystem::path dir = session.ProgramDir() / "virtual";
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
      if (auto problem = ApplyFault(fault, *device)) setupError_ = *problem;
    }
    virtual_ = device.get();
    io_ = std::move(device);
    clock = &simulated_;
    lpt = {0x378, 0x278};
    session.Log().LogActivity("Virtual Paravox at $" + rom::WordToHex(o.port.value_or(0x378)) +
                              " (" + o.virtualCart + ").");
  } else {
    linker::backends::BackendSetup setup = o.backend == "ppdev"
                                               ? linker::backends::OpenPpdev(o.port)
                                               : linker::backends::OpenDirect(o.port);
    session.Log().LogActivity(setup.logLine);
    if (!setup.io) setupError_ = setup.logLine;
    io_ = std::move(setup.io);
    lpt = setup.lptPorts;
  }
  if (!io_) return;
  linker_ = std::make_unique<linker::Linker>(*io_, *clock, *pump_, session.Log());
  current_ = linker_.get();
  linker_->lptPorts = lpt;
  if (o.port) {
    linker_->scanMethod = 4;
    linker_->basePort = *o.port;
  }
  if (o.backend != "virtual")
    linker_->Timing().calibrationCount = linker::LinkerTiming::Calibrate(system_);
  flasher_ = std::make_unique<linker::ImageFlasher>(*linker_, session.ErrorBoxes());
  std::signal(SIGINT, OnInterrupt);
}

CliLinker::~CliLinker() {
  std::signal(SIGINT, SIG_DFL);
  Persist();
}

void CliLinker::Persist() {
  if (virtual_ != nullptr) virtual_->Persist();
}

bool CliLinker::Detect() {
  if (!linker_) return false;
  linker_->Session().pollAllowed = true;
  const int polls = linker_->scanMethod == 1 ? 2 : 1;
  for (int i = 0; i < polls; ++i) linker_->PollLinker(false, true, false);
  return linker_->flags.linkerUsable;
}

void CliLinker::ReportStats(JsonWriter* json) {
  if (!session_.Linker().stats || virtual_ == nullptr) return;
  const auto& c = virtual_->counters;
  std::fprintf(stderr, "port accesses: %llu (%llu out, %llu in)\n",
               static_cast<unsigned long long>(c.Total()), static_cast<unsigned long long>(c.outs),
               static_cast<unsigned long long>(c.ins));
  if (json == nullptr) return;
  json->Key("stats").BeginObject();
  json->Field("accesses", static_cast<std::int64_t>(c.Total()));
  json->Field("outs", static_cast<std::int64_t>(c.outs));
  json->Field("ins", static_cast<std::int64_t>(c.ins));
  json->Key("byPort").BeginArray();
  for (auto n : c.byOffset) json->Number(static_cast<std::int64_t>(n));
  json->EndArray();
  json->EndObject();
}

}  // namespace veltor::cli
