#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"
#include "base/settings_store.h"

namespace veltor::base {

// Stored positions of the nine logical columns (Title, File, CRC, CC, CGB, SGB, MBit, SRAM, Share).
inline constexpr std::array<std::string_view, 9> kRowOrderNames = {
    "RowOrder_title", "RowOrder_fname", "RowOrder_CRC",  "RowOrder_CC",   "RowOrder_CGB",
    "RowOrder_SGB",   "RowOrder_MBit",  "RowOrder_SRAM", "RowOrder_Share"};

// The poll interval's range in ms: below it the poll would take a processor core, above it the
// linker would be found only after minutes. A stored value outside it reads as the default.
inline constexpr std::int32_t kScanIntervalMin = 100;
inline constexpr std::int32_t kScanIntervalMax = 60000;
inline constexpr std::uint16_t kDefaultScanInterval = 1500;

// The settings record, fields in record order (each stored under the name beside it).
struct Settings {
  bool advancedMenu = true;       // AdvancedMenu
  std::uint8_t scanMethod = 1;    // ScanMethod: 1 auto, 2 0x378, 3 0x278, 4 user, 5 none
  std::string userPort = "$3bc";  // UserPort
  std::uint16_t scanInterval = kDefaultScanInterval;  // ScanInterval, ms
  bool highLight = true;                              // HighLight
  std::int32_t optionsTop = 0;                        // OptionsTop
  std::int32_t optionsLeft = 0;                       // OptionsLeft
  std::int32_t coledTop = 0;                          // ColedTop
  std::int32_t coledLeft = 0;                         // ColedLeft
  std::string menuForeColor = "#000000";              // MenuForeColor
  std::string menuBackColor = "#313131";              // MenuBackColor
  bool autostrip = true;                              // Autostrip
  bool stripOnAdd = true;                             // StripOnAdd
  bool shareWarning = true;                           // ShareWarning
  bool horzBars = true;                               // HorzBars
  bool registerVxl = true;                            // registerVXL
  bool backup = true;                                 // backup
  std::string emulator;                               // emulator
  bool emuQuotes = true;                              // EmuQuotes
  std::string emuDefPath;                             // EmuDefPath
  bool emuDosName = false;                            // EmuDosName
  std::string tempDir;                                // TempDir
  bool ntSupport = true;                              // NT_support
  std::int32_t dumpTop = 0;                           // DumpTop
  std::int32_t dumpLeft = 0;                          // DumpLeft
  std::string dumpPath;                               // DumpPath
  bool romDumperHeaderTitleAsDefault = false;         // ROMDumper_HeaderTitleAsDefault

  bool operator==(const Settings&) const = default;
};

struct WindowGeometry {
  std::int32_t height = 0, width = 0, top = 0, left = 0;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

// Everything that is stored: the record and the values kept outside it.
struct SettingsState {
  WindowGeometry window;
  std::uint8_t lastEepromType = 64;
  Settings record;
  std::int32_t patchId = -2147483647;
  std::int32_t splitHeight = 320;
  std::array<std::uint8_t, 9> columnOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // SortColumn and SortDescending: the catalogue's sort at the last close, the column named by
  // what it holds (0 Title ... 8 Share, as the RowOrder_ names go; -1: none), so that a column
  // moved since keeps it. Part of the window's layout.
  std::int32_t sortColumn = -1;
  bool sortDescending = false;
  std::string defaultSearchDir;
  std::uint16_t portAddr = 0;
  std::string sramDir, romListDir, logDir, multiRomDir, ipsDir;  // the five dialog folders
  std::vector<std::string> searchDirs;
  std::array<std::int32_t, 9> sortGridWidths{};
  std::array<std::int32_t, 9> stringGrid1Widths{};
  std::array<std::int32_t, 2> stringGrid2Widths{};
  // Whether a window set the geometry, the splitter and the column widths. A run without
  // windows (the console) knows only their defaults and leaves the stored ones as they are.
  bool layoutFromWindow = true;
  // SramBackup: the cartridge's SRAM is kept before a flash or an SRAM load (on by default).
  bool sramBackup = true;
  // Language: the windows' texts, "ja" (their own) or "en".
  std::string language = "ja";
  // VirtualParavox: without --linker, the virtual linker answers at the port the choice names
  // instead of the real ports (off by default; read at start).
  bool virtualParavox = false;
  // DatFiles: the DAT files that dumps and images are checked against, one a line.
  std::vector<std::string> datFiles;

  bool operator==(const SettingsState&) const = default;
};

// What the defaults depend on: the screen, the grids' widths, and this system's folders in
// place of the original Windows paths ("c:\windows\desktop", "c:\").
struct SettingsEnvironment {
  int screenWidth = 1024;
  int screenHeight = 768;
  // Default width of a grid column in the column order just read (the catalogue's rule);
  // unset gives 50 pixels. The SRAM grid's two default widths.
  std::function<std::int32_t(std::size_t gridColumn, const std::array<std::uint8_t, 9>& order)>
      defaultColumnWidth;
  std::array<std::int32_t, 2> sramGridDefaultWidths = {210, 90};
  OsFamily os = OsFamily::kOther;
  std::string desktopDir;  // the user's desktop, else home folder
  std::string tempDir;     // the system's temporary folder
};

// The window geometry defaults, in the order they are evaluated: top and left use the height
// and width in effect (read or defaulted just before them).
std::int32_t DefaultWindowHeight(int screenHeight);
std::int32_t DefaultWindowWidth(int screenWidth);
std::int32_t DefaultWindowTop(int screenHeight, std::int32_t height);
std::int32_t DefaultWindowLeft(int screenWidth, std::int32_t width);

// Read-or-default helpers: a missing value (or one of the wrong type) is written back with its
// default at once, and the default is the answer.
std::string ReadTextSetting(SettingsStore& store, std::string_view subkey, std::string_view name,
                            const std::string& defaultValue);
std::int32_t ReadIntegerSetting(SettingsStore& store, std::string_view subkey,
                                std::string_view name, std::int32_t defaultValue);
bool ReadBoolSetting(SettingsStore& store, std::string_view subkey, std::string_view name,
                     bool defaultValue);

// The whole reading sequence at start, in its order; defaults are written back as they are met.
SettingsState ReadAllSettings(SettingsStore& store, const SettingsEnvironment& env);
// The writing sequence at exit, in its order, then Save. Answers whether the store kept it.
bool WriteAllSettings(SettingsStore& store, const SettingsState& state);

}  // namespace veltor::base
