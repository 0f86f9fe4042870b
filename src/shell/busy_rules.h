#pragma once

#include <cstdint>
#include <string_view>

namespace veltor::shell {

// What the program is busy with. A cartridge operation or a scan runs on the one thread and lets
// the window's messages through its pump (between banks, files, pages); whatever a click starts
// there runs inside it.
enum class BusyState : std::uint8_t {
  kIdle,
  kPoll,   // the linker's poll (short: it ends inside the pump)
  kScan,   // the search folders' scan or rescan
  kFlash,  // a flash
  kDump,   // the ROM dumper's dump
  kSram,   // an SRAM transfer, backup, restore or the SRAM page's analysis
  kBuild,  // a MultiROM image being built (for a flash or onto disk): it reads the list
};

// The user's actions the busy state holds off.
enum class Action : std::uint8_t {
  kRescan,             // SpeedButton1
  kReloadTitles,       // SpeedButton2, and the colour editor's and the IPS file's re-read
  kLoadList,           // a list file loaded (the button, the menu, a second instance)
  kClearList,          // SpeedButton15, the list's menu
  kRemoveFromList,     // SpeedButton18, the Delete key, a double-click
  kDropOnList,         // files or catalogue rows dropped on the list or the compact bar
  kAddToList,          // a catalogue row added by double-click or its menu
  kSaveList,           // SpeedButton9
  kSaveImage,          // SpeedButton12: the MultiROM image built onto disk
  kFlash,              // SpeedButton7, 13, 17, the list's menu, a drop on the cartridge panel
  kPreview,            // the menu's preview
  kOptions,            // SpeedButton3
  kDumper,             // SpeedButton19, a double-click on a cartridge picture
  kColourEditorWrite,  // the colour editor's USER.INI entry
  kSramSave,           // SpeedButton11
  kSramLoad,           // SpeedButton10
  kSramRestore,        // the backups dialog's restore
  kSramAnalysis,       // the SRAM page's analysis (the page's own button or the poll)
  kEditSearchFolders,  // SpeedButton5, SpeedButton6, the folders' menu
};
inline constexpr int kActionCount = static_cast<int>(Action::kEditSearchFolders) + 1;

// The one rule: may `action` start while the program is `busy`? Whatever would start a second
// long operation inside the first one's pump (the running one stands still for its length, and
// what it reads can change under it) or change what it works on is refused. Adding a catalogue
// row and saving the list are quick and change nothing a running operation reads (a flash has
// built its image before it writes); the search folders are read only by a scan.
bool MayStart(Action action, BusyState busy);

// "rescan", "flash", ... for the log and the tests.
std::string_view ActionName(Action action);

}  // namespace veltor::shell
