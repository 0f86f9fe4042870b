#include "shell/app_session.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "multirom/list_files.h"
#include "platform/posix_file_access.h"
#include "support/linker_fixture.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::shell {
namespace {

// Start to exit over a temporary program folder: every file the session reads, and every file
// it leaves behind.
TEST(AppSession, StartToExit) {
  testing::TempDir home;
  testing::WriteDemoRomSet(home / "roms");
  base::WriteTextLines(home / "VELTOR.INI",
                       {"; titles", "CRC: 0x0000/0x00", "-"});  // harmless entry
  // A list from an earlier run, named on the command line.
  linker::LinkerFixture link;
  base::SimulatedClock& clock = link.clock;
  base::ActivityLog& log = link.log;
  platform::PosixFileAccess files;
  {
    multirom::MultiRomList list;
    catalogue::RomCatalogue cat;
    patches::PatchStore store;
    list.AddFile(home / "roms" / "cave_runner.gb", true, &cat, files);
    multirom::SaveListFile(list, store, home / "games.vxl", log);
  }
  base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
  store.Write(base::kSearchDirsKey, "NrSearchDirs", std::int32_t{1});
  store.Write(base::kSearchDirsKey, "SearchDir1", (home / "roms").string());

  AppEnvironment env;
  env.programDir = home.Path();
  env.arguments = {(home / "games.vxl").string()};
  env.executablePath = "/usr/bin/veltor";
  AppSession session(env, store, log, files, &link.linker);
  int progressShown = 0;
  session.hooks.showProgress = [&] { ++progressShown; };
  ASSERT_TRUE(session.StartUp(false));
  EXPECT_TRUE(std::filesystem::is_directory(home / "backup"));
  session.BeginPolling("Virtual Paravox at $0378.");
  EXPECT_TRUE(session.state.flags.pollAllowed);
  session.RunDeferredLoad();
  EXPECT_TRUE(session.state.flags.loadComplete);
  EXPECT_EQ(progressShown, 1);
  EXPECT_EQ(session.state.catalogue.Count(), 12);  // the demo set less its broken image
  ASSERT_EQ(session.list.Count(), 1);
  const int row = session.state.catalogue.FindFile((home / "roms" / "cave_runner.gb").string());
  ASSERT_GE(row, 0);
  EXPECT_EQ(session.state.catalogue.Entry(row).Data(catalogue::RowData::kInMultiRom), "1");
  EXPECT_EQ(session.list.Entry(0).Cell(catalogue::Column::kShare), "No");  // from the catalogue

  // A patch made during the run, then exit.
  session.patches.NewPatch(session.list.Entry(0).RomKey(), patches::kKindGameGenie);
  clock.AdvanceMillis(5);
  session.SaveSettingsAtClose();
  session.ShutDown(0);
  EXPECT_TRUE(std::filesystem::exists(home / "settings.ini"));
  EXPECT_NE(base::ReadFileBytes(home / "settings.ini", veltor::testing::kReadAll)
                .find((home / "roms").string()),
            std::string::npos);
  EXPECT_EQ(base::ReadTextLines(home / "cache.dat", veltor::testing::kReadAll).size(), 12u * 15);
  EXPECT_EQ(base::ReadTextLines(home / "patch.dat", veltor::testing::kReadAll)[0],
            "VELTOR v1.0 Patch Data");
  EXPECT_FALSE(std::filesystem::exists(home / "log.txt"));  // no debug level given

  // The next start reads the stored settings and the cache; the patch counter moves on.
  base::IniSettingsStore reread(home / "settings.ini", home / "none.conf");
  AppSession next(env, reread, log, files, &link.linker);
  ASSERT_TRUE(next.StartUp(false));
  next.RunDeferredLoad();
  EXPECT_EQ(next.patches.patchIdCounter, -2147483646);
  EXPECT_EQ(next.state.catalogue.Count(), 12);
}

// The list, its order and its switched-on patches outlive a close: the next start without a list
// argument takes them back (marked in the catalogue, unsaved, in no file of the user's); a list
// cleared before the close leaves nothing to take back.
TEST(AppSession, TheListIsKeptAcrossAClose) {
  testing::TempDir home;
  testing::WriteDemoRomSet(home / "roms");
  linker::LinkerFixture link;
  platform::PosixFileAccess files;
  base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
  store.Write(base::kSearchDirsKey, "NrSearchDirs", std::int32_t{1});
  store.Write(base::kSearchDirsKey, "SearchDir1", (home / "roms").string());
  AppEnvironment env;
  env.programDir = home.Path();
  env.executablePath = "/usr/bin/veltor";
  std::string patchKey;
  {
    AppSession session(env, store, link.log, files, &link.linker);
    ASSERT_TRUE(session.StartUp(false));
    session.RunDeferredLoad();
    ASSERT_TRUE(session.list.Empty());
    ASSERT_GE(session.state.catalogue.Count(), 3);
    for (int row : {2, 0}) session.list.AddFromCatalogue(session.state.catalogue, row, false);
    ASSERT_EQ(session.list.Count(), 2);
    patchKey = session.list.Entry(1).RomKey();
    session.patches.activeSet = {{patchKey, "7"}};
    session.KeepListAtExit();
    session.ShutDown(0);
  }
  ASSERT_TRUE(std::filesystem::exists(home / std::string(multirom::kKeptListName)));
  std::string firstFile;
  {
    AppSession session(env, store, link.log, files, &link.linker);
    ASSERT_TRUE(session.StartUp(false));
    session.RunDeferredLoad();
    ASSERT_EQ(session.list.Count(), 2);
    EXPECT_EQ(session.list.Entry(1).RomKey(), patchKey);
    firstFile = session.list.Entry(0).Cell(catalogue::Column::kFile);
    EXPECT_EQ(session.patches.activeSet, (std::vector<patches::PatchPair>{{patchKey, "7"}}));
    const int row = session.state.catalogue.FindFile(firstFile);
    ASSERT_GE(row, 0);
    EXPECT_EQ(session.state.catalogue.Entry(row).Data(catalogue::RowData::kInMultiRom), "1");
    EXPECT_TRUE(session.listDocument.Unsaved(session.list, session.patches));
    session.list.ClearList(session.state.catalogue, session.patches);
    session.KeepListAtExit();
    session.ShutDown(0);
  }
  EXPECT_FALSE(std::filesystem::exists(home / std::string(multirom::kKeptListName)));
  AppSession session(env, store, link.log, files, &link.linker);
  ASSERT_TRUE(session.StartUp(false));
  session.RunDeferredLoad();
  EXPECT_TRUE(session.list.Empty());
  EXPECT_FALSE(session.listDocument.Unsaved(session.list, session.patches));
}

// A window closed before its deferred load never read the kept list: it leaves it alone.
TEST(AppSession, AnEarlyCloseLeavesTheKeptListAlone) {
  testing::TempDir home;
  linker::LinkerFixture link;
  platform::PosixFileAccess files;
  base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
  base::WriteTextLines(home / std::string(multirom::kKeptListName), {"kept"});
  AppEnvironment env;
  env.programDir = home.Path();
  AppSession session(env, store, link.log, files, &link.linker);
  ASSERT_TRUE(session.StartUp(false));
  session.KeepListAtExit();
  EXPECT_TRUE(std::filesystem::exists(home / std::string(multirom::kKeptListName)));
}

// The window's first start writes every default at once (not only at exit); a second instance
// writes nothing; the console, which knows no window, keeps its own rule.
TEST(AppSession, TheWindowsFirstStartStoresTheDefaultsAtOnce) {
  testing::TempDir home;
  linker::LinkerFixture link;
  platform::PosixFileAccess files;
  AppEnvironment env;
  env.programDir = home.Path();
  env.storeDefaultsAtStart = true;
  {
    base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
    AppSession second(env, store, link.log, files, &link.linker);
    EXPECT_FALSE(second.StartUp(true));
    EXPECT_FALSE(std::filesystem::exists(home / "settings.ini"));
  }
  base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
  AppSession first(env, store, link.log, files, &link.linker);
  ASSERT_TRUE(first.StartUp(false));
  ASSERT_TRUE(std::filesystem::exists(home / "settings.ini"));
  const base::IniSettingsStore stored(home / "settings.ini", home / "none.conf");
  for (const char* name : {"height",
                           "width",
                           "top",
                           "left",
                           "maximized",
                           "LastEEPROM_type",
                           "AdvancedMenu",
                           "ScanMethod",
                           "UserPort",
                           "ScanInterval",
                           "OptionsTop",
                           "OptionsLeft",
                           "DumpTop",
                           "DumpLeft",
                           "DumpPath",
                           "ROMDumper_HeaderTitleAsDefault",
                           "PatchID",
                           "SplitHeight",
                           "DefaultSearchDir",
                           "portaddr",
                           "SRAM_Dir",
                           "ROMList_Dir",
                           "Log_dir",
                           "MultiROM_dir",
                           "IPS_dir"}) {
    EXPECT_TRUE(stored.Read("", name).has_value()) << name;
  }
  EXPECT_EQ(stored.Read("", "ScanInterval"), base::SettingValue(std::int32_t{1500}));
  for (const auto& name : base::kRowOrderNames) EXPECT_FALSE(stored.Read("", name)) << name;
  EXPECT_EQ(stored.Read(base::kSearchDirsKey, "NrSearchDirs"), base::SettingValue(std::int32_t{0}));
  EXPECT_TRUE(stored.Names(base::kColumnWidthsKey).empty());
  EXPECT_TRUE(first.WriteFailures().empty());

  // Without the window's word the store is left to the exit (the console's way).
  testing::TempDir other;
  env.programDir = other.Path();
  env.storeDefaultsAtStart = false;
  base::IniSettingsStore quiet(other / "settings.ini", other / "none.conf");
  AppSession console(env, quiet, link.log, files, &link.linker);
  ASSERT_TRUE(console.StartUp(false));
  EXPECT_FALSE(std::filesystem::exists(other / "settings.ini"));
}

// The cartridge size is remembered in one place, the settings record: a flash cartridge that is
// in sets it, none (or a plain cartridge) leaves it, the capacity lines read it while none is in,
// and it comes back at the next start. A session without a linker (the console's) keeps it the
// same way.
TEST(AppSession, TheCartridgeSizeIsRememberedInTheSettingsRecord) {
  for (const bool withLinker : {true, false}) {
    testing::TempDir home;
    linker::LinkerFixture link;
    platform::PosixFileAccess files;
    AppEnvironment env;
    env.programDir = home.Path();
    {
      base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
      AppSession session(env, store, link.log, files, withLinker ? &link.linker : nullptr);
      ASSERT_TRUE(session.StartUp(false));
      EXPECT_EQ(session.settings.lastEepromType, 64);  // the default before any cartridge
      const struct {
        int polled;
        int remembered;
      } steps[] = {{16, 16}, {0, 16}, {1, 16}, {4, 4}, {0, 4}};
      for (const auto& step : steps) {
        const multirom::Capacity lines = session.ListCapacity(step.polled);
        EXPECT_EQ(session.settings.lastEepromType, step.remembered) << step.polled;
        EXPECT_EQ(lines.romLine,
                  multirom::RefreshCapacity({}, step.polled, step.remembered).romLine)
            << step.polled;
      }
      // A size a command names is no cartridge seen: nothing remembered.
      EXPECT_EQ(session.ListCapacityFor(64).romLine, multirom::RefreshCapacity({}, 64, 4).romLine);
      EXPECT_EQ(session.settings.lastEepromType, 4);
      session.RememberCartSize(16);
      EXPECT_EQ(session.CurrentStatus().lastEepromType, 16);
      session.SaveSettingsAtClose();
    }
    base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
    AppSession again(env, store, link.log, files, withLinker ? &link.linker : nullptr);
    ASSERT_TRUE(again.StartUp(false));
    EXPECT_EQ(again.settings.lastEepromType, 16) << withLinker;
    // With none in, the capacity lines are those of the remembered size.
    EXPECT_EQ(again.ListCapacity(0).romLine, multirom::RefreshCapacity({}, 0, 16).romLine);
  }
}

TEST(AppSession, DebugFileSecondInstanceAndClearedRegistry) {
  testing::TempDir home;
  linker::LinkerFixture link;
  platform::PosixFileAccess files;
  AppEnvironment env;
  env.programDir = home.Path();
  env.arguments = {"/debuglevel", "1"};
  env.executablePath = "/usr/bin/veltor";
  {
    base::MemorySettingsStore store;
    AppSession second(env, store, link.log, files, &link.linker);
    EXPECT_FALSE(second.StartUp(true));
    second.SaveSettingsAtClose();
    second.ShutDown(0);
    const auto lines = base::ReadTextLines(home / "log.txt", veltor::testing::kReadAll);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "VELTOR v1.4 Debugfile");
    EXPECT_NE(lines[4].find("VELTOR already running. Terminating App."), std::string::npos);
    EXPECT_NE(lines.back().find("VELTOR end. 0 Runtime-error(s) occured."), std::string::npos);
    EXPECT_FALSE(second.state.flags.saveOnExit);
    EXPECT_TRUE(store.WriteLog().empty());  // the settings were neither read nor written
    EXPECT_FALSE(std::filesystem::exists(home / "cache.dat"));
  }
  {
    base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
    AppSession first(env, store, link.log, files, &link.linker);
    ASSERT_TRUE(first.StartUp(false));
    first.BeginPolling("");
    first.RunDeferredLoad();  // "/debuglevel" is no list file: nothing is loaded
    EXPECT_TRUE(first.list.Empty());
    first.state.flags.registryCleared = true;
    first.SaveSettingsAtClose();
    first.ShutDown(2);
    EXPECT_FALSE(std::filesystem::exists(home / "settings.ini"));
    const std::string log = base::ReadFileBytes(home / "log.txt", veltor::testing::kReadAll);
    for (const char* line :
         {"Initializing vars.", "Reading registry", "Reading VELTOR.INI.", "Reading USER.INI.",
          "Registerind VXL-files.", "Loading MultiROM-list", "Reading CACHE.DAT.",
          "Reading PATCH.DAT.", "Scanning Searchdirs.", "Updating ROM-selection with INI-data.",
          "Writing CACHE.DAT.", "VELTOR end. 2 Runtime-error(s) occured."}) {
      EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("Writing registry."), std::string::npos);
  }
}

// A program file that is there but cannot be read is kept beside it before the close replaces
// it, and the log names it, what was dropped and the copy; a sound start names none.
TEST(AppSession, DamagedProgramFilesAreKeptAndNamed) {
  struct Case {
    const char* file;
    std::string bytes;    // written as they are
    std::uint64_t size;   // or a sparse file this large (beyond what its kind may be)
    const char* dropped;  // as the line says it
  } cases[] = {
      {"settings.ini",
       "[Software\\VELTOR]\r\n\"ScanInterval\"=dword:000005dc\r\nnot a setting\r\n\"Autostrip\"="
       "dword:zz\r\n",
       0, "2 lines that are no setting"},
      {"settings.ini", "", (4u << 20) + 1, "every stored setting"},
      {"cache.dat", std::string("T\r\n\0\x01\r\n", 7), 0,
       "the whole cache (its games are read again)"},
      {"cache.dat", std::string(14, '\n'), 0, "the whole cache (its games are read again)"},
      {"patch.dat", "VELTOR v1.0 Patch Data\r\n!!! Do not modify !!!\r\n95E333 -2147483647\r\n", 0,
       "every patch (the file has no end of its assignments)"},
      {"patch.dat",
       "VELTOR v1.0 Patch Data\r\n!!! Do not modify !!!\r\nEND OF ASSIGN "
       "DATA\r\n\r\ndescription\r\n\r\ncode\r\n",
       0, "1 patch that is not whole"},
      {"USER.INI", "", (64u << 20) + 1, "every title and palette entry in it"},
      {"games.vxl", "no list at all\r\n", 0, "the whole list"},
  };
  for (const Case& c : cases) {
    testing::TempDir home;
    const auto file = home / c.file;
    if (c.size != 0) {
      base::WriteFileAtomically(file, "");
      std::filesystem::resize_file(file, c.size);
    } else {
      base::WriteFileAtomically(file, c.bytes);
    }
    const std::string before = c.size != 0 ? std::string() : c.bytes;
    linker::LinkerFixture link;
    platform::PosixFileAccess files;
    base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
    AppEnvironment env;
    env.programDir = home.Path();
    env.arguments = {(home / "games.vxl").string()};
    AppSession session(env, store, link.log, files, &link.linker);
    ASSERT_TRUE(session.StartUp(false));
    session.RunDeferredLoad();
    session.patches.NewPatch("95E333", patches::kKindGameGenie);  // so that patch.dat is written
    session.SaveSettingsAtClose();
    session.ShutDown(0);
    std::vector<std::string> warnings;
    for (const auto& line : link.lines.texts) {
      if (line.find(" is damaged; ") != std::string::npos) warnings.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 1u) << c.file << ": " << ::testing::PrintToString(link.lines.texts);
    const std::string head = "WARNING: " + file.string() + " is damaged; dropped: " + c.dropped +
                             ". The damaged file is kept as " + file.string() + ".damaged-";
    EXPECT_EQ(warnings[0].rfind(head, 0), 0u) << warnings[0];
    const std::size_t at = warnings[0].find("kept as ") + 8;
    const std::filesystem::path copy = warnings[0].substr(at, warnings[0].size() - 1 - at);
    ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
    if (c.size != 0) {
      EXPECT_EQ(std::filesystem::file_size(copy), c.size) << c.file;
    } else {
      EXPECT_EQ(base::ReadFileBytes(copy, veltor::testing::kReadAll), before) << c.file;
    }
  }
  // A sound start and close names no file.
  testing::TempDir home;
  linker::LinkerFixture link;
  platform::PosixFileAccess files;
  AppEnvironment env;
  env.programDir = home.Path();
  for (int run = 0; run < 2; ++run) {
    base::IniSettingsStore store(home / "settings.ini", home / "none.conf");
    AppSession session(env, store, link.log, files, &link.linker);
    ASSERT_TRUE(session.StartUp(false));
    session.RunDeferredLoad();
    session.patches.NewPatch("95E333", patches::kKindGameGenie);
    session.SaveSettingsAtClose();
    session.ShutDown(0);
  }
  for (const auto& line : link.lines.texts) EXPECT_EQ(line.find("damaged"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(home / "patch.dat"));
}

}  // namespace
}  // namespace veltor::shell
