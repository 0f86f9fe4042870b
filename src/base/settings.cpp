/*
 * Loads the stored settings at start and writes them back at exit through a SettingsStore.
 * ReadAllSettings works from top to bottom: window geometry first, then the record, some of whose
 * defaults are computed from it, then the column order, folders, search folders and column widths.
 * Reader and Writer are run over the same field list, so a record field is stored and loaded under
 * one name. Reading writes too: the Read...Setting helpers put a default into the store where a
 * value is missing, while values read with store.Read directly are left unwritten.
 * WriteAllSettings skips the layout values when no window set them.
 */
#include "base/settings.h"

#include "base/permutation.h"
#include "base/text_file.h"

namespace veltor::base {

namespace {

// Visits the record's fields in record order with their stored names.
template <typename S, typename F>
void ForEachRecordField(S& r, F&& f) {
  // The strings are the names in the store and need not match the member's spelling; changing one
  // would orphan the value already stored. A field added here is both read and written.
  f("AdvancedMenu", r.advancedMenu);
  f("ScanMethod", r.scanMethod);
  f("UserPort", r.userPort);
  f("ScanInterval", r.scanInterval);
  f("HighLight", r.highLight);
  f("OptionsTop", r.optionsTop);
  f("OptionsLeft", r.optionsLeft);
  f("ColedTop", r.coledTop);
  f("ColedLeft", r.coledLeft);
  f("MenuForeColor", r.menuForeColor);
  f("MenuBackColor", r.menuBackColor);
  f("Autostrip", r.autostrip);
  f("StripOnAdd", r.stripOnAdd);
  f("ShareWarning", r.shareWarning);
  f("HorzBars", r.horzBars);
  f("registerVXL", r.registerVxl);
  f("backup", r.backup);
  f("emulator", r.emulator);
  f("EmuQuotes", r.emuQuotes);
  f("EmuDefPath", r.emuDefPath);
  f("EmuDosName", r.emuDosName);
  f("TempDir", r.tempDir);
  f("NT_support", r.ntSupport);
  f("DumpTop", r.dumpTop);
  f("DumpLeft", r.dumpLeft);
  f("DumpPath", r.dumpPath);
  f("ROMDumper_HeaderTitleAsDefault", r.romDumperHeaderTitleAsDefault);
}

// The value a field holds on entry serves as its default, so computed defaults must be in the
// record before it is visited.
struct Reader {
  SettingsStore& store;
  void operator()(std::string_view name, bool& v) { v = ReadBoolSetting(store, "", name, v); }
  void operator()(std::string_view name, std::string& v) {
    v = ReadTextSetting(store, "", name, v);
  }
  void operator()(std::string_view name, std::int32_t& v) {
    v = ReadIntegerSetting(store, "", name, v);
  }
  void operator()(std::string_view name, std::uint8_t& v) {
    // Only the low byte is kept, so a stored 260 becomes 4.
    v = static_cast<std::uint8_t>(ReadIntegerSetting(store, "", name, v) & 0xFF);
  }
  void operator()(std::string_view name, std::uint16_t& v) {
    v = static_cast<std::uint16_t>(ReadIntegerSetting(store, "", name, v) & 0xFFFF);
  }
};

// Narrow integers and flags are widened to std::int32_t, the one integer type the readers look
// for; a value stored under another type would be taken for missing and replaced by its default.
struct Writer {
  SettingsStore& store;
  void operator()(std::string_view name, bool v) { store.Write("", name, std::int32_t{v ? 1 : 0}); }
  void operator()(std::string_view name, const std::string& v) { store.Write("", name, v); }
  void operator()(std::string_view name, std::int32_t v) { store.Write("", name, v); }
  void operator()(std::string_view name, std::uint8_t v) { store.Write("", name, std::int32_t{v}); }
  void operator()(std::string_view name, std::uint16_t v) {
    store.Write("", name, std::int32_t{v});
  }
};

std::int32_t Half(std::int32_t v) { return v / 2; }  // integer halves, toward zero

}  // namespace

std::string ReadTextSetting(SettingsStore& store, std::string_view subkey, std::string_view name,
                            const std::string& defaultValue) {
  if (auto v = store.Read(subkey, name)) {
    if (const auto* text = std::get_if<std::string>(&*v)) return *text;
  }
  store.Write(subkey, name, defaultValue);
  return defaultValue;
}

std::int32_t ReadIntegerSetting(SettingsStore& store, std::string_view subkey,
                                std::string_view name, std::int32_t defaultValue) {
  if (auto v = store.Read(subkey, name)) {
    if (const auto* n = std::get_if<std::int32_t>(&*v)) return *n;
  }
  store.Write(subkey, name, defaultValue);
  return defaultValue;
}

bool ReadBoolSetting(SettingsStore& store, std::string_view subkey, std::string_view name,
                     bool defaultValue) {
  // Flags are stored as integers: any value but 0 reads as true, and a missing one is written as 1
  // or 0.
  return ReadIntegerSetting(store, subkey, name, defaultValue ? 1 : 0) != 0;
}

std::int32_t DefaultWindowHeight(int screenHeight) { return screenHeight < 600 ? 430 : 550; }
std::int32_t DefaultWindowWidth(int screenWidth) { return screenWidth < 800 ? 640 : 800; }
// Centres the window on screens taller than 600: 768 with height 550 gives 384 - 275 = 109. At 600
// or less it starts at the top edge.
std::int32_t DefaultWindowTop(int screenHeight, std::int32_t height) {
  return screenHeight > 600 ? Half(screenHeight) - Half(height) : 0;
}
// A screen of 1024 with width 800 gives 512 - 400 = 112; a width larger than the screen gives a
// negative left.
std::int32_t DefaultWindowLeft(int screenWidth, std::int32_t width) {
  return Half(screenWidth) - Half(width);
}

SettingsState ReadAllSettings(SettingsStore& store, const SettingsEnvironment& env) {
  SettingsState s;
  const std::string foreignDefault = store.ForeignFilePath().value_or("");

  // Geometry: each default uses the values read before it.
  WindowGeometry& w = s.window;
  w.height = ReadIntegerSetting(store, "", "height", DefaultWindowHeight(env.screenHeight));
  w.width = ReadIntegerSetting(store, "", "width", DefaultWindowWidth(env.screenWidth));
  w.top = ReadIntegerSetting(store, "", "top", DefaultWindowTop(env.screenHeight, w.height));
  w.left = ReadIntegerSetting(store, "", "left", DefaultWindowLeft(env.screenWidth, w.width));
  w.maximized = ReadBoolSetting(store, "", "maximized", false);

  s.lastEepromType =
      static_cast<std::uint8_t>(ReadIntegerSetting(store, "", "LastEEPROM_type", 64) & 0xFF);

  Settings& r = s.record;
  // From here to dumpPath the defaults are put in place that Reader falls back on. They come
  // before the visit and after the geometry, because some of the dialog positions start from the
  // window's.
  r.scanMethod = env.os == OsFamily::kWindowsNt ? 5 : 1;
  r.optionsTop = Half(env.screenHeight) - 138;
  r.optionsLeft = Half(env.screenWidth) - 176;
  r.coledTop = w.top + 15;
  r.coledLeft = w.left + 15;
  r.emuDefPath = env.desktopDir;
  r.tempDir = env.tempDir;
  // Offsets from the window's middle: top 109 and height 550 give 109 + 275 - 197 = 187.
  r.dumpTop = w.top + Half(w.height) - 197;
  r.dumpLeft = w.left + Half(w.width) - 176;
  r.dumpPath = env.desktopDir;
  ForEachRecordField(r, Reader{store});
  // Looks at the full stored number again, because Reader has cut it to 16 bits: 66036 would
  // arrive as 500 and pass for valid. The store itself keeps the odd number until the settings are
  // written.
  if (const auto v = store.Read("", "ScanInterval")) {
    const auto* n = std::get_if<std::int32_t>(&*v);
    if (n != nullptr && (*n < kScanIntervalMin || *n > kScanIntervalMax)) {
      r.scanInterval = kDefaultScanInterval;
    }
  }
  s.patchId = ReadIntegerSetting(store, "", "PatchID", s.patchId);
  s.splitHeight = ReadIntegerSetting(store, "", "SplitHeight", s.splitHeight);

  // The column order counts only when all nine positions are stored; no default is written.
  std::array<int, 9> positions{};
  bool complete = true;
  for (std::size_t k = 0; k < 9 && complete; ++k) {
    const auto v = store.Read("", kRowOrderNames[k]);
    const auto* n = v ? std::get_if<std::int32_t>(&*v) : nullptr;
    complete = n != nullptr;
    if (complete) positions[k] = *n;
  }
  if (complete) {
    // A stored order that is not a permutation would lose columns; it is ignored like an
    // incomplete one.
    if (IsPermutation(positions)) {
      for (std::size_t k = 0; k < 9; ++k)
        s.columnOrder[k] = static_cast<std::uint8_t>(positions[k]);
    }
  }

  // The path found in the foreign settings file matters only while no DefaultSearchDir is stored;
  // it is then written as our own at once.
  s.defaultSearchDir = ReadTextSetting(store, "", "DefaultSearchDir", foreignDefault);
  s.portAddr = static_cast<std::uint16_t>(ReadIntegerSetting(store, "", "portaddr", 0) & 0xFFFF);
  s.sramDir = ReadTextSetting(store, "", "SRAM_Dir", env.desktopDir);
  s.romListDir = ReadTextSetting(store, "", "ROMList_Dir", env.desktopDir);
  s.logDir = ReadTextSetting(store, "", "Log_dir", env.desktopDir);
  s.multiRomDir = ReadTextSetting(store, "", "MultiROM_dir", env.desktopDir);
  s.ipsDir = ReadTextSetting(store, "", "IPS_dir", env.desktopDir);
  s.sramBackup = ReadBoolSetting(store, "", "SramBackup", true);  // ours, after the classic ones
  s.language = ReadTextSetting(store, "", "Language", "ja");
  if (s.language != "en") s.language = "ja";  // the windows know no other
  s.virtualParavox = ReadBoolSetting(store, "", "VirtualParavox", false);
  for (const std::string& line : SplitTextLines(ReadTextSetting(store, "", "DatFiles", ""))) {
    if (!line.empty()) s.datFiles.push_back(line);
  }
  s.sortColumn = ReadIntegerSetting(store, "", "SortColumn", s.sortColumn);
  if (s.sortColumn < -1 || s.sortColumn >= 9) s.sortColumn = -1;  // no column of ours
  s.sortDescending = ReadBoolSetting(store, "", "SortDescending", s.sortDescending);

  const std::int32_t count = ReadIntegerSetting(store, kSearchDirsKey, "NrSearchDirs", 0);
  // Entries are numbered from 1. A missing or mistyped one still takes its place as an empty text,
  // so the list has as many entries as the count says, up to 65535; a negative count yields none.
  for (std::int32_t k = 1; k <= count && k <= 65535; ++k) {
    const auto v = store.Read(kSearchDirsKey, "SearchDir" + std::to_string(k));
    const auto* text = v ? std::get_if<std::string>(&*v) : nullptr;
    s.searchDirs.push_back(text != nullptr ? *text : std::string());
  }

  // Default widths first, then whatever widths are stored (none is written here).
  for (std::size_t g = 0; g < 9; ++g) {
    // The default width may depend on which column stands at this position, so the stored order
    // must be settled before this loop.
    const std::int32_t width =
        env.defaultColumnWidth ? env.defaultColumnWidth(g, s.columnOrder) : 50;
    s.sortGridWidths[g] = width;
    s.stringGrid1Widths[g] = width;
  }
  s.stringGrid2Widths = env.sramGridDefaultWidths;
  auto storedWidth = [&](const std::string& name, std::int32_t& width) {
    const auto v = store.Read(kColumnWidthsKey, name);
    if (const auto* n = v ? std::get_if<std::int32_t>(&*v) : nullptr) width = *n;
  };
  for (std::size_t i = 0; i < 9; ++i)
    storedWidth("SortGrid1_" + std::to_string(i), s.sortGridWidths[i]);
  for (std::size_t i = 0; i < 9; ++i) {
    storedWidth("StringGrid1_" + std::to_string(i), s.stringGrid1Widths[i]);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    storedWidth("StringGrid2_" + std::to_string(i), s.stringGrid2Widths[i]);
  }
  store.CreateKey(kColumnWidthsKey);  // exists from the first start, empty until the first exit
  return s;
}

bool WriteAllSettings(SettingsStore& store, const SettingsState& s) {
  Writer write{store};
  if (s.layoutFromWindow) write("SplitHeight", s.splitHeight);
  write("DefaultSearchDir", s.defaultSearchDir);
  if (!s.layoutFromWindow) {
    // what the store already holds stays
  } else if (s.window.maximized) {
    // Only the flag is written, so the position and size stored earlier stay for when the window
    // is no longer maximized.
    write("maximized", true);
  } else {
    write("maximized", false);
    write("top", s.window.top);
    write("left", s.window.left);
    write("height", s.window.height);
    write("width", s.window.width);
  }
  write("LastEEPROM_type", s.lastEepromType);
  ForEachRecordField(s.record, write);
  write("PatchID", s.patchId);
  for (std::size_t k = 0; k < 9; ++k) write(kRowOrderNames[k], s.columnOrder[k]);
  write("SRAM_Dir", s.sramDir);
  write("ROMList_Dir", s.romListDir);
  write("Log_dir", s.logDir);
  write("MultiROM_dir", s.multiRomDir);
  write("IPS_dir", s.ipsDir);
  write("portaddr", s.portAddr);
  write("SramBackup", s.sramBackup);
  write("Language", s.language);
  write("VirtualParavox", s.virtualParavox);
  std::string datFiles;
  for (const std::string& f : s.datFiles) {
    if (f.empty()) continue;
    // The separator goes in before each entry but the first, so the text has no trailing empty
    // line: two files give first, newline, second.
    if (!datFiles.empty()) datFiles.push_back('\n');
    datFiles.append(OneLine(f));
  }
  write("DatFiles", datFiles);
  if (s.layoutFromWindow) {
    write("SortColumn", s.sortColumn);
    write("SortDescending", s.sortDescending);
  }
  // The count limits what is read back. When the list shrinks from 5 to 3, SearchDir4 and
  // SearchDir5 are not removed here, but the reading loop stops at 3.
  store.Write(kSearchDirsKey, "NrSearchDirs", static_cast<std::int32_t>(s.searchDirs.size()));
  for (std::size_t k = 0; k < s.searchDirs.size(); ++k) {
    store.Write(kSearchDirsKey, "SearchDir" + std::to_string(k + 1), s.searchDirs[k]);
  }
  // A run without windows leaves before the column widths, so this exit needs its own Save;
  // without it the values written above would not be committed.
  if (!s.layoutFromWindow) return store.Save();
  for (std::size_t i = 0; i < 9; ++i) {
    store.Write(kColumnWidthsKey, "SortGrid1_" + std::to_string(i), s.sortGridWidths[i]);
  }
  for (std::size_t i = 0; i < 9; ++i) {
    store.Write(kColumnWidthsKey, "StringGrid1_" + std::to_string(i), s.stringGrid1Widths[i]);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    store.Write(kColumnWidthsKey, "StringGrid2_" + std::to_string(i), s.stringGrid2Widths[i]);
  }
  return store.Save();
}

}  // namespace veltor::base
