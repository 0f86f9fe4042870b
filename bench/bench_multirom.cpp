// The MultiROM at its largest:
//
//   Concatenate          the same game files read and written one after another into one file
//   BuildMultiRom        an 8 MiB image of the menu and 63 games of 128 KiB
//   AllocateSram4096, RefreshCapacity4096
//                        the list at its longest, with every kind of save
//   AddFiles/1024, AddFiles/4096
//                        ROM files added to an empty list as `list make` and drops add them
//                        (each header read, the duplicate check); 4,096 should cost at most
//                        4.5 times 1,024
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/event_pump.h"
#include "bench_fixtures.h"
#include "multirom/builder.h"
#include "platform/posix_file_access.h"
#include "support/rom_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace veltor;
// The games take 63 x 128 = 8064 KiB and the 32 KiB menu brings that to 8096, just under the 8192
// KiB of an 8 MiB image. A 64th game would leave the menu no room.
constexpr int kGames = 63;
constexpr std::size_t kGameSize = 128 * 1024;

// The static's initialiser writes the menu and the games on the first call, and later calls only
// return the path. Both benchmarks that use it call it before their timed loop, so making the
// files stays out of their figures.
const fs::path& Root() {
  static const fs::path root = [] {
    const fs::path r = bench::RunFolder() / "multirom";
    fs::create_directories(r);
    testing::RomSpec menu;
    menu.menuSignature = "VELTOR v2";
    testing::WriteRom(r / "brismenu.gbc", menu);
    for (int i = 0; i < kGames; ++i) {
      testing::RomSpec s;
      s.title = "GAME " + std::to_string(i);
      s.size = kGameSize;
      s.contentEnd = kGameSize;
      s.seed = static_cast<std::uint32_t>(i + 1);
      testing::WriteRom(r / ("game" + std::to_string(i) + ".gb"), s);
    }
    return r;
  }();
  return root;
}

// The rows are filled in by hand, without opening the games, so the file names here must match
// those Root() writes. The index serves as the CRC, which keeps it different in each row.
multirom::MultiRomList GameList() {
  std::vector<multirom::MultiRomEntry> entries;
  for (int i = 0; i < kGames; ++i) {
    multirom::MultiRomEntry e;
    e.Cell(catalogue::Column::kTitle) = "GAME " + std::to_string(i);
    e.Cell(catalogue::Column::kFile) = (Root() / ("game" + std::to_string(i) + ".gb")).string();
    e.Cell(catalogue::Column::kCrc) = std::to_string(i);
    e.sizeBytes = std::to_string(kGameSize);
    // Games 0, 8, 16 and so on up to 56 get a save: eight of them, 512 kbit together.
    e.sramKbit = i % 8 == 0 ? "64" : "0";
    entries.push_back(e);
  }
  multirom::MultiRomList list;
  list.Assign(entries);
  return list;
}

void Concatenate(benchmark::State& state) {
  // Exactly one game long, so a single fread takes in a whole game file.
  std::vector<char> buffer(kGameSize);
  const fs::path out = Root() / "concatenated.bin";
  for (auto _ : state) {
    std::FILE* o = std::fopen(out.c_str(), "wb");
    std::FILE* menu = std::fopen((Root() / "brismenu.gbc").c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, 32768, menu));
    std::fclose(menu);
    std::fwrite(buffer.data(), 1, 32768, o);
    for (int i = 0; i < kGames; ++i) {
      std::FILE* in = std::fopen((Root() / ("game" + std::to_string(i) + ".gb")).c_str(), "rb");
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
      std::fclose(in);
      std::fwrite(buffer.data(), 1, got, o);
    }
    std::fclose(o);
  }
}
BENCHMARK(Concatenate)->Unit(benchmark::kMillisecond);

void BuildMultiRom(benchmark::State& state) {
  const multirom::MultiRomList list = GameList();
  patches::PatchStore store;
  catalogue::TitleDatabase titles;
  base::SystemClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  const multirom::BuildSources sources{list, store, titles, Root(), {}, 16, log};
  for (auto _ : state) {
    // The qualifier is needed: inside this function the bare name means the benchmark itself.
    benchmark::DoNotOptimize(multirom::BuildMultiRom(sources, Root() / "multi.gbc"));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(Root() / "multi.gbc"));
}
BENCHMARK(BuildMultiRom)->Unit(benchmark::kMillisecond);

std::vector<multirom::MultiRomEntry> LongList() {
  const char* kinds[] = {"0", "2", "16", "64", "256", "1024"};
  std::vector<multirom::MultiRomEntry> entries(4096);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Save size, sharing and ROM size cycle with periods 6, 5 and 4, so the mix repeats only after
    // 60 rows. Row 10, for example, gets "256", "Yes" and 32768 x 3 = 98304 bytes.
    entries[i].sramKbit = kinds[i % 6];
    entries[i].Cell(catalogue::Column::kShare) = i % 5 == 0 ? "Yes" : "No";
    entries[i].sizeBytes = std::to_string(32768 * (1 + i % 4));
  }
  return entries;
}

void AllocateSram4096(benchmark::State& state) {
  const auto entries = LongList();
  for (auto _ : state) benchmark::DoNotOptimize(multirom::AllocateSram(entries, 16));
}
BENCHMARK(AllocateSram4096)->Unit(benchmark::kMicrosecond);

void RefreshCapacity4096(benchmark::State& state) {
  const auto entries = LongList();
  for (auto _ : state) benchmark::DoNotOptimize(multirom::RefreshCapacity(entries, 64, 64));
}
BENCHMARK(RefreshCapacity4096)->Unit(benchmark::kMicrosecond);

// 4,096 small images, each of its own game (its own key), made once.
const std::vector<fs::path>& ManyFiles() {
  static const std::vector<fs::path> files = [] {
    const fs::path r = bench::RunFolder() / "multirom-many";
    fs::create_directories(r);
    std::vector<fs::path> paths;
    for (int i = 0; i < 4096; ++i) {
      const fs::path p = r / ("g" + std::to_string(i) + ".gb");
      if (!fs::exists(p)) {
        testing::RomSpec s;
        s.title = "G" + std::to_string(i);
        // Title and global checksum both differ from file to file, so the list's duplicate check
        // has no reason to drop one. File 291 (0x123) gets "G291", global checksum 0x0123 and
        // header checksum 0x01.
        s.globalChecksum = static_cast<std::uint16_t>(i);
        s.headerChecksum = static_cast<std::uint8_t>(i >> 8);
        s.size = 32768;
        s.contentEnd = 0x200;
        testing::WriteRom(p, s);
      }
      paths.push_back(p);
    }
    return paths;
  }();
  return files;
}

void AddFiles(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  platform::PosixFileAccess files;
  ManyFiles();  // made before anything is timed
  for (auto _ : state) {
    // A new list for each iteration, because a second pass over a filled one would offer the same
    // files again.
    multirom::MultiRomList list;
    for (std::size_t i = 0; i < n; ++i) list.AddFile(ManyFiles()[i], false, nullptr, files);
    if (list.Count() != static_cast<int>(n)) state.SkipWithError("a file was left out");
  }
}
// Four times the files should take about four times as long if each add costs the same. Comparing
// each file with all those before it would take about sixteen times as long. An argument above
// 4096 would index past the end of ManyFiles().
BENCHMARK(AddFiles)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
