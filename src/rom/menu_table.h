#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace veltor::rom {

// The menu ROM's game table as the builder writes it and the SRAM page reads it back from a
// flashed cartridge: a count byte at 0x4000, then one entry per game. The first menu version
// ("VELTOR") had 47-byte entries without the slot byte; "VELTOR v2" has 48.
namespace menu_table {
inline constexpr std::size_t kMenuSettings = 0x20;  // advanced-menu byte
inline constexpr std::size_t kForeColour = 0x21;    // two bytes, a Game Boy Color value
inline constexpr std::size_t kBackColour = 0x23;
inline constexpr std::size_t kCount = 0x4000;  // number of games
inline constexpr std::size_t kFirstEntry = 0x4001;
inline constexpr std::size_t kEntrySize = 48;
inline constexpr std::size_t kEntrySizeV1 = 47;
// Offsets inside an entry.
inline constexpr std::size_t kTitle = 0;  // up to 18 characters, zero-ended when shorter
inline constexpr std::size_t kTitleLength = 18;
inline constexpr std::size_t kCgb = 18;          // 0x80 for a Game Boy Color game
inline constexpr std::size_t kHasSave = 19;      // 0x80 when the game has a save area
inline constexpr std::size_t kRomSizeMask = 20;  // units of the game's block, minus one
inline constexpr std::size_t kSramBank = 21;     // bank; 0x30 + bank for a four-bank save
inline constexpr std::size_t kStartUnit = 22;    // first 32 KiB unit of the game
inline constexpr std::size_t kSlot = 23;         // 0x20 + slot (2 kbit), 0x40 + slot (16 kbit)
inline constexpr std::size_t kPalettes = 24;     // twelve 15-bit colours: BG, 0, OBJ, WIN
inline constexpr std::uint8_t kYes = 0x80;
inline constexpr std::uint8_t kFourBankSave = 0x30;
inline constexpr std::uint8_t kSlot2Kbit = 0x20;
inline constexpr std::uint8_t kSlot16Kbit = 0x40;

// The bundled menu's own mark at 0x68..0x77: it shows and previews the games but does not start
// them on a cartridge. A menu that starts games carries anything else there.
inline constexpr std::size_t kPreviewOnlyMarkOffset = 0x68;
inline constexpr std::string_view kPreviewOnlyMark = "VELTOR-PREVIEW-1";
inline constexpr std::string_view kPreviewOnlyNote =
    "Note: this MultiROM's menu shows and previews the games, but does not start them on a "
    "cartridge.";
// Whether a menu ROM, or an image or a header read beginning with one, carries that mark.
inline bool IsPreviewOnlyMenu(std::span<const std::uint8_t> menu) {
  return menu.size() >= kPreviewOnlyMarkOffset + kPreviewOnlyMark.size() &&
         std::string_view(reinterpret_cast<const char*>(menu.data()) + kPreviewOnlyMarkOffset,
                          kPreviewOnlyMark.size()) == kPreviewOnlyMark;
}

// A header's menu signature (0x30..0x38) names one of our menu ROMs, and its table's layout.
inline bool IsOurMenu(std::string_view signature) { return signature.substr(0, 6) == "VELTOR"; }
inline std::size_t EntrySizeFor(std::string_view signature) {
  return signature == "VELTOR v2" ? kEntrySize : kEntrySizeV1;
}
}  // namespace menu_table

}  // namespace veltor::rom
