// What the benchmark programs share: their folders under $TMPDIR and the alternating pairs.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/rom_builder.h"

namespace veltor::bench {

namespace fs = std::filesystem;

// A folder of this run's own under $TMPDIR, removed when the program ends: what a benchmark
// writes (outputs, small fixtures) never meets another run's.
inline const fs::path& RunFolder() {
  struct Folder {
    Folder() {
      std::string pattern = (fs::temp_directory_path() / "veltor-bench-run-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
    fs::path path;
  };
  static const Folder folder;
  return folder.path;
}

// `files` sparse images of 32 KiB (only the header written) spread over `folders` folders of
// $TMPDIR/`name`, kept for later runs because 65,535 of them take a while to make. They are
// made in a folder of this run's own and renamed into place whole, so a run beside this one
// sees either no folder or a finished one, never one half made.
inline fs::path SharedImages(const std::string& name, int folders, int files) {
  const fs::path r = fs::temp_directory_path() / name;
  if (fs::exists(r / "complete")) return r;
  std::string pattern = (fs::temp_directory_path() / (name + ".making-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path making = pattern;
  for (int i = 0; i < files; ++i) {
    const fs::path folder = making / ("folder" + std::to_string(i % folders));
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
  std::fclose(std::fopen((making / "complete").c_str(), "w"));
  std::error_code ec;
  if (fs::exists(r) && !fs::exists(r / "complete")) fs::remove_all(r, ec);  // an old half
  fs::rename(making, r, ec);
  if (ec) fs::remove_all(making, ec);  // another run was first: its folder is as good
  if (!fs::exists(r / "complete")) std::abort();
  return r;
}

// A job and its baseline timed in turn within each iteration (job first in one, baseline first
// in the next), so the machine's drift falls on both sides alike. The iteration's time is the
// job's; the counters give the baseline's median and the median, smallest and largest of the
// pairs' ratios.
template <typename Job, typename Baseline>
void TimeAgainst(benchmark::State& state, Job job, Baseline baseline) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios, baselines;
  bool jobFirst = true;
  for (auto _ : state) {
    double jobSeconds = 0, baseSeconds = 0;
    for (int side = 0; side < 2; ++side) {
      const bool runJob = (side == 0) == jobFirst;
      const auto start = Clock::now();
      if (runJob) {
        job();
      } else {
        baseline();
      }
      const double s = std::chrono::duration<double>(Clock::now() - start).count();
      (runJob ? jobSeconds : baseSeconds) = s;
    }
    jobFirst = !jobFirst;
    state.SetIterationTime(jobSeconds);
    ratios.push_back(jobSeconds / baseSeconds);
    baselines.push_back(baseSeconds);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["baseline_ms"] = median(baselines) * 1e3;
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_min"] =
      ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] =
      ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

}  // namespace veltor::bench
