/*
 * Checks how settings travel between a store and a SettingsState. ReadAllSettings takes what is
 * stored, replaces missing or unusable values with defaults worked out from the environment, and
 * writes missing ones back; WriteAllSettings puts a whole state into the store. Most tests use a
 * memory store, whose write log shows what was written and in which order. The last ones use the
 * INI store on real files, to check the text, the rewriting of the file and a folder that refuses
 * writing. Many tests read first just to get a complete state, then change a few fields.
 */
#include "base/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "support/drop_root.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

// The default size of 1024 by 768 is the one the expected window and dialog positions in the first
// test are worked out from.
SettingsEnvironment Env(int w = 1024, int h = 768) {
  SettingsEnvironment env;
  env.screenWidth = w;
  env.screenHeight = h;
  env.desktopDir = "/home/ada/Desktop";
  env.tempDir = "/tmp";
  return env;
}

TEST(ReadAllSettings, FirstStartStoresEveryDefaultInOrder) {
  MemorySettingsStore store;
  store.foreignFilePath = "/mnt/roms";
  const SettingsState s = ReadAllSettings(store, Env());
  const std::vector<std::string> expected = {
      "height",        "width",         "top",
      "left",          "maximized",     "LastEEPROM_type",
      "AdvancedMenu",  "ScanMethod",    "UserPort",
      "ScanInterval",  "HighLight",     "OptionsTop",
      "OptionsLeft",   "ColedTop",      "ColedLeft",
      "MenuForeColor", "MenuBackColor", "Autostrip",
      "StripOnAdd",    "ShareWarning",  "HorzBars",
      "registerVXL",   "backup",        "emulator",
      "EmuQuotes",     "EmuDefPath",    "EmuDosName",
      "TempDir",       "NT_support",    "DumpTop",
      "DumpLeft",      "DumpPath",      "ROMDumper_HeaderTitleAsDefault",
      "PatchID",       "SplitHeight",   "DefaultSearchDir",
      "portaddr",      "SRAM_Dir",      "ROMList_Dir",
      "Log_dir",       "MultiROM_dir",  "IPS_dir",
      "SramBackup",    "Language",      "VirtualParavox",
      "DatFiles",      "SortColumn",    "SortDescending"};
  EXPECT_EQ(store.Names(""), expected);  // no RowOrder_ values
  // With no folders stored, only the count is written and no numbered entries.
  EXPECT_EQ(store.Names(kSearchDirsKey), std::vector<std::string>{"NrSearchDirs"});
  // The key is created even though no width is stored in it.
  EXPECT_TRUE(store.HasKey(kColumnWidthsKey));
  EXPECT_TRUE(store.Names(kColumnWidthsKey).empty());

  // The fields are height, width, top, left and maximised. The window is centred: (768 - 550) / 2
  // = 109 and (1024 - 800) / 2 = 112.
  EXPECT_EQ(s.window, (WindowGeometry{550, 800, 109, 112, false}));
  EXPECT_EQ(s.record.scanMethod, 1);
  EXPECT_EQ(s.record.userPort, "$3bc");
  // Half the screen height less 138, which is 246. The positions below start from the main window
  // instead: dumpTop is its top plus half its height less 197, so 109 + 275 - 197 = 187.
  EXPECT_EQ(s.record.optionsTop, 384 - 138);
  EXPECT_EQ(s.record.coledLeft, 112 + 15);
  EXPECT_EQ(s.record.dumpTop, 109 + 275 - 197);
  EXPECT_EQ(s.record.dumpLeft, 112 + 400 - 176);
  EXPECT_EQ(s.record.tempDir, "/tmp");
  EXPECT_EQ(s.record.dumpPath, "/home/ada/Desktop");
  EXPECT_EQ(s.patchId, -2147483647);
  EXPECT_EQ(s.lastEepromType, 64);
  EXPECT_EQ(s.defaultSearchDir, "/mnt/roms");  // the other tool's folder
  EXPECT_EQ(s.splitHeight, 320);
  // Reading again finds everything and writes nothing.
  store.ClearWriteLog();
  EXPECT_EQ(ReadAllSettings(store, Env()), s);
  EXPECT_TRUE(store.WriteLog().empty());
}

TEST(ReadAllSettings, GeometryDefaultsFollowTheScreen) {
  // A large screen centres the window: (1080 - 550) / 2 = 265 and (1920 - 800) / 2 = 560. At 800
  // by 600 it sits at 0, 0, where centring would give a top of 25. At 640 by 480 it takes the full
  // width and the height less 50.
  struct Case {
    int w, h;
    WindowGeometry g;
  } cases[] = {{800, 600, {550, 800, 0, 0, false}},  // 600 is neither under nor over 600
               {640, 480, {430, 640, 0, 0, false}},
               {1920, 1080, {550, 800, 265, 560, false}}};
  for (const auto& c : cases) {
    MemorySettingsStore store;
    EXPECT_EQ(ReadAllSettings(store, Env(c.w, c.h)).window, c.g) << c.w << "x" << c.h;
  }
  MemorySettingsStore nt;
  SettingsEnvironment env = Env();
  env.os = OsFamily::kWindowsNt;
  EXPECT_EQ(ReadAllSettings(nt, env).record.scanMethod, 5);
}

TEST(ReadAllSettings, StoredValuesAndTheirOddCases) {
  MemorySettingsStore store;
  store.Write("", "height", 600);
  // 0x104 is 260, and its low 8 bits are 4.
  store.Write("", "ScanMethod", 0x104);  // kept in 8 bits
  store.Write("", "HighLight", 7);       // any number but 0 is yes
  store.Write("", "UserPort", 3);        // wrong type: the default comes back and is stored
  // The count says three but only two entries follow; the missing one is read as an empty string
  // and not dropped.
  store.Write(kSearchDirsKey, "NrSearchDirs", 3);
  store.Write(kSearchDirsKey, "SearchDir1", std::string("/a"));
  store.Write(kSearchDirsKey, "SearchDir2", std::string("/b"));
  const char* rowOrder[] = {"RowOrder_title", "RowOrder_fname", "RowOrder_CRC",  "RowOrder_CC",
                            "RowOrder_CGB",   "RowOrder_SGB",   "RowOrder_MBit", "RowOrder_SRAM"};
  const int positions[] = {1, 0, 2, 3, 4, 5, 6, 7};
  // Eight of the nine columns get a position, with the first two swapped. As long as the ninth is
  // missing, the swap must not show.
  for (int k = 0; k < 8; ++k) store.Write("", rowOrder[k], positions[k]);
  store.Write(kColumnWidthsKey, "SortGrid1_4", 77);
  SettingsEnvironment env = Env();
  // The default width is 10 plus the column number, so a 13 in column 3 is seen to come from here
  // and the 77 in column 4 from the store.
  env.defaultColumnWidth = [](std::size_t g, const std::array<std::uint8_t, 9>&) {
    return static_cast<std::int32_t>(10 + g);
  };
  SettingsState s = ReadAllSettings(store, env);
  EXPECT_EQ(s.window.height, 600);
  EXPECT_EQ(s.record.scanMethod, 4);
  EXPECT_TRUE(s.record.highLight);
  EXPECT_EQ(s.record.userPort, "$3bc");
  EXPECT_EQ(s.searchDirs, (std::vector<std::string>{"/a", "/b", ""}));  // a third, empty entry
  EXPECT_EQ(s.columnOrder, (std::array<std::uint8_t, 9>{0, 1, 2, 3, 4, 5, 6, 7, 8}));  // 8 of 9
  EXPECT_EQ(s.sortGridWidths[4], 77);
  EXPECT_EQ(s.sortGridWidths[3], 13);
  EXPECT_EQ(s.stringGrid1Widths[4], 14);

  // Position 8 for the last column completes the set 0 to 8, so the swapped order now counts.
  store.Write("", "RowOrder_Share", 8);
  EXPECT_EQ(ReadAllSettings(store, env).columnOrder,
            (std::array<std::uint8_t, 9>{1, 0, 2, 3, 4, 5, 6, 7, 8}));
  // Position 1 is now used twice and 8 not at all, which brings back the plain order.
  store.Write("", "RowOrder_Share", 1);  // not a permutation: ignored as a whole
  EXPECT_EQ(ReadAllSettings(store, env).columnOrder[0], 0);
}

// An interval the poll cannot live with (0 polls without pause) is read as the default.
TEST(ReadAllSettings, AStoredIntervalOutsideItsRangeReadsAsTheDefault) {
  // Both ends, 100 and 60000, are allowed. The last case has 500 in its low 16 bits, so it would
  // pass if the value were cut down before the range is checked.
  for (const auto& [stored, used] :
       std::vector<std::pair<std::int32_t, int>>{{0, 1500},
                                                 {99, 1500},
                                                 {100, 100},
                                                 {60000, 60000},
                                                 {60001, 1500},
                                                 {65535, 1500},
                                                 {-1, 1500},
                                                 {0x10000 + 500, 1500}}) {
    MemorySettingsStore store;
    store.Write("", "ScanInterval", stored);
    EXPECT_EQ(ReadAllSettings(store, Env()).record.scanInterval, used) << stored;
  }
}

TEST(ReadAllSettings, TheLanguageIsJapaneseOrEnglish) {
  // The match is exact: "EN" is not "en", and whatever is neither of the two is read as "ja".
  for (const auto& [stored, used] : std::vector<std::pair<std::string, std::string>>{
           {"en", "en"}, {"ja", "ja"}, {"de", "ja"}, {"EN", "ja"}}) {
    MemorySettingsStore store;
    store.Write("", "Language", stored);
    EXPECT_EQ(ReadAllSettings(store, Env()).language, used) << stored;
  }
  MemorySettingsStore store;
  SettingsState s = ReadAllSettings(store, Env());
  s.language = "en";
  WriteAllSettings(store, s);
  EXPECT_EQ(ReadAllSettings(store, Env()).language, "en");
}

TEST(ReadAllSettings, DatFilesOneALine) {
  MemorySettingsStore store;
  SettingsState s = ReadAllSettings(store, Env());
  EXPECT_TRUE(s.datFiles.empty());
  // The newline separates entries in the stored text, so one inside a path becomes a space;
  // otherwise that path would come back as two. The empty entry is left out, and three entries
  // come back as two.
  s.datFiles = {"/dats/Nintendo - Game Boy.dat", "", "/dats/gbc\nodd.xml"};
  WriteAllSettings(store, s);
  const auto stored = store.Read("", "DatFiles");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(std::get<std::string>(*stored), "/dats/Nintendo - Game Boy.dat\n/dats/gbc odd.xml");
  EXPECT_EQ(ReadAllSettings(store, Env()).datFiles,
            (std::vector<std::string>{"/dats/Nintendo - Game Boy.dat", "/dats/gbc odd.xml"}));
}

TEST(WriteAllSettings, OrderAndTheMaximisedWindow) {
  MemorySettingsStore store;
  SettingsState s = ReadAllSettings(store, Env());
  // The window is maximised, so these four numbers must not reach the store.
  s.window = {500, 700, 10, 20, true};
  s.searchDirs = {"/x", "/y"};
  s.columnOrder = {8, 7, 6, 5, 4, 3, 2, 1, 0};
  // The first read has logged its own writes of defaults; without this the indexes below would
  // point at those.
  store.ClearWriteLog();
  ASSERT_TRUE(WriteAllSettings(store, s));
  const auto& log = store.WriteLog();
  ASSERT_GE(log.size(), 5u);
  // An entry is the key, a backslash and the name. The main key is the empty string, so its
  // entries begin with the backslash.
  EXPECT_EQ(log[0], "\\SplitHeight");
  EXPECT_EQ(log[1], "\\DefaultSearchDir");
  EXPECT_EQ(log[2], "\\maximized");
  EXPECT_EQ(log[3], "\\LastEEPROM_type");  // geometry left as it was
  EXPECT_EQ(log[4], "\\AdvancedMenu");
  EXPECT_EQ(log[log.size() - 1], "ColumnWidths\\StringGrid2_1");
  const SettingsState back = ReadAllSettings(store, Env());
  EXPECT_TRUE(back.window.maximized);
  // This height was stored by the first read, as a default; the 500 set above was never written.
  EXPECT_EQ(back.window.height, 550);  // the last non-maximised geometry
  EXPECT_EQ(back.searchDirs, s.searchDirs);
  EXPECT_EQ(back.columnOrder, s.columnOrder);
}

// The catalogue's sort (its column by meaning, its direction) goes with the window's layout: it
// comes back as stored, a value that names no column reads as none, and a run without a window
// leaves what is stored alone.
TEST(WriteAllSettings, TheSortIsKeptWithTheLayout) {
  MemorySettingsStore store;
  SettingsState s = ReadAllSettings(store, Env());
  EXPECT_EQ(s.sortColumn, -1);
  EXPECT_FALSE(s.sortDescending);
  s.sortColumn = 7;
  s.sortDescending = true;
  ASSERT_TRUE(WriteAllSettings(store, s));
  SettingsState back = ReadAllSettings(store, Env());
  EXPECT_EQ(back.sortColumn, 7);
  EXPECT_TRUE(back.sortDescending);
  // With this off, the sort set below is not written, and the 7 from the earlier write is still
  // there.
  back.layoutFromWindow = false;
  back.sortColumn = 2;
  back.sortDescending = false;
  ASSERT_TRUE(WriteAllSettings(store, back));
  EXPECT_EQ(ReadAllSettings(store, Env()).sortColumn, 7);
  // -2 lies just below the -1 that stands for no column, so a negative number other than -1 is
  // covered too.
  for (const std::int32_t stored : {9, -2, 1000}) {
    store.Write("", "SortColumn", stored);
    EXPECT_EQ(ReadAllSettings(store, Env()).sortColumn, -1) << stored;
  }
}

TEST(IniSettingsStore, RoundTripAndTheOtherToolsFolder) {
  testing::TempDir dir;
  // The other tool's folder is taken from FilePath in the General section of its own file.
  WriteTextLines(dir / "Omnitrek.conf", {"[General]", "FilePath=/mnt/gb roms"});
  {
    IniSettingsStore store(dir / "settings.ini", dir / "Omnitrek.conf");
    SettingsState s = ReadAllSettings(store, Env());
    EXPECT_EQ(s.defaultSearchDir, "/mnt/gb roms");
    // Quotes and backslashes have a meaning in the quoted strings of the file, so they must be
    // escaped on writing and restored on reading.
    s.searchDirs = {"/roms/\"quoted\"\\x", "/roms/two"};
    // The byte E9 alone is not valid UTF-8; it has to come back unchanged and not be converted.
    s.record.emulator = std::string("/opt/emu\xe9", 9);
    ASSERT_TRUE(WriteAllSettings(store, s));
  }
  const std::string text = ReadFileBytes(dir / "settings.ini", veltor::testing::kReadAll);
  // Numbers are stored as eight hexadecimal digits, and lines end in CR LF.
  EXPECT_NE(text.find("[Software\\VELTOR\\SearchDirs]\r\n\"NrSearchDirs\"=dword:00000002"),
            std::string::npos);
  IniSettingsStore again(dir / "settings.ini", dir / "missing.conf");
  const SettingsState s = ReadAllSettings(again, Env());
  EXPECT_EQ(s.searchDirs, (std::vector<std::string>{"/roms/\"quoted\"\\x", "/roms/two"}));
  EXPECT_EQ(s.record.emulator, std::string("/opt/emu\xe9", 9));
  EXPECT_EQ(s.patchId, -2147483647);
  // Everything was found in the file, so the read had no default to store, even with the other
  // tool's file missing.
  EXPECT_TRUE(again.WriteLog().empty());
}

TEST(IniSettingsStore, WhatTheFileAlreadySaysIsNotWrittenAgain) {
  testing::TempDir dir;
  {
    IniSettingsStore store(dir / "settings.ini", dir / "none");
    SettingsState s = ReadAllSettings(store, Env());
    s.searchDirs = {"/roms"};
    ASSERT_TRUE(WriteAllSettings(store, s));
  }
  // An atomic write puts a new file in place of the old one, so a changed inode number shows that
  // the file was written. A failed stat gives 0, which is ruled out for the first value before it
  // is compared.
  const auto inode = [&] {
    struct stat st {};
    return ::stat((dir / "settings.ini").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto first = inode();
  ASSERT_NE(first, 0u);
  IniSettingsStore store(dir / "settings.ini", dir / "none");
  SettingsState s = ReadAllSettings(store, Env());
  ASSERT_TRUE(WriteAllSettings(store, s));
  EXPECT_EQ(inode(), first);  // the same text: the file was left as it was
  // 2500 is 9c4 in hexadecimal, the value looked for in the text below.
  s.record.scanInterval = 2500;
  ASSERT_TRUE(WriteAllSettings(store, s));
  EXPECT_NE(inode(), first);  // a change is written, atomically as ever
  EXPECT_NE(ReadFileBytes(dir / "settings.ini", veltor::testing::kReadAll)
                .find("\"ScanInterval\"=dword:000009c4"),
            std::string::npos);
  // Over a missing file, a fresh store writes it.
  std::filesystem::remove(dir / "settings.ini");
  IniSettingsStore fresh(dir / "settings.ini", dir / "none");
  // The inner read runs first and fills the empty store with defaults, which the write then brings
  // to disk.
  ASSERT_TRUE(WriteAllSettings(fresh, ReadAllSettings(fresh, Env())));
  EXPECT_TRUE(std::filesystem::exists(dir / "settings.ini"));
}

TEST(IniSettingsStore, AStoreThatCannotBeWrittenKeepsTheDefaults) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  // The folder can be entered and listed, but no file can be created in it.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  // Declared after the folder and so destroyed before it: the lowered rights end before the
  // temporary folder is cleaned up.
  testing::DropRoot asUser;
  ASSERT_TRUE(asUser.Effective());
  IniSettingsStore store(dir / "locked" / "settings.ini", dir / "none");
  const SettingsState s = ReadAllSettings(store, Env());
  // The read still gives a usable state although its defaults cannot be saved.
  EXPECT_EQ(s.record.scanInterval, 1500);
  // The failure is reported through the return value, so a caller has to look at it to learn that
  // nothing was kept.
  EXPECT_FALSE(WriteAllSettings(store, s));
}

}  // namespace
}  // namespace veltor::base
