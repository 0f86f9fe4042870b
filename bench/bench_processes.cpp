// Whole processes, as a user runs them from a shell: each job is the real veltor-cli started
// from scratch (loader, libraries and start-up included), timed against a baseline program
// doing the plain version of the same work, both started by this driver in the same run, one
// after the other, pair by pair (A B, then B A, so neither side always runs on the warmer
// machine). Each line gives the median of the pairs' wall-time ratios with the smallest and the
// largest, and the job's peak memory, read from the kernel's high-water mark of the program's own
// address space (not of this driver).
//
//   version       veltor-cli --version              vs a C++ program printing one line
//   header        veltor-cli header FILE            vs the same
//   titledb       veltor-cli titledb lookup, 50,000-entry VELTOR.INI  vs grep -c CRC: FILE
//   ips-apply     veltor-cli ips apply, 100,000 records onto 8 MiB     vs cat IMAGE > OUT
//   scan          veltor-cli scan of 8,192 images in 8 folders (warm)  vs a minimal reader
//   build         veltor-cli build of an 8 MiB MultiROM of 11 games    vs cat of its parts
//
// Every fixture is made before anything is timed, in a folder of this run's own under $TMPDIR
// (removed at the end), so two runs on one machine never share half-made files.
//
// usage: bench_processes [--pairs N] [--only JOB]... [--keep]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "support/rom_builder.h"

namespace {

namespace fs = std::filesystem;
using veltor::bench::BigIpsPatch;
using veltor::bench::BigTitleDatabase;
using veltor::bench::LastCrc;

// How one side of a pair is started: its argument vector and where its output goes (stdout to a
// file for `cat ... > OUT`, else both streams to /dev/null).
struct Command {
  std::vector<std::string> argv;
  std::string stdoutFile;
};

struct Job {
  std::string name;
  std::string what;
  Command program;
  Command baseline;
  double maxRatio;
  double maxPeakMiB;  // 0: no memory target
};

fs::path g_root;  // this run's folder, removed on the way out

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_processes: %s\n", why.c_str());
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
  std::exit(1);
}

void Redirect(const Command& c) {
  const int null = open("/dev/null", O_RDWR);
  const int out =
      c.stdoutFile.empty() ? null : open(c.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (null < 0 || out < 0) _exit(126);
  dup2(null, 0);
  dup2(out, 1);
  dup2(null, 2);
}

std::vector<char*> Argv(const Command& c) {
  std::vector<char*> argv;
  for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

struct Timing {
  double wall = 0;
  double cpu = 0;
};

Timing RunTimed(const Command& c) {
  std::vector<char*> argv = Argv(c);
  // posix_spawn, not fork: the child never copies this driver's page tables, so neither side
  // pays for the driver.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (c.stdoutFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, c.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) Die("cannot start " + c.argv[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Die("lost " + c.argv[0]);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die(c.argv[0] + " " + (c.argv.size() > 1 ? c.argv[1] : "") + " ended with status " +
        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
  }
  Timing t;
  t.wall = std::chrono::duration<double>(end - start).count();
  t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return t;
}

// The program's own peak resident memory: it is stopped by the kernel on its way out, before its
// memory goes, and its VmHWM read. (A child's ru_maxrss also counts the forked copy of the
// parent that it was before exec, so it cannot read below the driver's own size.)
double PeakMiB(const Command& c) {
  std::vector<char*> argv = Argv(c);
  const pid_t pid = fork();
  if (pid == 0) {
    Redirect(c);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) Die("cannot trace " + c.argv[0]);
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  double peak = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) != pid) Die("lost " + c.argv[0]);
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;
      }
    } else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP) {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  return peak;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- fixtures ----------------------------------------------------------------------------

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) Die("cannot write " + file.string());
}

// A program folder as an installed program seeds it: the menu ROM and the shipped VELTOR.INI.
fs::path MakeHome(const fs::path& dir, const std::string& titleDatabase) {
  fs::create_directories(dir);
  fs::copy_file(VELTOR_MENU_ROM, dir / "brismenu.gbc");
  WriteText(dir / "VELTOR.INI", titleDatabase);
  return dir;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<Job> MakeJobs(const fs::path& root) {
  using veltor::testing::RomSpec;
  using veltor::testing::WriteRom;
  const std::string cli = VELTOR_CLI_PATH;
  const std::string oneLine = VELTOR_ONE_LINE_PATH;
  const std::string shippedTitles = ReadAll(VELTOR_SHIPPED_TITLES);
  const fs::path home = MakeHome(root / "home", shippedTitles);
  std::vector<Job> jobs;

  RomSpec game;
  game.title = "CAVE RUNNER";
  game.size = 131072;
  game.cartType = 0x03;
  game.ramSizeCode = 0x02;
  WriteRom(root / "cave.gb", game);
  jobs.push_back({"version",
                  "veltor-cli --version vs a C++ program printing one line",
                  {{cli, "--version"}, ""},
                  {{oneLine}, ""},
                  2.5,
                  8});
  jobs.push_back({"header",
                  "veltor-cli header FILE vs a C++ program printing one line",
                  {{cli, "--home", home.string(), "header", (root / "cave.gb").string()}, ""},
                  {{oneLine}, ""},
                  2.5,
                  8});

  const std::string titles = BigTitleDatabase();
  const fs::path titleHome = MakeHome(root / "home-titledb", titles);
  jobs.push_back({"titledb",
                  "veltor-cli titledb lookup, 50,000-entry VELTOR.INI vs grep -c CRC:",
                  {{cli, "--home", titleHome.string(), "titledb", "lookup", LastCrc(), "59"}, ""},
                  // The count to a file: with its output on /dev/null GNU grep stops at the
                  // first match, as nobody would see the count.
                  {{"/usr/bin/grep", "-c", "CRC:", (titleHome / "VELTOR.INI").string()},
                   (root / "crc-count.txt").string()},
                  5,
                  2.0 * static_cast<double>(titles.size()) / (1 << 20) + 8});

  constexpr std::size_t kImageSize = 8 << 20;
  RomSpec big;
  big.title = "BIG IMAGE";
  big.size = kImageSize;
  big.contentEnd = kImageSize;
  WriteRom(root / "image8m.gb", big);
  WriteText(root / "records100k.ips", BigIpsPatch(kImageSize));
  jobs.push_back({"ips-apply",
                  "veltor-cli ips apply, 100,000 records onto 8 MiB vs cat IMAGE > OUT",
                  {{cli, "--home", home.string(), "ips", "apply", (root / "image8m.gb").string(),
                    (root / "records100k.ips").string(), (root / "patched.gb").string()},
                   ""},
                  {{"/usr/bin/cat", (root / "image8m.gb").string()}, (root / "copied.gb").string()},
                  2,
                  0});

  // 8,192 images of 32 KiB (sparse: only the header written) in 8 folders.
  std::vector<std::string> scanArgs = {cli, "--home", home.string(), "scan"};
  std::vector<std::string> readerArgs = {VELTOR_MINIMAL_READER_PATH};
  for (int f = 0; f < 8; ++f) {
    const fs::path folder = root / "images" / ("folder" + std::to_string(f));
    fs::create_directories(folder);
    scanArgs.push_back(folder.string());
    readerArgs.push_back(folder.string());
  }
  for (int i = 0; i < 8192; ++i) {
    RomSpec spec;
    spec.title = "GAME " + std::to_string(8192 - i);
    spec.seed = static_cast<std::uint32_t>(i + 1);
    spec.size = 0x150;
    spec.cartType = static_cast<std::uint8_t>(i % 3 == 0 ? 0x03 : 0x01);
    spec.ramSizeCode = static_cast<std::uint8_t>(i % 3 == 0 ? 0x02 : 0x00);
    const fs::path file =
        root / "images" / ("folder" + std::to_string(i % 8)) / ("rom" + std::to_string(i) + ".gb");
    WriteRom(file, spec);
    fs::resize_file(file, 32768);
  }
  jobs.push_back({"scan",
                  "veltor-cli scan of 8,192 images in 8 folders vs a minimal reader",
                  {scanArgs, ""},
                  {readerArgs, ""},
                  1.2,
                  0});

  // 11 games that fill 64 Mbit with the menu's 32 KiB: seven of 1 MiB, three of 256 KiB and
  // one of 224 KiB, two of them with saves.
  std::vector<std::string> buildArgs = {cli,      "--home", home.string(),
                                        "build",  "--out",  (root / "multi.gbc").string(),
                                        "--cart", "64",     "--no-strip"};
  std::vector<std::string> catArgs = {"/usr/bin/cat", (home / "brismenu.gbc").string()};
  for (int i = 0; i < 11; ++i) {
    RomSpec spec;
    spec.title = "GAME " + std::to_string(i);
    spec.size = i < 7 ? (1 << 20) : i < 10 ? (256 << 10) : (224 << 10);
    spec.contentEnd = spec.size;
    spec.seed = static_cast<std::uint32_t>(i + 1);
    spec.cartType = static_cast<std::uint8_t>(i % 5 == 0 ? 0x03 : 0x01);
    spec.ramSizeCode = static_cast<std::uint8_t>(i % 5 == 0 ? 0x02 : 0x00);
    const fs::path file = root / "games" / ("game" + std::to_string(i) + ".gb");
    fs::create_directories(file.parent_path());
    WriteRom(file, spec);
    buildArgs.push_back(file.string());
    catArgs.push_back(file.string());
  }
  jobs.push_back({"build",
                  "veltor-cli build of an 8 MiB MultiROM of 11 games vs cat of its parts",
                  {buildArgs, ""},
                  {catArgs, (root / "catted.gbc").string()},
                  1.5,
                  0});
  return jobs;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 21;
  bool keep = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pairs" && i + 1 < argc) {
      pairs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      only.emplace_back(argv[++i]);
    } else if (a == "--keep") {
      keep = true;
    } else if (a.rfind("--benchmark_", 0) == 0) {
      // scripts/bench hands every bench program the Google Benchmark options: not ours.
    } else {
      std::fprintf(stderr, "usage: bench_processes [--pairs N] [--only JOB]... [--keep]\n");
      return 2;
    }
  }

  std::string pattern = (fs::temp_directory_path() / "veltor-bench-processes-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Die("cannot make a folder under $TMPDIR");
  const fs::path root = pattern;
  g_root = root;
  std::vector<Job> jobs = MakeJobs(root);
  sync();

  bool missed = false;
  std::printf("%-10s %9s %9s %8s %17s %5s %9s  %s\n", "job", "A ms", "B ms", "A/B", "spread",
              "pairs", "peak MiB", "target");
  for (const Job& job : jobs) {
    if (!only.empty() && std::find(only.begin(), only.end(), job.name) == only.end()) continue;
    // Warm-up: the page cache and the loader's caches as a user's second command finds them.
    for (int w = 0; w < 3; ++w) {
      RunTimed(job.program);
      RunTimed(job.baseline);
    }
    std::vector<double> ratios, walls, baseWalls;
    for (int p = 0; p < pairs; ++p) {
      Timing a, b;
      if (p % 2 == 0) {
        a = RunTimed(job.program);
        b = RunTimed(job.baseline);
      } else {
        b = RunTimed(job.baseline);
        a = RunTimed(job.program);
      }
      ratios.push_back(a.wall / b.wall);
      walls.push_back(a.wall);
      baseWalls.push_back(b.wall);
    }
    double peak = 0;
    for (int r = 0; r < 3; ++r) peak = std::max(peak, PeakMiB(job.program));
    const double ratio = Median(ratios);
    const bool met = ratio <= job.maxRatio && (job.maxPeakMiB == 0 || peak <= job.maxPeakMiB);
    missed = missed || !met;
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f..%.2f",
                  *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    char target[64];
    if (job.maxPeakMiB > 0) {
      std::snprintf(target, sizeof target, "<= %.1fx, <= %.1f MiB", job.maxRatio, job.maxPeakMiB);
    } else {
      std::snprintf(target, sizeof target, "<= %.1fx", job.maxRatio);
    }
    std::printf("%-10s %9.2f %9.2f %7.2fx %17s %5d %9.1f  %s %s\n", job.name.c_str(),
                Median(walls) * 1e3, Median(baseWalls) * 1e3, ratio, spread, pairs, peak, target,
                met ? "met" : "MISSED");
    std::printf("           %s\n", job.what.c_str());
    std::fflush(stdout);
  }
  if (!keep) fs::remove_all(root);
  if (missed) std::printf("some targets are missed\n");
  return 0;
}
