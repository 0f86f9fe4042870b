// The desktop program over the catalogue at its largest: the 65,535 images of bench_catalogue
// in 64 search folders, with their cache.dat.
//
//   StartToUsable/Console  `veltor-cli scan --use-cache` of the 64 folders, process start to exit
//   StartToUsable/Desktop  a process that starts as veltor does (settings, window, shown, the
//                          deferred load) and exits once the catalogue grid has painted its
//                          rows; its peak memory is the counter peak_MiB
//   HeadingSort/Core       the core's sort of the 65,535 rows by Title (direction alternating)
//   HeadingSort/Desktop    a heading click on the Title column of the real grid, until the grid
//                          has repainted
//   Scroll/Desktop         one page down the grid and its repaint; rows_asked counts the rows
//                          whose data() the paint asked for
//   ListDrop/Core          the core adding 1,000 dropped image files to an empty MultiROM list
//   ListDrop/Desktop       the same files dropped on the list page, until the grid has repainted
//   RowsDrag/Core          the core adding 1,000 catalogue rows to an empty list
//   RowsDrag/Desktop       1,000 selected catalogue rows dropped on the list grid, repainted
//   Capacity/Core          RefreshCapacity over a list of 4,096 entries
//   Capacity/Desktop       the window's capacity refresh of that list with the repaint of its
//                          labels, counters and gauge
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/desktop_session.h"
#include "app/main_window/main_window.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_controller.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_page.h"
#include "catalogue/scanner.h"
#include "multirom/capacity.h"
#include "patches/patch_store.h"
#include "platform/posix_file_access.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace veltor;
constexpr int kFolders = 64;

std::string g_self;

fs::path Images() { return fs::temp_directory_path() / "veltor-bench-catalogue"; }

std::vector<std::string> Folders() {
  std::vector<std::string> folders;
  for (int f = 0; f < kFolders; ++f)
    folders.push_back((Images() / ("folder" + std::to_string(f))).string());
  return folders;
}

int Run(const std::vector<std::string>& argv, rusage* usage = nullptr) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage own{};
  wait4(pid, &status, 0, usage != nullptr ? usage : &own);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path HomePath() { return fs::temp_directory_path() / "veltor-bench-desktop-home"; }

// The program folder, made afresh once per run of the benchmarks (the children take it as it
// is): the 64 folders as search folders, their cache.dat, no association.
const fs::path& Home() {
  static const fs::path home = [] {
    if (!fs::exists(Images() / "complete")) {
      std::fprintf(stderr, "run bench_catalogue first: it makes the images in %s\n",
                   Images().c_str());
      std::exit(1);
    }
    const fs::path h = HomePath();
    fs::remove_all(h);
    fs::create_directories(h);
    std::ofstream ini(h / "settings.ini", std::ios::binary);
    ini << "[Software\\VELTOR]\r\n\"registerVXL\"=dword:00000000\r\n\"Autostrip\"=dword:"
           "00000000\r\n"
        << "\"width\"=dword:00000320\r\n\"height\"=dword:00000226\r\n\r\n";
    ini << "[Software\\VELTOR\\SearchDirs]\r\n\"NrSearchDirs\"=dword:00000040\r\n";
    for (int f = 0; f < kFolders; ++f) {
      ini << "\"SearchDir" << f + 1 << "\"=\"" << Folders()[f] << "\"\r\n";
    }
    ini << "\r\n";
    ini.close();
    std::vector<std::string> argv = {VELTOR_CLI_PATH, "--home", h.string(), "scan",
                                     "--write-cache"};
    for (const auto& f : Folders()) argv.push_back(f);
    if (Run(argv) != 0 || !fs::exists(h / "cache.dat")) std::abort();
    return h;
  }();
  return home;
}

// The bench has no hardware: the virtual linker, asked for as --linker virtual does.
app::DesktopOptions VirtualLinker() {
  app::DesktopOptions options;
  options.linker.backend = "virtual";
  return options;
}

// The window as veltor builds it, over the bench's program folder.
struct Desktop {
  explicit Desktop(bool child = false)
      : desktop(VirtualLinker(), child ? HomePath() : Home(), std::string(), 1280, 1024),
        window(desktop.Session(), desktop.Log(), desktop.Linker(), &desktop.Errors()) {
    window.FormCreate(false);
    window.show();
    while (!desktop.Session().state.flags.loadComplete) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    window.CatalogueView()->viewport()->repaint();
  }
  app::DesktopSession desktop;
  app::MainWindow window;
};

// The child of StartToUsable/Desktop: from its start to the catalogue painted, then out.
int StartupChild() {
  Desktop d(true);
  std::fflush(nullptr);
  _exit(d.desktop.Session().state.catalogue.Count() == 65535 ? 0 : 3);
}

void StartToUsableConsole(benchmark::State& state) {
  std::vector<std::string> argv = {VELTOR_CLI_PATH, "--home", Home().string(), "scan",
                                   "--use-cache"};
  for (const auto& f : Folders()) argv.push_back(f);
  rusage usage{};
  for (auto _ : state) {
    if (Run(argv, &usage) != 0) state.SkipWithError("scan failed");
  }
  state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(StartToUsableConsole)
    ->Name("StartToUsable/Console")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void StartToUsableDesktop(benchmark::State& state) {
  Home();
  rusage usage{};
  for (auto _ : state) {
    if (Run({g_self, "--startup-child"}, &usage) != 0) state.SkipWithError("start failed");
  }
  state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(StartToUsableDesktop)
    ->Name("StartToUsable/Desktop")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

Desktop& Shared() {
  static Desktop d;
  return d;
}

void HeadingSortCore(benchmark::State& state) {
  // The same rows made the same way (the start-up's scan with the cache), with no window.
  Shared();
  catalogue::CatalogueState core;
  for (const auto& f : Folders()) core.folders.Append(f);
  core.cache.ReadCacheFile(HomePath() / "cache.dat");
  base::SystemClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  platform::PosixFileAccess files;
  auto session = core.Session(log, files);
  catalogue::ScanSearchFolders(session, true);
  bool descending = false;
  for (auto _ : state) {
    descending = !descending;
    core.catalogue.SortCatalogue(0, descending, core.columnOrder);
  }
  state.counters["rows"] = core.catalogue.Count();
}
BENCHMARK(HeadingSortCore)->Name("HeadingSort/Core")->Unit(benchmark::kMillisecond);

void HeadingSortDesktop(benchmark::State& state) {
  app::MainWindow& w = Shared().window;
  for (auto _ : state) {
    emit w.CatalogueView()->HeadingClicked(0);  // what the click on the Title heading sends
    w.CatalogueView()->viewport()->repaint();
  }
}
BENCHMARK(HeadingSortDesktop)->Name("HeadingSort/Desktop")->Unit(benchmark::kMillisecond);

// Counts the rows whose data a paint asks for.
class AskedRows final : public QIdentityProxyModel {
 public:
  QVariant data(const QModelIndex& index, int role) const override {
    rows.insert(index.row());
    return QIdentityProxyModel::data(index, role);
  }
  mutable std::set<int> rows;
};

void ScrollDesktop(benchmark::State& state) {
  app::MainWindow& w = Shared().window;
  app::CatalogueGrid* grid = w.CatalogueView();
  AskedRows proxy;
  QAbstractItemModel* own = grid->model();
  proxy.setSourceModel(own);
  grid->setModel(&proxy);
  grid->viewport()->repaint();
  QScrollBar* bar = grid->verticalScrollBar();
  std::size_t asked = 0;
  long pages = 0;
  for (auto _ : state) {
    proxy.rows.clear();
    bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
    grid->viewport()->repaint();
    asked += proxy.rows.size();
    ++pages;
  }
  state.counters["rows_asked"] = double(asked) / double(std::max(1L, pages));
  state.counters["rows_shown"] = grid->viewport()->height() / 18.0;
  grid->setModel(own);
}
BENCHMARK(ScrollDesktop)->Name("Scroll/Desktop")->Unit(benchmark::kMicrosecond);

// 1,000 image files of the first search folder.
const std::vector<fs::path>& DroppedFiles() {
  static const std::vector<fs::path> files = [] {
    std::vector<fs::path> f;
    for (const auto& e : fs::directory_iterator(Folders()[0])) {
      if (e.is_regular_file()) f.push_back(e.path());
    }
    std::sort(f.begin(), f.end());
    f.resize(std::min<std::size_t>(f.size(), 1000));
    return f;
  }();
  return files;
}

// Each iteration starts from an empty list; emptying it is not measured.
void EmptyList(benchmark::State& state, multirom::MultiRomList& list, app::MainWindow* w) {
  state.PauseTiming();
  patches::PatchStore none;
  if (w != nullptr) {
    w->MultiRom().ClearMultiRomList();
  } else {
    list.ClearList(Shared().desktop.Session().state.catalogue, none);
  }
  // The grids take in the emptied list and the unmarked catalogue now, not in the timed part.
  QCoreApplication::processEvents();
  Shared().window.CatalogueView()->viewport()->repaint();
  state.ResumeTiming();
}

void ListDropCore(benchmark::State& state) {
  auto& session = Shared().desktop.Session();
  multirom::MultiRomList list;
  base::EventPump pump;
  for (auto _ : state) {
    EmptyList(state, list, nullptr);
    list.AddDropped(DroppedFiles(), &session.state.catalogue, session.state.titles, session.Files(),
                    pump);
  }
  state.counters["entries"] = list.Count();
}
BENCHMARK(ListDropCore)->Name("ListDrop/Core")->Unit(benchmark::kMillisecond);

void ListDropDesktop(benchmark::State& state) {
  app::MainWindow& w = Shared().window;
  for (auto _ : state) {
    EmptyList(state, w.Session().list, &w);
    w.MultiRom().DropFilesOnList(DroppedFiles());
    w.ListGrid()->viewport()->repaint();
  }
  state.counters["entries"] = w.Session().list.Count();
}
BENCHMARK(ListDropDesktop)->Name("ListDrop/Desktop")->Unit(benchmark::kMillisecond);

std::vector<int> DraggedRows() {
  std::vector<int> rows(1000);
  for (int i = 0; i < 1000; ++i) rows[static_cast<std::size_t>(i)] = i * 60;
  return rows;
}

void RowsDragCore(benchmark::State& state) {
  auto& session = Shared().desktop.Session();
  multirom::MultiRomList list;
  for (auto _ : state) {
    EmptyList(state, list, nullptr);
    for (int row : DraggedRows()) list.AddFromCatalogue(session.state.catalogue, row, true);
  }
  state.counters["entries"] = list.Count();
}
BENCHMARK(RowsDragCore)->Name("RowsDrag/Core")->Unit(benchmark::kMillisecond);

void RowsDragDesktop(benchmark::State& state) {
  app::MainWindow& w = Shared().window;
  for (auto _ : state) {
    EmptyList(state, w.Session().list, &w);
    w.MultiRom().DropCatalogueRows(DraggedRows(), app::ListDropPoint{});
    w.ListGrid()->viewport()->repaint();
  }
  state.counters["entries"] = w.Session().list.Count();
}
BENCHMARK(RowsDragDesktop)->Name("RowsDrag/Desktop")->Unit(benchmark::kMillisecond);

// 4,096 entries of mixed sizes and saves, some shared.
std::vector<multirom::MultiRomEntry> FullList() {
  std::vector<multirom::MultiRomEntry> entries(4096);
  static const char* kSram[] = {"0", "2", "16", "64", "256"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& e = entries[i];
    e.Cell(catalogue::Column::kCrc) = std::to_string(i);
    e.sizeBytes = std::to_string(32768 * (1 + i % 4));
    e.sramKbit = kSram[i % 5];
    e.Cell(catalogue::Column::kShare) = i % 7 == 0 ? "Yes" : "No";
  }
  return entries;
}

void CapacityCore(benchmark::State& state) {
  const auto entries = FullList();
  int gauge = 0;
  for (auto _ : state) {
    gauge += multirom::RefreshCapacity(entries, 64, 64).gauge;
    benchmark::DoNotOptimize(gauge);
  }
}
BENCHMARK(CapacityCore)->Name("Capacity/Core")->Unit(benchmark::kMicrosecond);

void CapacityDesktop(benchmark::State& state) {
  app::MainWindow& w = Shared().window;
  w.Session().list.Assign(FullList());
  app::MultiRomPage* page = w.ListPage();
  app::CompactBar* bar = w.CompactListBar();
  for (auto _ : state) {
    w.MultiRom().RefreshCapacity();
    // What the refresh changes, drawn: the page's texts and counter, the bar with its gauge.
    page->RomUsageLabel()->repaint();
    page->RamUsageLabel()->repaint();
    bar->repaint();
  }
  state.counters["entries"] = w.Session().list.Count();
  w.MultiRom().ClearMultiRomList();
}
BENCHMARK(CapacityDesktop)->Name("Capacity/Desktop")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "--startup-child") return StartupChild();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  _exit(0);  // the shared window is not closed: nothing of the bench's program folder is written
}
