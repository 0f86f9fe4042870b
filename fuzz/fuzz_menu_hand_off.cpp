// Any bytes as a MultiROM image whose menu asks for every entry, and any bytes as the hand-off:
// what the preview would boot always lies inside the image, at a unit boundary after the menu.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "multirom/menu_hand_off.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::multirom;
  const std::span<const std::uint8_t> image(data, size);
  if (size >= hand_off::kLength) {
    const std::span<const std::uint8_t, hand_off::kLength> bytes(data, hand_off::kLength);
    const auto index = HandOffRequest(bytes);
    if (index && (bytes[0] != 'V' || (*index ^ 0xFF) != bytes[3])) std::abort();
  }
  (void)IsPreviewOnlyMenu(image);
  const bool speaks = SpeaksHandOff(image);
  for (unsigned i = 0; i < 257; ++i) {
    const auto game = GameOfEntry(image, i);
    if (!game) continue;
    if (!speaks || game->offset < 0x8000 || game->offset % 0x8000 != 0 || game->size == 0 ||
        game->size > 256u * 0x8000 || game->offset + game->size > size || i >= data[0x4000]) {
      std::abort();
    }
  }
  return 0;
}
