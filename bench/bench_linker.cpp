// The linker stack on the virtual Paravox:
//
//   ReadRomBank/SPP, /EPP     one 16 KiB bank read: port accesses per bank and per second
//   ProgramBank/<chip>/<mode> one bank programmed (erase included where the chip needs one):
//                             port accesses per byte written, the figure that decides the speed
//                             on real hardware (about one microsecond per access)
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "linker/linker.h"
#include "linker/virtual/virtual_paravox.h"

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
    if (rig.linker.ProgramBank(bank) != 0) state.SkipWithError("bank failed");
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

}  // namespace

BENCHMARK_MAIN();
