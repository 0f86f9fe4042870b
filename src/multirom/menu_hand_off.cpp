/*
 * Turns a menu's five-byte request into a slice of a MultiROM image. HandOffRequest judges the
 * bytes by themselves and yields an index; GameOfEntry then holds that index against the image's
 * own table, so a well-formed request can still name no game. Neither keeps any state, and both
 * report a refusal as an empty optional.
 */
#include "multirom/menu_hand_off.h"

#include <algorithm>

#include "rom/code_tables.h"
#include "rom/menu_table.h"
#include "rom/rom_header.h"

namespace veltor::multirom {

namespace mt = rom::menu_table;

namespace {

constexpr std::size_t kUnit = 0x8000;

std::string_view Text(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n) {
  if (bytes.size() < at + n) return {};
  return {reinterpret_cast<const char*>(bytes.data() + at), n};
}

}  // namespace

bool SpeaksHandOff(std::span<const std::uint8_t> image) {
  // The 48-byte entries of the second table version carry the start unit and the mask.
  return image.size() >= 2 * kUnit &&
         Text(image, rom::kMenuSignatureOffset, rom::kMenuSignatureLength) == "VELTOR v2";
}

std::optional<std::uint8_t> HandOffRequest(std::span<const std::uint8_t, hand_off::kLength> bytes) {
  if (bytes[0] != hand_off::kMarker0 || bytes[1] != hand_off::kMarker1) return std::nullopt;
  // Index 5 needs the check byte 0xFA, so markers followed by zeroed bytes are refused.
  if (static_cast<std::uint8_t>(bytes[hand_off::kIndex] ^ 0xFF) != bytes[hand_off::kIndexCheck]) {
    return std::nullopt;
  }
  return bytes[hand_off::kIndex];
}

std::optional<MenuGame> GameOfEntry(std::span<const std::uint8_t> image, unsigned index) {
  if (!SpeaksHandOff(image) || index >= image[mt::kCount]) return std::nullopt;
  const std::uint8_t* entry = image.data() + mt::kFirstEntry + index * mt::kEntrySize;
  const std::size_t start = entry[mt::kStartUnit] * kUnit;
  // Unit 0 is the menu itself; a game there would only start the menu again.
  if (entry[mt::kStartUnit] == 0 || start + kUnit > image.size()) return std::nullopt;
  // Mask 7 gives 8 units, 256 KiB. An image that ends sooner shortens the game, but not below the
  // one unit tested above, which keeps the header reads that follow in bounds.
  const std::size_t size = std::min<std::size_t>((entry[mt::kRomSizeMask] + std::size_t{1}) * kUnit,
                                                 image.size() - start);
  const std::uint8_t* game = image.data() + start;
  if (!std::equal(rom::kReferenceLogo.begin(), rom::kReferenceLogo.end(),
                  game + rom::kLogoOffset)) {
    return std::nullopt;
  }
  MenuGame g;
  g.offset = start;
  g.size = size;
  // One kbit is 128 bytes, so 64 kbit gives 8192.
  g.saveBytes = static_cast<std::uint32_t>(rom::SramKbit(game[0x147], game[0x149])) * 128;
  return g;
}

}  // namespace veltor::multirom
