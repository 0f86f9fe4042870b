// Patches at their largest:
//
//   ReadPatchOnce        the IPS file into memory with one open/read/close: the floor
//   ApplyIpsFile         a 1 MiB patch of 100,000 records onto an 8 MiB image
//   ScanIpsFile          the same file in scan mode (reading and walking the records only)
//   ScatteredWritesOnly  100,000 stores at random places of the image, nothing else
//   ReadFileBytes        the core's whole-file read
//   ApplyGameGenie64     64 codes onto an 8 MiB image
//   ApplyIpsToCopy8M     the core's ApplyIpsToCopy (what `ips apply IMAGE PATCH OUT` calls) with
//                        that patch onto an 8 MiB image file, in turn with what `cat IMAGE > OUT`
//                        does (a plain read and write) in this process; `ratio` is the one over
//                        the other. The command itself, as a whole process against the real cat,
//                        is bench_processes' ips-apply.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "bench_fixtures.h"
#include "bench_inputs.h"
#include "patches/game_genie.h"
#include "patches/ips.h"

namespace {

namespace fs = std::filesystem;
using namespace veltor;
constexpr std::size_t kImageSize = 8 * 1024 * 1024;

const fs::path& PatchFile() {
  static const fs::path file = [] {
    const fs::path f = bench::RunFolder() / "100k.ips";
    const std::string patch = bench::BigIpsPatch(kImageSize);
    base::WriteFileAtomically(f, patch);
    return f;
  }();
  return file;
}

// Into fresh memory each time, as any reader of the file has to.
void ReadPatchOnce(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(fs::file_size(PatchFile()));
  for (auto _ : state) {
    std::unique_ptr<char[]> buffer(new char[size]);
    const int fd = open(PatchFile().c_str(), O_RDONLY);
    benchmark::DoNotOptimize(read(fd, buffer.get(), size));
    close(fd);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(ReadPatchOnce)->Unit(benchmark::kMillisecond);

void ApplyIpsFile(benchmark::State& state) {
  std::vector<std::uint8_t> image(kImageSize, 0x00);
  for (auto _ : state) {
    const patches::IpsResult r =
        patches::ApplyIpsFile(image, PatchFile(), image.size(), false, nullptr);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(ApplyIpsFile)->Unit(benchmark::kMillisecond);

void ScanIpsFile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        patches::ApplyIpsFile({}, PatchFile(), patches::kIpsScanSize, true, nullptr));
  }
}
BENCHMARK(ScanIpsFile)->Unit(benchmark::kMillisecond);

// The stores alone: the patch's 100,000 scattered writes without any parsing, for comparison.
void ScatteredWritesOnly(benchmark::State& state) {
  std::vector<std::uint8_t> image(kImageSize, 0x00);
  std::mt19937 random(1);
  std::vector<std::uint32_t> offsets(100000);
  for (auto& o : offsets) o = random() % (kImageSize - 16);
  const char data[16] = "abcdefghijklmno";
  for (auto _ : state) {
    for (std::uint32_t o : offsets) std::memcpy(image.data() + o, data, 1 + o % 10);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(ScatteredWritesOnly)->Unit(benchmark::kMillisecond);

void ReadFileBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::ReadFileBytes(PatchFile(), 1u << 30));
}
BENCHMARK(ReadFileBytes)->Unit(benchmark::kMillisecond);

void ApplyGameGenie64(benchmark::State& state) {
  std::vector<std::uint8_t> image(kImageSize, 0x22);
  std::vector<std::string> codes;
  const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < 64; ++i) {
    std::string code = "01C-A4D-6E2";
    code[2] = hex[i % 16];
    code[6] = hex[8 + i % 8];
    if (i % 2) code.resize(7);
    codes.push_back(code);
  }
  for (auto _ : state) {
    for (const auto& c : codes) patches::ApplyGameGenieCode(image, c, image.size());
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(ApplyGameGenie64)->Unit(benchmark::kMicrosecond);

const fs::path& ImageFile() {
  static const fs::path file = [] {
    const fs::path f = bench::RunFolder() / "8m.gb";
    std::string image(kImageSize, '\0');
    std::mt19937 random(2);
    for (auto& c : image) c = static_cast<char>(random());
    base::WriteFileAtomically(f, image);
    return f;
  }();
  return file;
}

void CatImageToOut(const fs::path& out, char* buffer) {
  const int in = open(ImageFile().c_str(), O_RDONLY);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (ssize_t got; (got = read(in, buffer, 1 << 20)) > 0;) {
    if (write(fd, buffer, static_cast<std::size_t>(got)) != got) std::abort();
  }
  close(fd);
  close(in);
}

void ApplyIpsToCopy8M(benchmark::State& state) {
  const fs::path out = bench::RunFolder() / "ips-out.gb";
  const fs::path copy = bench::RunFolder() / "cat.gb";
  std::unique_ptr<char[]> buffer(new char[1 << 20]);
  ImageFile();
  PatchFile();
  bench::TimeAgainst(
      state,
      [&] {
        benchmark::DoNotOptimize(patches::ApplyIpsToCopy(ImageFile(), PatchFile(), out, nullptr));
      },
      [&] { CatImageToOut(copy, buffer.get()); });
}
BENCHMARK(ApplyIpsToCopy8M)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
