// The linker stack on the virtual Paravox:
//
//   ReadRomBank/SPP, /EPP     one 16 KiB bank read: port accesses per bank and per second
//   ProgramBank/<chip>/<mode> one bank programmed (erase included where the chip needs one):
//                             port accesses per byte written, the figure that decides the speed
//                             on real hardware (about one microsecond per access)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "catalogue/title_database.h"
#include "dumper/rom_dumper.h"
#include "linker/linker.h"
#include "linker/virtual/virtual_paravox.h"
#include "sram/sram_manager.h"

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
  const auto out = std::filesystem::temp_directory_path() / "veltor-bench-dump.gb";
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
  const auto file = std::filesystem::temp_directory_path() / "veltor-bench-camera.sav";
  manager.SaveSelectedSram(1, file);
  for (auto _ : state) {
    const bool ok = saving ? manager.SaveSelectedSram(1, file) : manager.LoadSelectedSram(1, file);
    if (!ok) state.SkipWithError("transfer failed");
  }
}
BENCHMARK_CAPTURE(CameraSave, Save, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CameraSave, Load, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
