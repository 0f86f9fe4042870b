// The desktop program over the catalogue at its largest: 65,535 images in 64 search folders
// (the ones bench_catalogue uses, made here when missing), with their cache.dat in a program
// folder of this run's own.
//
//   StartToUsable        the real veltor started on an X display of its own (Xvfb) with a
//                        private session bus, timed from its start until an accessibility
//                        client (AT-SPI, as a screen reader) sees the catalogue grid report its
//                        65,535 rows and reads the first row's Title cell; in turn with
//                        `veltor-cli scan --use-cache` of the same folders as a whole process.
//                        Counters: ratio (median of the pairs, with ratio_min and ratio_max),
//                        console_ms, and peak_MiB, the window's peak memory by then. In the same
//                        rotation, the yardstick: a bare Qt program with a table of 65,535 rows
//                        (bench/qt_table.cpp), started and read the same way: table_ms, and
//                        table_plus_scan, the median of (table + console) / console, what a
//                        window would come to that paid for nothing but a bare table beside the
//                        console's whole run (whose own start, about 3 ms, is counted twice)
//   HeadingSort/Core       the core's sort of the 65,535 rows by Title (direction alternating)
//   HeadingSort/Desktop    a heading click on the Title column of the real grid, until the grid
//                          has repainted
//   Scroll/Desktop         one page down the grid and its repaint; rows_asked counts the rows
//                          whose data() the paint asked for
//   Search/Desktop         one key typed into the catalogue's search field ("game 1" typed a
//                          letter at a time, then taken back), until the grid has repainted;
//                          rows_shown is the mean number of rows the filter let through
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

#include <atspi/atspi.h>
#include <signal.h>

#include <QApplication>
#include <QEventLoop>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/catalogue/catalogue_search.h"
#include "app/common/dialogs.h"
#include "app/desktop_session.h"
#include "app/main_window/main_window.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_controller.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_page.h"
#include "bench_fixtures.h"
#include "catalogue/scanner.h"
#include "multirom/capacity.h"
#include "patches/patch_store.h"
#include "platform/posix_file_access.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace veltor;
constexpr int kFolders = 64;

const fs::path& Images() {
  static const fs::path images = bench::SharedImages("veltor-bench-catalogue", kFolders, 65535);
  return images;
}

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

fs::path HomePath() { return bench::RunFolder() / "desktop-home"; }

// The program folder, made afresh once per run of the benchmarks (the children take it as it
// is): the 64 folders as search folders, their cache.dat, no association.
const fs::path& Home() {
  static const fs::path home = [] {
    Images();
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
  Desktop()
      : desktop(VirtualLinker(), Home(), std::string(), 1280, 1024),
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

// An X server and a session bus of the bench's own, for the real program and the accessibility
// client: nothing of the user's display or desktop session is touched, and the figures do not
// depend on them.
class DisplayAndBus {
 public:
  DisplayAndBus() {
    // The bus's own runtime folder: the accessibility bus it starts puts its socket there (else
    // in ~/.cache/at-spi, the same path as the user's own desktop session, whose socket the
    // bench's would replace and then remove).
    const fs::path runtime = bench::RunFolder() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    // -noreset: as a desktop's display, which other clients keep, the server does not start
    // over (its keyboard maps compiled afresh by xkbcomp) each time the program it timed ends;
    // that would fall into the next start.
    xvfb_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  fds[1]);
    close(fds[1]);
    display_ = ":" + ReadLine(fds[0]);
    close(fds[0]);
    if (pipe(fds) != 0) std::abort();
    bus_ = Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork",
                  "--print-address=" + std::to_string(fds[1])},
                 fds[1]);
    close(fds[1]);
    busAddress_ = ReadLine(fds[0]);
    close(fds[0]);
    if (display_ == ":" || busAddress_.empty()) {
      std::fprintf(stderr, "StartToUsable needs Xvfb and dbus-daemon (scripts/install-deps)\n");
      std::exit(1);
    }
    // This process's own accessibility client talks over the same bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
  }
  ~DisplayAndBus() {
    for (pid_t p : {bus_, xvfb_}) {
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
  }
  DisplayAndBus(const DisplayAndBus&) = delete;
  DisplayAndBus& operator=(const DisplayAndBus&) = delete;

  // The environment of a program shown on this display, its accessibility on.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
          v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) {
        continue;
      }
      env.push_back(v);
    }
    env.push_back("DISPLAY=" + display_);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    return env;
  }

 private:
  static pid_t Spawn(const std::vector<std::string>& argv, int keepFd) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      (void)keepFd;
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    return pid;
  }
  static std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  pid_t xvfb_ = -1;
  pid_t bus_ = -1;
  std::string display_;
  std::string busAddress_;
};

// Made by the first start-up run and ended by main before it leaves (with _exit, which runs no
// destructors): the X server and the buses do not outlive the bench.
std::unique_ptr<DisplayAndBus>& DisplayHolder() {
  static std::unique_ptr<DisplayAndBus> holder;
  return holder;
}
DisplayAndBus& SharedDisplay() {
  if (!DisplayHolder()) DisplayHolder() = std::make_unique<DisplayAndBus>();
  return *DisplayHolder();
}

// What a screen reader sees of one program: its application on the accessibility bus, the
// catalogue grid's row count, the first row's Title cell.
class A11yClient {
 public:
  A11yClient() { atspi_init(); }

  // Whether the program with this process id shows a table of `rows` rows whose first row has
  // a readable first cell, which is then `title`.
  bool TableReady(pid_t pid, int rows, std::string& title) {
    if (app_ == nullptr) app_ = FindApplication(pid);
    if (app_ == nullptr) return false;
    // First, as a screen reader's review cursor does, what lies under a point of the shown
    // window where the catalogue grid is (a few calls); else a walk over the shown widgets,
    // a few hundred calls into a program that answers only when it pumps, so at most one
    // every 10 ms.
    if (tables_.empty()) FindTableAtPoint();
    const auto now = std::chrono::steady_clock::now();
    if (tables_.empty() && now - lastWalk_ >= std::chrono::milliseconds(10)) {
      lastWalk_ = now;
      FindTables(app_, 0);
    }
    for (AtspiAccessible* t : tables_) {
      GError* error = nullptr;
      AtspiTable* table = atspi_accessible_get_table_iface(t);
      if (table == nullptr) continue;
      const int n = atspi_table_get_n_rows(table, &error);
      if (error != nullptr || n != rows) {
        g_clear_error(&error);
        g_object_unref(table);
        continue;
      }
      AtspiAccessible* cell = atspi_table_get_accessible_at(table, 0, 0, &error);
      g_object_unref(table);
      if (cell == nullptr) {
        g_clear_error(&error);
        continue;
      }
      gchar* name = atspi_accessible_get_name(cell, &error);
      g_object_unref(cell);
      g_clear_error(&error);
      title = name != nullptr ? name : "";
      g_free(name);
      if (!title.empty()) return true;
    }
    return false;
  }

  void Forget() {
    for (AtspiAccessible* t : tables_) g_object_unref(t);
    tables_.clear();
    if (app_ != nullptr) g_object_unref(app_);
    app_ = nullptr;
    lastWalk_ = {};
  }

 private:
  static AtspiAccessible* FindApplication(pid_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    GError* error = nullptr;
    AtspiAccessible* found = nullptr;
    const int n = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < n && found == nullptr; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
      g_clear_error(&error);
      if (app == nullptr) continue;
      if (static_cast<pid_t>(atspi_accessible_get_process_id(app, &error)) == pid) {
        found = app;
      } else {
        g_object_unref(app);
      }
      g_clear_error(&error);
    }
    g_object_unref(desktop);
    return found;
  }

  static bool Showing(AtspiAccessible* a) {
    AtspiStateSet* states = atspi_accessible_get_state_set(a);
    const bool showing = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states != nullptr) g_object_unref(states);
    return showing;
  }

  // The table under the point 2/5 across and 1/3 down each shown window (the catalogue grid in
  // the main window's upper pages), found from whatever lies there and its parents.
  void FindTableAtPoint() {
    GError* error = nullptr;
    const int n = atspi_accessible_get_child_count(app_, &error);
    g_clear_error(&error);
    for (int i = 0; i < n && tables_.empty(); ++i) {
      AtspiAccessible* window = atspi_accessible_get_child_at_index(app_, i, &error);
      g_clear_error(&error);
      if (window == nullptr) continue;
      AtspiComponent* component =
          Showing(window) ? atspi_accessible_get_component_iface(window) : nullptr;
      AtspiRect* box = component != nullptr
                           ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, &error)
                           : nullptr;
      g_clear_error(&error);
      AtspiAccessible* at = box != nullptr ? atspi_component_get_accessible_at_point(
                                                 component, box->width * 2 / 5, box->height / 3,
                                                 ATSPI_COORD_TYPE_WINDOW, &error)
                                           : nullptr;
      g_clear_error(&error);
      for (int up = 0; at != nullptr && up < 4; ++up) {
        const AtspiRole role = atspi_accessible_get_role(at, &error);
        g_clear_error(&error);
        if (role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_TREE_TABLE) {
          tables_.push_back(at);
          at = nullptr;
          break;
        }
        AtspiAccessible* parent = atspi_accessible_get_parent(at, &error);
        g_clear_error(&error);
        g_object_unref(at);
        at = parent;
      }
      if (at != nullptr) g_object_unref(at);
      if (box != nullptr) g_free(box);
      if (component != nullptr) g_object_unref(component);
      g_object_unref(window);
    }
  }

  // The tables under `a`, not looking into them (a grid's children are its cells).
  void FindTables(AtspiAccessible* a, int depth) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(a, &error);
    if (error != nullptr) {
      g_clear_error(&error);
      return;
    }
    if (role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_TREE_TABLE) {
      tables_.push_back(static_cast<AtspiAccessible*>(g_object_ref(a)));
      return;
    }
    if (depth > 40) return;
    // What is not on screen is passed over, as a screen reader passes it over: the hidden
    // windows and the pages behind the shown ones.
    if (depth > 0 && !Showing(a)) return;
    const int n = atspi_accessible_get_child_count(a, &error);
    if (error != nullptr) {
      g_clear_error(&error);
      return;
    }
    for (int i = 0; i < n; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, &error);
      g_clear_error(&error);
      if (child == nullptr) continue;
      FindTables(child, depth + 1);
      g_object_unref(child);
    }
  }

  AtspiAccessible* app_ = nullptr;
  std::vector<AtspiAccessible*> tables_;
  std::chrono::steady_clock::time_point lastWalk_{};
};

double PeakMiBOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

void StartToUsable(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Home();
  DisplayAndBus& display = SharedDisplay();
  A11yClient client;
  const std::vector<std::string> env = display.Environment();
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::vector<std::string> desktop = {VELTOR_APP_PATH, "--home", Home().string(), "--linker",
                                            "virtual"};
  std::vector<std::string> console = {VELTOR_CLI_PATH, "--home", Home().string(), "scan",
                                      "--use-cache"};
  for (const auto& f : Folders()) console.push_back(f);

  const std::vector<std::string> table = {VELTOR_QT_TABLE_PATH};
  const auto startWindow = [&](const std::vector<std::string>& program, double& peak,
                               std::string& title) {
    std::vector<char*> args;
    for (const auto& a : program) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    bool ready = false;
    while (!ready && Clock::now() - start < std::chrono::seconds(60)) {
      ready = client.TableReady(pid, 65535, title);
      if (!ready) usleep(2000);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peak = std::max(peak, PeakMiBOf(pid));
    // Ended without its close (nothing of the program folder is written), then waited for.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    client.Forget();
    return ready ? seconds : -1.0;
  };
  const auto runConsole = [&] {
    const auto start = Clock::now();
    if (Run(console) != 0) return -1.0;
    return std::chrono::duration<double>(Clock::now() - start).count();
  };

  double peak = 0, tablePeak = 0;
  std::string title, tableTitle;
  std::vector<double> ratios, consoles, tables, tablePlusScan;
  int turn = 0;
  for (auto _ : state) {
    // The three in turn, each first in every third round, so none always runs on the warmer
    // (or the busier) machine.
    double d = -1, c = -1, t = -1;
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          d = startWindow(desktop, peak, title);
          break;
        case 1:
          c = runConsole();
          break;
        default:
          t = startWindow(table, tablePeak, tableTitle);
          break;
      }
    }
    ++turn;
    if (d < 0 || c < 0 || t < 0) {
      state.SkipWithError(d < 0   ? "the grid never showed its rows"
                          : c < 0 ? "the scan failed"
                                  : "the bare table never showed its rows");
      break;
    }
    state.SetIterationTime(d);
    ratios.push_back(d / c);
    consoles.push_back(c);
    tables.push_back(t);
    tablePlusScan.push_back((t + c) / c);
  }
  if (ratios.empty()) return;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["console_ms"] = median(consoles) * 1e3;
  state.counters["table_ms"] = median(tables) * 1e3;
  state.counters["table_plus_scan"] = median(tablePlusScan);
  state.counters["peak_MiB"] = peak;
  state.SetLabel("first title: " + title);
}
BENCHMARK(StartToUsable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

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

void SearchDesktop(benchmark::State& state) {
  app::MainWindow& w = Shared().window;
  QLineEdit* field = w.findChild<app::CatalogueSearch*>()->Field();
  const QString word = QStringLiteral("game 1");
  int typed = 0;
  bool growing = true;
  double shown = 0;
  long keys = 0;
  for (auto _ : state) {
    if (growing) {
      field->insert(word.mid(typed++, 1));
    } else {
      field->backspace();
      --typed;
    }
    if (typed == word.size()) growing = false;
    if (typed == 0) growing = true;
    w.CatalogueView()->viewport()->repaint();
    shown += w.CatalogueView()->model()->rowCount();
    ++keys;
  }
  field->clear();
  state.counters["rows_shown"] = shown / double(std::max(1L, keys));
}
BENCHMARK(SearchDesktop)->Name("Search/Desktop")->Unit(benchmark::kMillisecond);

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

// The question before the list is emptied, answered as a user who means it.
class SayYes final : public app::Dialogs {
 public:
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
};

// Each iteration starts from an empty list; emptying it is not measured.
void EmptyList(benchmark::State& state, multirom::MultiRomList& list, app::MainWindow* w) {
  state.PauseTiming();
  patches::PatchStore none;
  if (w != nullptr) {
    SayYes yes;
    app::SetDialogs(&yes);
    w->MultiRom().ClearMultiRomList();
    app::SetDialogs(nullptr);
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
  SayYes yes;
  app::SetDialogs(&yes);
  w.MultiRom().ClearMultiRomList();
  app::SetDialogs(nullptr);
}
BENCHMARK(CapacityDesktop)->Name("Capacity/Desktop")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  DisplayHolder().reset();
  // The shared window is not closed: nothing of the bench's program folder is written. The
  // folder goes with this run, as the static objects that would remove it are skipped.
  std::error_code ec;
  fs::remove_all(bench::RunFolder(), ec);
  _exit(0);
}
