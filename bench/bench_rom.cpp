// Header reading and stripping against the bare file operations they are built on.
//
//   StrippedUnits/8MiB             bytes per second over an image with content only at its start
//   StrippedSize/8MiB vs ReadWholeFile/8MiB
//   ReadRomHeader/10000 vs BareHeaderRead/10000
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/posix_file_access.h"
#include "rom/rom_header.h"
#include "rom/stripping.h"
#include "support/rom_builder.h"

namespace {

namespace fs = std::filesystem;
// 8u << 20 is 8,388,608 bytes. It sets the size of the image and also the byte count credited per
// iteration, so the reported rates stay right if it changes; the "8MiB" in the benchmark names is
// plain text and must be edited by hand.
constexpr std::size_t kImageBytes = 8u << 20;
constexpr int kHeaderFiles = 10000;

// The fixed seed gives the same 64 leading bytes on every run, so timings are comparable between
// runs. The remaining 8,388,544 bytes stay 0xFF.
std::vector<std::uint8_t> FrontLoadedImage() {
  std::vector<std::uint8_t> img(kImageBytes, 0xFF);
  std::mt19937 rng(1);
  for (std::size_t i = 0; i < 64; ++i) img[i] = static_cast<std::uint8_t>(rng());
  return img;
}

// On-disk fixtures shared by the file benchmarks. The process id in the folder name keeps
// simultaneous runs apart, and the destructor removes the whole folder.
struct Files {
  Files() {
    dir = fs::temp_directory_path() / ("veltor-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "headers");
    veltor::testing::WriteBytes(dir / "image.gb", FrontLoadedImage());
    veltor::testing::RomSpec spec;
    spec.size = 32768;
    // Built once and written 10,000 times, so each header file has the same contents and differs
    // only in its path.
    const auto rom = veltor::testing::BuildRom(spec);
    for (int i = 0; i < kHeaderFiles; ++i) {
      const fs::path p = dir / "headers" / ("rom" + std::to_string(i) + ".gb");
      veltor::testing::WriteBytes(p, rom);
      headerPaths.push_back(p);
    }
  }
  ~Files() { fs::remove_all(dir); }
  fs::path dir;
  std::vector<fs::path> headerPaths;
};

// The static is built on the first call and destroyed at normal exit. Callers fetch it before
// their timed loop, so writing the fixtures is never measured.
Files& TheFiles() {
  static Files files;
  return files;
}

void StrippedUnits8MiB(benchmark::State& state) {
  const auto img = FrontLoadedImage();
  for (auto _ : state) benchmark::DoNotOptimize(veltor::rom::StrippedUnits(img));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(StrippedUnits8MiB)->Name("StrippedUnits/8MiB");

// The baseline: the file into a fresh buffer, once, the usual way.
void ReadWholeFile(benchmark::State& state) {
  const std::string path = (TheFiles().dir / "image.gb").string();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Allocated inside the loop on purpose: each iteration pays for a fresh buffer, including the
    // zero fill the vector does before fread overwrites it.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(ReadWholeFile)->Name("ReadWholeFile/8MiB");

void StrippedSize8MiB(benchmark::State& state) {
  const fs::path path = TheFiles().dir / "image.gb";
  for (auto _ : state) benchmark::DoNotOptimize(veltor::rom::StrippedSize(path));
  // Credits the full image size per call, however much of the file is read, so the rate compares
  // directly with ReadWholeFile/8MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(StrippedSize8MiB)->Name("StrippedSize/8MiB");

// The baseline: open, read 336 bytes, close.
void BareHeaderRead(benchmark::State& state) {
  const auto& paths = TheFiles().headerPaths;
  // One stack buffer serves all the files, so the loop times only the system calls.
  std::uint8_t buffer[336];
  for (auto _ : state) {
    for (const auto& p : paths) {
      const int fd = open(p.c_str(), O_RDONLY);
      benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
      close(fd);
    }
  }
  // One iteration is a pass over all the files, so items per second means files per second, while
  // the printed time is for 10,000 files.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHeaderFiles);
}
BENCHMARK(BareHeaderRead)->Name("BareHeaderRead/10000")->Unit(benchmark::kMillisecond);

void ReadRomHeader10000(benchmark::State& state) {
  const auto& paths = TheFiles().headerPaths;
  // Made once outside the loop, so its construction is not timed.
  const veltor::platform::PosixFileAccess files;  // what the front ends hand in
  for (auto _ : state) {
    for (const auto& p : paths) benchmark::DoNotOptimize(veltor::rom::ReadRomHeader(p, files));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHeaderFiles);
}
BENCHMARK(ReadRomHeader10000)->Name("ReadRomHeader/10000")->Unit(benchmark::kMillisecond);

// The standard-library fallback, for comparison.
void ReadRomHeaderStd10000(benchmark::State& state) {
  const auto& paths = TheFiles().headerPaths;
  for (auto _ : state) {
    for (const auto& p : paths) benchmark::DoNotOptimize(veltor::rom::ReadRomHeader(p));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHeaderFiles);
}
BENCHMARK(ReadRomHeaderStd10000)->Name("ReadRomHeaderStd/10000")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
