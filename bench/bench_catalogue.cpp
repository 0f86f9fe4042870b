// The catalogue at its largest: 65,535 images of 32 KiB in 64 folders.
//
//   MinimalReader        enumerate, open, read 336 bytes, close: the floor of a cold scan
//   ColdScan             ScanSearchFolders without the cache
//   CachedScan           ScanSearchFolders with every file in the cache (no ROM file opened)
//   Sort/Title, Sort/MBit
//   MergeAndWriteCache, ReadCache
//
// The images are made once in $TMPDIR/veltor-bench-catalogue (sparse files: only the header is
// written) and kept for later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "catalogue/scanner.h"
#include "platform/posix_file_access.h"
#include "support/rom_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace veltor;
constexpr int kFolders = 64;
constexpr int kFiles = 65535;

class CountingFiles : public base::FileAccess {
 public:
  base::FileHead ReadHead(const fs::path& p, std::span<std::uint8_t> into,
                          std::uint64_t from) const override {
    ++opened;
    return real.ReadHead(p, into, from);
  }
  std::vector<std::string> RegularFileNames(const std::string& folder) const override {
    return real.RegularFileNames(folder);
  }
  platform::PosixFileAccess real;
  mutable long opened = 0;
};

const fs::path& Root() {
  static const fs::path root = [] {
    const fs::path r = fs::temp_directory_path() / "veltor-bench-catalogue";
    if (fs::exists(r / "complete")) return r;
    fs::remove_all(r);
    for (int i = 0; i < kFiles; ++i) {
      const fs::path folder = r / ("folder" + std::to_string(i % kFolders));
      if (i < kFolders) fs::create_directories(folder);
      testing::RomSpec spec;
      spec.title = "GAME " + std::to_string(kFiles - i);
      spec.seed = static_cast<std::uint32_t>(i + 1);
      spec.size = 0x150;
      spec.cartType = static_cast<std::uint8_t>(i % 3 == 0 ? 0x03 : 0x01);
      spec.ramSizeCode = static_cast<std::uint8_t>(i % 3 == 0 ? 0x02 : 0x00);
      const auto header = testing::BuildRom(spec);
      const std::string path = (folder / ("rom" + std::to_string(i) + ".gb")).string();
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (write(fd, header.data(), header.size()) < 0 || ftruncate(fd, 32768) != 0) std::abort();
      close(fd);
    }
    std::fclose(std::fopen((r / "complete").c_str(), "w"));
    return r;
  }();
  return root;
}

struct Bench : catalogue::CatalogueState {
  Bench() : log(clock, pump) {
    for (int f = 0; f < kFolders; ++f) {
      folders.Append((Root() / ("folder" + std::to_string(f))).string());
    }
  }
  catalogue::CatalogueSession Get() { return CatalogueState::Session(log, files); }
  base::SystemClock clock;
  base::EventPump pump;
  base::ActivityLog log;
  CountingFiles files;
};

void MinimalReader(benchmark::State& state) {
  std::uint8_t buffer[336];
  for (auto _ : state) {
    long n = 0;
    for (int f = 0; f < kFolders; ++f) {
      for (const auto& e : fs::directory_iterator(Root() / ("folder" + std::to_string(f)))) {
        const int fd = open(e.path().c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
        close(fd);
        ++n;
      }
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(MinimalReader)->Unit(benchmark::kMillisecond);

void ColdScan(benchmark::State& state) {
  Bench s;
  auto session = s.Get();
  for (auto _ : state) catalogue::ScanSearchFolders(session, false);
  state.counters["rows"] = s.catalogue.Count();
}
BENCHMARK(ColdScan)->Unit(benchmark::kMillisecond);

void CachedScan(benchmark::State& state) {
  Bench s;
  auto session = s.Get();
  catalogue::ScanSearchFolders(session, false);
  s.cache.MergeCatalogueIntoCache(s.catalogue, s.pump);
  s.files.opened = 0;
  for (auto _ : state) catalogue::ScanSearchFolders(session, true);
  state.counters["rows"] = s.catalogue.Count();
  state.counters["files_opened"] = static_cast<double>(s.files.opened);
}
BENCHMARK(CachedScan)->Unit(benchmark::kMillisecond);

void Sort(benchmark::State& state, catalogue::Column column) {
  Bench s;
  auto session = s.Get();
  catalogue::ScanSearchFolders(session, false);
  // Sizes vary so that the numeric sort has work to do.
  for (int i = 0; i < s.catalogue.Count(); ++i) {
    s.catalogue.UpdateEntry(i, [&](catalogue::CatalogueRow& r) {
      r.SetData(catalogue::RowData::kSize, std::to_string((i * 7919) % 8388608));
    });
  }
  const catalogue::RomCatalogue original = s.catalogue;
  for (auto _ : state) {
    state.PauseTiming();
    catalogue::RomCatalogue copy = original;
    state.ResumeTiming();
    copy.SortCatalogue(s.columnOrder.GridColumnOf(column), false, s.columnOrder);
    benchmark::DoNotOptimize(copy.Entry(0));
  }
}
BENCHMARK_CAPTURE(Sort, Title, catalogue::Column::kTitle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sort, MBit, catalogue::Column::kMBit)->Unit(benchmark::kMillisecond);

void MergeAndWriteCache(benchmark::State& state) {
  Bench s;
  auto session = s.Get();
  catalogue::ScanSearchFolders(session, false);
  const fs::path file = Root() / "cache.dat";
  for (auto _ : state) {
    catalogue::RomCache cache;
    cache.WriteCacheFile(file, s.catalogue, s.pump);
  }
}
BENCHMARK(MergeAndWriteCache)->Unit(benchmark::kMillisecond);

void ReadCache(benchmark::State& state) {
  const fs::path file = Root() / "cache.dat";
  if (!fs::exists(file)) {
    Bench s;
    auto session = s.Get();
    catalogue::ScanSearchFolders(session, false);
    catalogue::RomCache().WriteCacheFile(file, s.catalogue, s.pump);
  }
  for (auto _ : state) {
    catalogue::RomCache cache;
    cache.ReadCacheFile(file);
    benchmark::DoNotOptimize(cache.Count());
  }
}
BENCHMARK(ReadCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
