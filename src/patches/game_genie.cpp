#include "patches/game_genie.h"

#include <algorithm>

namespace veltor::patches {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

GameGenieCode DecodeGameGenieCode(std::string_view code) {
  GameGenieCode r;
  if (code.size() != 7 && code.size() != 11) {
    r.error = gg_error::kLength;
    return r;
  }
  // Nibbles by position (1-based as the code is written); 4 and 8 are separators.
  int n[12] = {};
  bool allHex = true;
  for (std::size_t pos = 1; pos <= code.size(); ++pos) {
    if (pos == 4 || pos == 8) continue;
    n[pos] = HexValue(code[pos - 1]);
    if (n[pos] < 0) allHex = false;
  }
  if (!allHex) {
    r.error = gg_error::kNotHex;
    return r;
  }
  if (code.size() == 11) {
    const int g = n[9];
    const int h = n[10];
    if ((g ^ h) <= 7) {
      r.error = gg_error::kCheckDigits;
      return r;
    }
    auto x = static_cast<std::uint8_t>(((g << 4) | n[11]) ^ 0xFF);
    x = static_cast<std::uint8_t>((x >> 2) | (x << 6));
    r.compare = static_cast<std::uint8_t>(x ^ 0x45);
    r.hasCompare = true;
  }
  r.newValue = static_cast<std::uint8_t>((n[1] << 4) | n[2]);
  const int low = (n[3] << 8) | (n[5] << 4) | n[6];
  r.address = static_cast<std::uint16_t>(low + (15 - n[7]) * 0x1000);
  if (r.address < 0x0002 || r.address > 0x7FFF) r.error = gg_error::kAddressOutOfRange;
  return r;
}

std::uint8_t CheckGameGenieCode(std::string_view code) { return DecodeGameGenieCode(code).error; }

void ApplyGameGenieCode(std::span<std::uint8_t> image, std::string_view code, std::size_t size) {
  const GameGenieCode c = DecodeGameGenieCode(code);
  if (c.error != gg_error::kValid) return;
  size = std::min(size, image.size());
  // The first position is visited whatever the size; the later banks' only while p + 1 < size.
  // Either way nothing at or past the end is written.
  for (std::size_t p = c.address, k = 0; k == 0 || p + 1 < size; p += 0x4000, ++k) {
    if (p >= size) break;
    if (!c.hasCompare || image[p] == c.compare) image[p] = c.newValue;
  }
}

}  // namespace veltor::patches
