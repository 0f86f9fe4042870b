// The catalogue at its largest: 65,535 images of 32 KiB in 64 folders.
//
//   MinimalReader        enumerate, open, read 336 bytes, close: the floor of a cold scan
//   ColdScan             ScanSearchFolders without the cache
//   CachedScan           ScanSearchFolders with every file in the cache (no ROM file opened)
//   Sort/Title, Sort/MBit
//   MergeAndWriteCache, ReadCache
//   WarmScan8k            ScanSearchFolders over 8,192 images in 8 folders (page cache warm, no
//                         cache.dat), in turn with a minimal reader (readdir, open, fstat, read
//                         336 bytes, close each): its counter `ratio` is scan / reader
//   TitleDatabase50k      the program's read of a 50,000-entry VELTOR.INI (8.5 MB) into the title
//                         database, in turn with InProcessCrcLineCount: that file read and its
//                         lines holding "CRC:" counted in this process, grep's work without
//                         grep's start; `ratio` is database / count
//
// These are in-process figures; the commands themselves, started as a user starts them against
// the real grep, cat and a minimal reader program, are bench_processes'. The images are made
// once in $TMPDIR/veltor-bench-catalogue (sparse files: only the header is written), published
// whole, and kept for later runs; every other file is this run's own.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/atomic_file.h"
#include "bench_fixtures.h"
#include "bench_inputs.h"
#include "catalogue/scanner.h"
#include "catalogue/title_database.h"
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
  static const fs::path root = bench::SharedImages("veltor-bench-catalogue", kFolders, kFiles);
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
  Root();  // the images made before anything is timed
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
  const fs::path file = bench::RunFolder() / "cache.dat";
  for (auto _ : state) {
    catalogue::RomCache cache;
    cache.WriteCacheFile(file, s.catalogue, s.pump);
  }
}
BENCHMARK(MergeAndWriteCache)->Unit(benchmark::kMillisecond);

void ReadCache(benchmark::State& state) {
  const fs::path file = bench::RunFolder() / "cache.dat";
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

// 8,192 images of 32 KiB in 8 folders, made once.
constexpr int kFolders8k = 8;
constexpr int kFiles8k = 8192;
const fs::path& Root8k() {
  static const fs::path root =
      bench::SharedImages("veltor-bench-catalogue-8k", kFolders8k, kFiles8k);
  return root;
}

long MinimalFstatReader8k() {
  std::uint8_t buffer[336];
  long n = 0;
  for (int f = 0; f < kFolders8k; ++f) {
    const std::string folder = (Root8k() / ("folder" + std::to_string(f))).string();
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const int fd = openat(dirfd(dir), e->d_name, O_RDONLY);
      struct stat st;
      benchmark::DoNotOptimize(fstat(fd, &st));
      benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
      close(fd);
      ++n;
    }
    closedir(dir);
  }
  return n;
}

void WarmScan8k(benchmark::State& state) {
  catalogue::CatalogueState s;
  for (int f = 0; f < kFolders8k; ++f) {
    s.folders.Append((Root8k() / ("folder" + std::to_string(f))).string());
  }
  base::SystemClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  platform::PosixFileAccess files;
  auto session = s.Session(log, files);
  catalogue::ScanSearchFolders(session, false);  // the page cache warm
  bench::TimeAgainst(
      state, [&] { catalogue::ScanSearchFolders(session, false); },
      [] { benchmark::DoNotOptimize(MinimalFstatReader8k()); });
  state.counters["rows"] = s.catalogue.Count();
}
BENCHMARK(WarmScan8k)->Unit(benchmark::kMillisecond)->UseManualTime();

// A VELTOR.INI of 50,000 entries, each with its three palettes (about 8 MiB).
const fs::path& BigDatabase() {
  static const fs::path file = [] {
    const fs::path dir = bench::RunFolder();
    const std::string text = bench::BigTitleDatabase();
    base::WriteFileAtomically(dir / "VELTOR.INI", text);
    return dir / "VELTOR.INI";
  }();
  return file;
}

// What `grep -c CRC:` does to the file, in this process.
long InProcessCrcLineCount(std::size_t size) {
  const int fd = open(BigDatabase().c_str(), O_RDONLY);
  std::unique_ptr<char[]> buffer(new char[size]);
  std::size_t have = 0;
  for (ssize_t got; have < size && (got = read(fd, buffer.get() + have, size - have)) > 0;) {
    have += static_cast<std::size_t>(got);
  }
  close(fd);
  long count = 0;
  const char* p = buffer.get();
  const char* end = p + have;
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* lineEnd = nl != nullptr ? nl : end;
    if (memmem(p, static_cast<std::size_t>(lineEnd - p), "CRC:", 4) != nullptr) ++count;
    p = lineEnd + 1;
  }
  return count;
}

void TitleDatabase50k(benchmark::State& state) {
  const std::size_t size = fs::file_size(BigDatabase());
  bench::TimeAgainst(
      state,
      [] {
        catalogue::TitleDatabase db;
        db.ReadTitleDatabaseFile(BigDatabase(), false);
        benchmark::DoNotOptimize(db.Count());
      },
      [&] { benchmark::DoNotOptimize(InProcessCrcLineCount(size)); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(TitleDatabase50k)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
