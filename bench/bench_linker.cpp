// The linker stack on the virtual Paravox:
//
//   ReadRomBank/SPP, /EPP     one 16 KiB bank read: port accesses per bank and per second
//   ProgramBank/<chip>/<mode> one bank programmed (erase included where the chip needs one):
//                             port accesses per byte written, the figure that decides the speed
//                             on real hardware (about one microsecond per access)
//   SramBackup/<mode>         the whole SRAM of a 16 Mbit cartridge read verified and kept, as
//                             before every flash: port accesses per byte of SRAM
//   Ppdev<What>/<mode>        the same work through the ppdev backend over an emulated kernel:
//                             kernel calls per byte (a kernel call costs about what an EPP cycle
//                             does, so this is what decides the pace on a real port)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "bench_fixtures.h"
#include "catalogue/title_database.h"
#include "dumper/rom_dumper.h"
#include "linker/backends/ppdev.h"
#include "linker/linker.h"
#include "linker/virtual/virtual_paravox.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"
#include "support/ppdev_emulator.h"

namespace {

using namespace veltor;

struct Rig {
  Rig(int sizeMbit, linker::PortMode mode)
      : log(clock, pump), device(0x378, true, true, &clock), linker(device, clock, pump, log) {
    device.Insert(std::make_unique<linker::virt::FlashCartridge>(sizeMbit));
    linker.ProbeLinker(0x378, mode);
    linker.IdentifyFlashCart();
  }
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log;
  linker::virt::VirtualParavox device;
  linker::Linker linker;
};

void ReadRomBank(benchmark::State& state, linker::PortMode mode) {
  Rig rig(16, mode);
  std::uint64_t accesses = 0;
  for (auto _ : state) {
    const std::uint64_t before = rig.device.counters.Total();
    rig.linker.ReadRomBank(3);
    accesses += rig.device.counters.Total() - before;
    benchmark::DoNotOptimize(rig.linker.bankBuffer.data());
  }
  state.counters["accesses_per_bank"] =
      static_cast<double>(accesses) / static_cast<double>(state.iterations());
  state.counters["accesses_per_s"] =
      benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(ReadRomBank, SPP, linker::PortMode::kSpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadRomBank, EPP, linker::PortMode::kEpp)->Unit(benchmark::kMillisecond);

void ProgramBank(benchmark::State& state, int sizeMbit, linker::PortMode mode) {
  Rig rig(sizeMbit, mode);
  std::mt19937 random(5);
  std::uint64_t accesses = 0;
  std::uint64_t bytes = 0;
  std::uint16_t bank = 0;
  for (auto _ : state) {
    for (int i = 0; i < 16384; ++i) rig.linker.bankBuffer[i] = static_cast<std::uint8_t>(random());
    const std::uint64_t before = rig.device.counters.Total();
    if (rig.linker.ProgramBank(bank) != linker::result::kOk) state.SkipWithError("bank failed");
    accesses += rig.device.counters.Total() - before;
    bytes += 16384;
    bank = static_cast<std::uint16_t>((bank + 1) % (sizeMbit * 8));
  }
  state.counters["accesses_per_byte"] = static_cast<double>(accesses) / static_cast<double>(bytes);
  state.counters["accesses_per_s"] =
      benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(ProgramBank, 4M_SPP, 4, linker::PortMode::kSpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBank, 4M_EPP, 4, linker::PortMode::kEpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBank, 16M_SPP, 16, linker::PortMode::kSpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBank, 16M_EPP, 16, linker::PortMode::kEpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBank, 64M_SPP, 64, linker::PortMode::kSpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBank, 64M_EPP, 64, linker::PortMode::kEpp)->Unit(benchmark::kMillisecond);

// A whole 64 Mbit cartridge dumped (512 banks, each read and verified once).
void Dump64Mbit(benchmark::State& state, linker::PortMode mode) {
  Rig rig(64, mode);
  base::ActivityLog& log = rig.log;
  catalogue::TitleDatabase titles;
  const auto out = bench::RunFolder() / "dump.gb";
  std::uint64_t accesses = 0;
  for (auto _ : state) {
    dumper::RomDumper d(rig.linker, titles, log);
    d.bankCount = 512;
    const std::uint64_t before = rig.device.counters.Total();
    benchmark::DoNotOptimize(d.DumpCartridge(out));
    accesses += rig.device.counters.Total() - before;
  }
  state.counters["accesses_per_byte"] =
      static_cast<double>(accesses) / static_cast<double>(state.iterations()) / (8 << 20);
  state.counters["simulated_s"] =
      static_cast<double>(rig.clock.NowMicros()) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(Dump64Mbit, SPP, linker::PortMode::kSpp)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Dump64Mbit, EPP, linker::PortMode::kEpp)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A 1024 kbit save (the camera's sixteen banks) saved to a file and loaded back, verified.
void CameraSave(benchmark::State& state, bool saving) {
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  linker::virt::VirtualParavox device(0x378, true, true, &clock);
  std::vector<std::uint8_t> rom(65536, 0);
  const char title[] = "GAMEBOYCAMERA";
  std::copy(title, title + 13, rom.begin() + 0x134);
  rom[0x147] = 0xFC;
  rom[0x149] = 4;
  device.Insert(std::make_unique<linker::virt::RomCartridge>(rom));
  linker::Linker linker(device, clock, pump, log);
  linker.ProbeLinker(0x378, linker::PortMode::kEpp);
  catalogue::TitleDatabase titles;
  sram::SramManager manager(linker, titles, log);
  manager.rows = {{"Gameboy Camera", "1024 kBit", rom::SaveKind::kWhole1024Kbit, 0, 0}};
  linker.sramAnalysed = true;
  const auto file = bench::RunFolder() / "camera.sav";
  manager.SaveSelectedSram(1, file);
  for (auto _ : state) {
    const bool ok = saving ? manager.SaveSelectedSram(1, file) : manager.LoadSelectedSram(1, file);
    if (!ok) state.SkipWithError("transfer failed");
  }
}
BENCHMARK_CAPTURE(CameraSave, Save, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CameraSave, Load, false)->Unit(benchmark::kMillisecond);

// The backend's ports with every run of data cycles taken byte by byte, as before the block
// transfers: the comparison for the figures below.
class Bytewise final : public linker::PortIo {
 public:
  explicit Bytewise(linker::PortIo& io) : io_(io) {}
  void Out(std::uint16_t port, std::uint8_t value) override { io_.Out(port, value); }
  std::uint8_t In(std::uint16_t port) override { return io_.In(port); }

 private:
  linker::PortIo& io_;
};

void SramBackup(benchmark::State& state, linker::PortMode mode) {
  Rig rig(16, mode);
  rig.linker.ShowLinkerEnabled();
  const auto dir = bench::RunFolder() / "backup";
  catalogue::TitleDatabase titles;
  double accesses = 0, bytes = 0;
  for (auto _ : state) {
    const std::uint64_t before = rig.device.counters.Total();
    const auto out = sram::BackUpCartSram(rig.linker, titles, rig.log, dir, 0);
    if (!out.ok) state.SkipWithError("no backup");
    accesses += static_cast<double>(rig.device.counters.Total() - before);
    bytes += 16 * 8192;
  }
  std::filesystem::remove_all(dir);
  state.counters["accesses_per_byte"] = accesses / bytes;
}
BENCHMARK_CAPTURE(SramBackup, EPP, linker::PortMode::kEpp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SramBackup, SPP, linker::PortMode::kSpp)->Unit(benchmark::kMillisecond);

struct PpdevRig {
  PpdevRig(int sizeMbit, linker::PortMode mode, bool bytewise = false)
      : log(clock, pump), device(0x378, true, true, &clock), kernel(device) {
    auto flash = std::make_unique<linker::virt::FlashCartridge>(sizeMbit);
    cart = flash.get();
    device.Insert(std::move(flash));
    setup = linker::backends::OpenPpdevWith(kernel, std::nullopt);
    bytes = std::make_unique<Bytewise>(*setup.io);
    linker = std::make_unique<linker::Linker>(bytewise ? *bytes : *setup.io, clock, pump, log);
    linker->ProbeLinker(0x378, mode);
    linker->IdentifyFlashCart();
  }
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log;
  linker::virt::VirtualParavox device;
  testing::PpdevEmulator kernel;
  linker::backends::BackendSetup setup;
  std::unique_ptr<Bytewise> bytes;
  std::unique_ptr<linker::Linker> linker;
  linker::virt::FlashCartridge* cart = nullptr;
};

enum class PpdevWork { kDump, kFlash, kSramWrite, kSramRead };

// Kernel calls per byte for one unit of work: a 16 KiB bank read and verified, a bank
// programmed, an 8 KiB SRAM bank written or read (each verified).
void Ppdev(benchmark::State& state, PpdevWork work, int sizeMbit, linker::PortMode mode,
           bool bytewise = false) {
  PpdevRig rig(sizeMbit, mode, bytewise);
  std::mt19937 random(3);
  double calls = 0, bytes = 0;
  std::uint16_t bank = 1;
  for (auto _ : state) {
    for (int i = 0; i < 16384; ++i) rig.linker->bankBuffer[i] = static_cast<std::uint8_t>(random());
    rig.kernel.ResetCounts();
    switch (work) {
      case PpdevWork::kDump:
        rig.linker->ReadRomBank(bank);
        benchmark::DoNotOptimize(rig.linker->VerifyRomBank(bank));
        bytes += 16384;
        break;
      case PpdevWork::kFlash:
        // Every time onto an erased chip, as a flash of a whole image finds it.
        std::fill(rig.cart->Chip().Data().begin(), rig.cart->Chip().Data().end(), 0xFF);
        rig.kernel.ResetCounts();
        if (rig.linker->ProgramBank(bank) != linker::result::kOk) state.SkipWithError("bank");
        bytes += 16384;
        break;
      case PpdevWork::kSramWrite:
        benchmark::DoNotOptimize(rig.linker->WriteSramBankVerified(2));
        bytes += 8192;
        break;
      case PpdevWork::kSramRead:
        benchmark::DoNotOptimize(rig.linker->ReadSramBankVerified(2));
        bytes += 8192;
        break;
    }
    calls += static_cast<double>(rig.kernel.calls);
  }
  state.counters["calls_per_byte"] = calls / bytes;
}
BENCHMARK_CAPTURE(Ppdev, Dump_EPP, PpdevWork::kDump, 16, linker::PortMode::kEpp);
BENCHMARK_CAPTURE(Ppdev, Dump_SPP, PpdevWork::kDump, 16, linker::PortMode::kSpp);
BENCHMARK_CAPTURE(Ppdev, Flash4M_EPP, PpdevWork::kFlash, 4, linker::PortMode::kEpp);
BENCHMARK_CAPTURE(Ppdev, Flash16M_EPP, PpdevWork::kFlash, 16, linker::PortMode::kEpp);
BENCHMARK_CAPTURE(Ppdev, Flash64M_EPP, PpdevWork::kFlash, 64, linker::PortMode::kEpp);
BENCHMARK_CAPTURE(Ppdev, SramWrite_EPP, PpdevWork::kSramWrite, 16, linker::PortMode::kEpp);
BENCHMARK_CAPTURE(Ppdev, SramRead_EPP, PpdevWork::kSramRead, 16, linker::PortMode::kEpp);
BENCHMARK_CAPTURE(Ppdev, Bytewise_Dump_EPP, PpdevWork::kDump, 16, linker::PortMode::kEpp, true);
BENCHMARK_CAPTURE(Ppdev, Bytewise_Flash16M_EPP, PpdevWork::kFlash, 16, linker::PortMode::kEpp,
                  true);
BENCHMARK_CAPTURE(Ppdev, Bytewise_SramRead_EPP, PpdevWork::kSramRead, 16, linker::PortMode::kEpp,
                  true);

}  // namespace

BENCHMARK_MAIN();
