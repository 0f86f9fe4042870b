// The catalogue at its largest: 65,535 images of 32 KiB in 64 folders.
//
//   MinimalReader        enumerate, open, read 336 bytes, close: the floor of a cold scan
//   ColdScan             ScanSearchFolders without the cache
//   CachedScan           ScanSearchFolders with every file in the cache (no ROM file opened)
//   Sort/Title, Sort/MBit
//   MergeAndWriteCache, ReadCache
//   MinimalFstatReader8k  open, fstat, read 336 bytes, close each of 8,192 images in 8 folders
//   WarmScan8k            ScanSearchFolders over them (page cache warm, no cache.dat)
//   GrepCountCrc50k       what `grep -c CRC:` does to a 50,000-entry VELTOR.INI (8.5 MB): read
//                         it and count the lines that hold "CRC:"
//   TitleDatabase50k      the program's read of that file into the title database
//
// The images are made once in $TMPDIR/veltor-bench-catalogue (sparse files: only the header is
// written) and kept for later runs.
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

// `files` sparse images of 32 KiB (only the header written) spread over `folders` folders of
// $TMPDIR/`name`, made once and kept for later runs.
fs::path MakeImages(const std::string& name, int folders, int files) {
  const fs::path r = fs::temp_directory_path() / name;
  if (fs::exists(r / "complete")) return r;
  fs::remove_all(r);
  for (int i = 0; i < files; ++i) {
    const fs::path folder = r / ("folder" + std::to_string(i % folders));
    if (i < folders) fs::create_directories(folder);
    testing::RomSpec spec;
    spec.title = "GAME " + std::to_string(files - i);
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
}

const fs::path& Root() {
  static const fs::path root = MakeImages("veltor-bench-catalogue", kFolders, kFiles);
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

// 8,192 images of 32 KiB in 8 folders, made once.
constexpr int kFolders8k = 8;
constexpr int kFiles8k = 8192;
const fs::path& Root8k() {
  static const fs::path root = MakeImages("veltor-bench-catalogue-8k", kFolders8k, kFiles8k);
  return root;
}

void MinimalFstatReader8k(benchmark::State& state) {
  std::uint8_t buffer[336];
  for (auto _ : state) {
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
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(MinimalFstatReader8k)->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) catalogue::ScanSearchFolders(session, false);
  state.counters["rows"] = s.catalogue.Count();
}
BENCHMARK(WarmScan8k)->Unit(benchmark::kMillisecond);

// A VELTOR.INI of 50,000 entries, each with its three palettes (about 8 MiB).
const fs::path& BigDatabase() {
  static const fs::path file = [] {
    const fs::path dir = fs::temp_directory_path() / "veltor-bench-titledb";
    fs::create_directories(dir);
    if (fs::exists(dir / "VELTOR.INI") && fs::file_size(dir / "VELTOR.INI") < 9000000) {
      return dir / "VELTOR.INI";
    }
    std::string text;
    const std::string sep(8, '-');
    for (int i = 0; i < 50000; ++i) {
      char crc[8];
      std::snprintf(crc, sizeof crc, "%04X", (i * 7919) & 0xFFFF);
      text += sep + "\r\n";
      text += "Game Title " + std::to_string(i) + "\r\n";
      text += std::string("CRC: 0x") + crc + "/0x" + std::to_string(10 + i % 90) + "\r\n";
      text += "BGPalette: #031031 #021021 #010010 #000000\r\n";
      text += "OBJPalette: #031000 #021000 #000000\r\n";
      text += "WINPalette: #031031 #021021 #010010 #000000\r\n";
    }
    base::WriteFileAtomically(dir / "VELTOR.INI", text);
    return dir / "VELTOR.INI";
  }();
  return file;
}

void GrepCountCrc50k(benchmark::State& state) {
  const std::size_t size = fs::file_size(BigDatabase());
  for (auto _ : state) {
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
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(GrepCountCrc50k)->Unit(benchmark::kMillisecond);

void TitleDatabase50k(benchmark::State& state) {
  const std::size_t size = fs::file_size(BigDatabase());
  for (auto _ : state) {
    catalogue::TitleDatabase db;
    db.ReadTitleDatabaseFile(BigDatabase(), false);
    benchmark::DoNotOptimize(db.Count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(TitleDatabase50k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
