/*
 * Runs folder scans over real files and checks the rows, log lines, progress steps and flags they
 * leave. ScanFixture wires one CatalogueState to a simulated clock, a recording log and a file
 * access that counts opened files. That count is how the tests tell a row taken from the cache
 * from one read out of a header. A scan uses the cache only when asked to, and only after the
 * catalogue has been merged into it. The last tests cover the file name pattern and the editing of
 * the folder list.
 */
#include "catalogue/scanner.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "base/text_file.h"
#include "platform/posix_file_access.h"
#include "support/drop_root.h"
#include "support/recording_sink.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::catalogue {
namespace {

using veltor::testing::RomSpec;
using veltor::testing::TempDir;
using veltor::testing::WriteRom;

// Counts the files the scan opens.
class CountingFiles : public base::FileAccess {
 public:
  // Counts every call, then lets the platform's file access do the real read.
  base::FileHead ReadHead(const std::filesystem::path& path, std::span<std::uint8_t> into,
                          std::uint64_t readFromSize) const override {
    ++opened;
    return real.ReadHead(path, into, readFromSize);
  }
  // The folder listing of the platform, or the standard library's.
  std::vector<std::string> RegularFileNames(const std::string& folder) const override {
    return posixListing ? real.RegularFileNames(folder) : FileAccess::RegularFileNames(folder);
  }
  platform::PosixFileAccess real;
  bool posixListing = false;
  mutable int opened = 0;
};

using Lines = testing::RecordingSink;

// Sets up everything a scan needs. Tests call Session() for a view on the shared state, so a later
// scan through the same session sees the rows, cache and flags of the earlier one.
struct ScanFixture : ::testing::Test {
  ScanFixture() : log(clock, pump, &lines) {}
  CatalogueSession Session() { return state.Session(log, files, &progress); }
  RomSpec Spec(std::string title, std::uint8_t type = 0, std::uint8_t ram = 0) {
    RomSpec s;
    s.title = std::move(title);
    s.cartType = type;
    s.ramSizeCode = ram;
    return s;
  }

  TempDir dir;
  base::SimulatedClock clock;
  base::EventPump pump;
  Lines lines;
  // Has to stay below clock, pump and lines: members are initialised in the order of their
  // declaration, and the log is built from these three.
  base::ActivityLog log;
  CatalogueState state;
  // Short names for parts of the state; as references they must be declared after it.
  RomCatalogue& cat = state.catalogue;
  SearchFolders& folders = state.folders;
  RomCache& cache = state.cache;
  base::SessionFlags& flags = state.flags;
  CountingFiles files;
  // Keeps each reported step, so that a test can check the whole course of the progress and not
  // just its end.
  struct Progress : base::ProgressObserver {
    struct Step {
      std::int64_t done, total;
    };
    void OnProgress(std::int64_t done, std::int64_t total, std::string_view) override {
      steps.push_back({done, total});
    }
    std::vector<Step> steps;
    bool empty() const { return steps.empty(); }
    const Step& back() const { return steps.back(); }
    auto begin() const { return steps.begin(); }
    auto end() const { return steps.end(); }
  } progress;
};

// Runs the same scan with both folder listings, which must agree on what counts as a regular file.
struct OddFolderScan : ScanFixture, ::testing::WithParamInterface<bool> {};

TEST_P(OddFolderScan, ReadsEveryRegularFileAndSkipsTheRest) {
  files.posixListing = GetParam();
  const auto roms = dir / "roms";
  std::filesystem::create_directory(roms);
  WriteRom(roms / "game.gb", Spec("ZEBRA", 0x06, 0x00));
  // The name does not match "*.gb*", yet the image is read: the content decides, not the name.
  WriteRom(roms / "game.bin", Spec("apple", 0x13, 0x03));
  // A complete image, but it must not show up among the three rows expected below.
  WriteRom(roms / ".hidden.gb", Spec("HIDDEN"));
  RomSpec small = Spec("SMALL");
  // Half of the 32 KiB an image needs at least, so the file is left out with a warning.
  small.size = 16384;
  WriteRom(roms / "small.gb", small);
  RomSpec bad = Spec("BAD");
  bad.validLogo = false;
  WriteRom(roms / "bad.gb", bad);
  ASSERT_EQ(mkfifo((roms / "pipe.gb").c_str(), 0600), 0);
  std::filesystem::create_symlink(roms / "nowhere.gb", roms / "broken.gb");
  std::filesystem::create_symlink("game.gb", roms / "linked.gb");  // followed
  std::filesystem::create_directory(roms / "sub.gb");
  // A good image one level down; it stays out of the rows because the scan does not enter
  // subfolders.
  WriteRom(roms / "sub.gb" / "deeper.gb", Spec("DEEPER"));
  // Binding a Unix socket to a path creates an entry in the folder that is named like an image but
  // is no regular file.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (roms / "sock.gb").string();
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  folders.Append(roms.string());
  // A folder that does not exist must not stop the scan; it is logged with 0 ROMs.
  folders.Append((dir / "missing").string());
  auto s = Session();
  ScanSearchFolders(s, false);
  close(sock);

  // The three are game.bin, game.gb and linked.gb, the last one being game.gb again through its
  // link.
  ASSERT_EQ(cat.Count(), 3);
  EXPECT_EQ(cat.Entry(0).Cell(Column::kTitle), "apple           ");  // sorted by title, any case
  EXPECT_EQ(cat.Entry(0).Cell(Column::kSram), "256 kBit");
  EXPECT_EQ(cat.Entry(0).Cell(Column::kShare), "No");
  // Both rows have the same title, so their order is left open; the paths are collected and sorted
  // before they are compared.
  std::vector<std::string> zebras;
  for (int i : {1, 2}) {
    // The RAM code of this image is 0. The size comes from the cartridge type, as the MBC2 chip
    // has 512 x 4 bits built in.
    EXPECT_EQ(cat.Entry(i).Cell(Column::kSram), "2 kBit");  // MBC2 with battery
    EXPECT_EQ(cat.Entry(i).Cell(Column::kMBit), "0.25");
    zebras.emplace_back(cat.Entry(i).Cell(Column::kFile));
  }
  std::sort(zebras.begin(), zebras.end());
  EXPECT_EQ(zebras,
            (std::vector<std::string>{(roms / "game.gb").string(), (roms / "linked.gb").string()}));
  // The counting pass saw one "*.gb*" image besides the skipped ones; the total grows with it.
  ASSERT_FALSE(progress.empty());
  EXPECT_GE(progress.back().done, 3);
  EXPECT_EQ(progress.back().done, progress.back().total);  // drawn to its end
  for (const auto& p : progress) EXPECT_LE(p.done, p.total);
  // The files named like images that are none are named with the reason (in listing order).
  std::vector<std::string> warnings;
  // Moves the warnings out of the recorded lines. They follow the listing order, which may differ
  // between folders and listings, so they are sorted and compared apart from the lines whose order
  // is fixed.
  std::erase_if(lines.texts, [&](const std::string& line) {
    if (line.rfind("WARNING: ", 0) != 0) return false;
    warnings.push_back(line);
    return true;
  });
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{"WARNING: " + (roms / "bad.gb").string() +
                                                    " left out: its header holds no Game Boy logo.",
                                                "WARNING: " + (roms / "small.gb").string() +
                                                    " left out: it is shorter than 32 KiB."}));
  EXPECT_EQ(lines.texts, (std::vector<std::string>{
                             "", "Scanning Search-directories ...",
                             "Scanned \"" + roms.string() + "\". 3 ROMs found.",
                             "Scanned \"" + (dir / "missing").string() + "\". 0 ROMs found.",
                             "Scanning complete ... 3 ROMs found.", ""}));
  EXPECT_FALSE(flags.scanInProgress);
}
INSTANTIATE_TEST_SUITE_P(BothListings, OddFolderScan, ::testing::Bool(), [](const auto& param) {
  return param.param ? "PosixListing" : "StandardListing";
});

TEST_F(ScanFixture, NoFoldersLogsNothing) {
  auto s = Session();
  ScanSearchFolders(s, false);
  EXPECT_EQ(cat.Count(), 0);
  EXPECT_EQ(cat.GridRowCount(), 2);
  EXPECT_TRUE(lines.texts.empty());
}

// The folders are all listed before the first file is looked at (the progress bar needs their
// total); the window is pumped after each folder's listing, not only between files.
TEST_F(ScanFixture, TheWindowIsPumpedWhileTheFoldersAreListed) {
  for (const char* sub : {"a", "b", "c"}) {
    std::filesystem::create_directories(dir / sub);
    WriteRom(dir / sub / "game.gb", Spec("G"));
    folders.Append((dir / sub).string());
  }
  std::size_t beforeFirstFile = 0;
  // Pumps are counted only until the first progress step arrives, that is, while the folders are
  // still being listed.
  base::CallbackEventPump counting([&] {
    if (progress.empty()) ++beforeFirstFile;
  });
  // The session gets its pump through the log, so the counting pump needs a log of its own.
  base::ActivityLog pumpedLog(clock, counting, &lines);
  auto s = state.Session(pumpedLog, files, &progress);
  ScanSearchFolders(s, false);
  EXPECT_EQ(cat.Count(), 3);
  EXPECT_GE(beforeFirstFile, 3u);
}

TEST_F(ScanFixture, KnownFilesComeFromTheCacheWithoutBeingOpened) {
  for (int i = 0; i < 5; ++i) WriteRom(dir / ('r' + std::to_string(i) + ".gb"), Spec("R"));
  folders.Append(dir.Path().string());
  auto s = Session();
  ScanSearchFolders(s, false);
  EXPECT_EQ(files.opened, 5);
  // This title is in no file. Finding it after the second scan proves that the row came from the
  // cache.
  cat.UpdateEntry(0, [](CatalogueRow& r) { r.SetCell(Column::kTitle, "REMEMBERED"); });
  cache.MergeCatalogueIntoCache(cat, pump);
  WriteRom(dir / "new.gb", Spec("NEW"));
  // Reset so that the count below covers the second scan alone.
  files.opened = 0;
  ScanSearchFolders(s, true);
  EXPECT_EQ(files.opened, 1);  // only the new file
  EXPECT_EQ(cat.Count(), 6);
  EXPECT_NE(cat.FindFile((dir / "new.gb").string()), -1);
  bool remembered = false;
  for (const auto& row : cat.Entries()) remembered |= row.Cell(Column::kTitle) == "REMEMBERED";
  EXPECT_TRUE(remembered);
}

TEST_F(ScanFixture, RescanKeepsShareMarksReloadsTitlesAndBypassesTheCache) {
  WriteRom(dir / "a.gb", Spec("A", 0x03, 0x02));
  WriteRom(dir / "b.gb", Spec("B", 0x03, 0x02));
  folders.Append(dir.Path().string());
  auto s = Session();
  ScanSearchFolders(s, false);
  // Row 0 is A and row 1 is B, because the scan sorted them by title. The mark is set on the row
  // only; the file knows nothing of it.
  cat.UpdateEntry(0, [](CatalogueRow& r) { r.SetCell(Column::kShare, "Yes"); });
  cache.MergeCatalogueIntoCache(cat, pump);
  const std::string crc(cat.Entry(1).Cell(Column::kCrc)), cc(cat.Entry(1).Cell(Column::kCc));
  const auto home = dir / "home";  // a folder of its own: the scan lists only files
  std::filesystem::create_directory(home);
  // One title record: the new name, then the checksums of B's row that tie it to that image, then
  // a closing "-".
  base::WriteTextLines(home / "VELTOR.INI", {"Bee Game", "CRC: 0x" + crc + "/0x" + cc, "-"});
  files.opened = 0;
  std::vector<bool> idle;
  RescanSearchFolders(s, home, {(dir / "B.GB").string()}, true,
                      [&](bool on) { idle.push_back(on); });
  // Both files are in the cache by now, so two opened files show that the rescan did not use it.
  EXPECT_EQ(files.opened, 2);  // every header again
  EXPECT_EQ(cat.Entry(0).Cell(Column::kShare), "Yes");
  EXPECT_EQ(cat.Entry(1).Cell(Column::kShare), "No");
  EXPECT_EQ(cat.Entry(1).Cell(Column::kTitle), "Bee Game");
  EXPECT_EQ(cat.Entry(1).Data(RowData::kInMultiRom), "1");  // marked, ignoring case
  // The callback is told false when the rescan begins its work and true once at the end.
  EXPECT_EQ(idle, (std::vector<bool>{false, true}));
  EXPECT_TRUE(flags.loadComplete);
}

TEST(MatchesRomPattern, StarDotGbStar) {
  EXPECT_TRUE(MatchesRomPattern("game.gb"));
  EXPECT_TRUE(MatchesRomPattern("GAME.GBC"));
  // The pattern needs ".gb" with its dot, but lets anything follow it.
  EXPECT_TRUE(MatchesRomPattern("game.gb.bak"));
  EXPECT_FALSE(MatchesRomPattern("game.bin"));
  EXPECT_FALSE(MatchesRomPattern("gamegb"));
}

TEST(SearchFolders, AddRemoveDropClear) {
  base::SimulatedClock clock;
  base::EventPump pump;
  Lines lines;
  base::ActivityLog log(clock, pump, &lines);
  base::SessionFlags flags;
  SearchFolders f;
  std::string defaultDir;
  EXPECT_TRUE(f.Add("/roms/GB", defaultDir, flags, log));
  EXPECT_FALSE(f.Add("/ROMS/gb", defaultDir, flags, log));  // listed once, ignoring case
  // The refused folder still becomes the default folder, in the spelling last given.
  EXPECT_EQ(defaultDir, "/ROMS/gb");
  EXPECT_TRUE(flags.searchFoldersChanged);
  TempDir dir;
  WriteRom(dir / "file.gb", {});
  // Cleared so that the check below sees only what Drop sets.
  flags = {};
  f.Drop({dir.Path().string(), dir.Path().string(), (dir / "file.gb").string()}, flags);
  // One folder from before plus the same folder dropped twice; the image file adds nothing.
  EXPECT_EQ(f.Count(), 3);  // dropped folders are not checked for duplicates; files are ignored
  EXPECT_TRUE(flags.searchFoldersChanged);
  // The indices refer to the list as it is before the call. The log shows index 2 removed ahead of
  // index 0, an order in which no removal shifts an index still to come.
  f.RemoveSelected({0, 2}, flags, log);
  EXPECT_EQ(f.Folders(), std::vector<std::string>{dir.Path().string()});
  EXPECT_EQ(lines.texts,
            (std::vector<std::string>{"SearchDir \"/roms/GB\" added.",
                                      "SearchDir \"" + dir.Path().string() + "\" removed.",
                                      "SearchDir \"/roms/GB\" removed."}));
  flags = {};
  // Clear empties the list silently: it sets no flag, and the log keeps its three lines.
  f.Clear();
  EXPECT_TRUE(f.Empty());
  EXPECT_FALSE(flags.searchFoldersChanged);
  EXPECT_EQ(lines.texts.size(), 3u);
}

}  // namespace
}  // namespace veltor::catalogue
