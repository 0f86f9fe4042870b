// Any text as a code: a valid code decodes to an address from 0x0002 to 0x7FFF, checking agrees
// with decoding, and applying it to an image of any size stays inside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "patches/game_genie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::patches;
  if (size < 1) return 0;
  const std::string_view code(reinterpret_cast<const char*>(data + 1), size - 1);
  const GameGenieCode d = DecodeGameGenieCode(code);
  if (CheckGameGenieCode(code) != d.error) std::abort();
  if (d.error == 0 && (d.address < 2 || d.address > 0x7FFF)) std::abort();
  if (d.error == 0 && d.hasCompare != (code.size() == 11)) std::abort();
  std::vector<std::uint8_t> image(std::size_t{data[0]} * 517, 0x22);
  ApplyGameGenieCode(image, code, image.size());
  return 0;
}
