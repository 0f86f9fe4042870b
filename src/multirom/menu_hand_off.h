#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rom/menu_table.h"

namespace veltor::multirom {

// How the bundled menu asks for a game to be started, and what a cartridge's mapper would make
// of the request: the menu writes five bytes into high RAM (see menu/main.c) and waits for an
// answer; the preview answers it by booting the entry's units as a cartridge of their own.
namespace hand_off {
inline constexpr std::uint16_t kAddress = 0xFF80;  // five bytes of high RAM
inline constexpr std::size_t kLength = 5;
inline constexpr std::uint8_t kMarker0 = 'V';  // 0xFF80, written last by the menu
inline constexpr std::uint8_t kMarker1 = 'G';  // 0xFF81
inline constexpr std::size_t kIndex = 2;       // 0xFF82: the entry, from 0
inline constexpr std::size_t kIndexCheck = 3;  // 0xFF83: the entry XOR 0xFF
inline constexpr std::size_t kAnswer = 4;      // 0xFF84: 0 until answered
enum class Answer : std::uint8_t { kNone = 0, kStarted = 1, kNoGame = 2 };
}  // namespace hand_off

// The bundled menu's mark (rom::menu_table::kPreviewOnlyMark): it starts no games on a cart.
using rom::menu_table::IsPreviewOnlyMenu;
using rom::menu_table::kPreviewOnlyMark;
using rom::menu_table::kPreviewOnlyMarkOffset;
using rom::menu_table::kPreviewOnlyNote;

// Whether an image is a MultiROM whose menu may ask for a game: the signature "VELTOR v2" at
// 0x30 (the table version with start units and masks) and at least one unit after the menu.
bool SpeaksHandOff(std::span<const std::uint8_t> image);

// The entry the five hand-off bytes ask for, when they hold a whole request.
std::optional<std::uint8_t> HandOffRequest(std::span<const std::uint8_t, hand_off::kLength> bytes);

// A game of a MultiROM image as a cartridge's mapper would present it: the entry's start unit
// and ROM size mask give the 32 KiB units, cut at the image's end; the game's own header gives
// its save.
struct MenuGame {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t saveBytes = 0;  // the header's save RAM (MBC2's 512 x 4 bits count as 2 kbit)
};

// Nothing when the table has no such entry or no Game Boy image starts where the entry points.
std::optional<MenuGame> GameOfEntry(std::span<const std::uint8_t> image, unsigned index);

}  // namespace veltor::multirom
