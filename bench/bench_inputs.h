// The large inputs several benchmarks time the same work on, made the same way everywhere so
// their figures compare.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace veltor::bench {

// A VELTOR.INI of 50,000 entries, each with its three palettes (about 8 MiB).
inline std::string BigTitleDatabase() {
  std::string text;
  const std::string sep(8, '-');
  for (int i = 0; i < 50000; ++i) {
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", (i * 7919) & 0xFFFF);
    text += sep + "\r\n";
    text += "Game Title " + std::to_string(i) + "\r\n";
    text += std::string("CRC: 0x") + crc + "/0x" + std::to_string(10 + i % 90) + "\r\n";
    text += "BGPalette: #031031 #021021 #010010 #000000\r\n";
    text += "OBJPalette: #031000 #021000 #000000\r\n";
    text += "WINPalette: #031031 #021021 #010010 #000000\r\n";
  }
  return text;
}

// The CRC of the database's last entry: the look-up that has to read the whole file, as grep
// does.
inline std::string LastCrc() {
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", (49999 * 7919) & 0xFFFF);
  return crc;
}

// 100,000 records at random places in an image of `imageSize`, one in ten a run-length record.
inline std::string BigIpsPatch(std::size_t imageSize) {
  std::mt19937 random(1);
  std::string patch = "PATCH";
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t offset = random() % (imageSize - 16);
    const bool run = i % 10 == 0;
    const std::size_t length = run ? 0 : 1 + random() % 10;
    patch += static_cast<char>(offset >> 16);
    patch += static_cast<char>(offset >> 8);
    patch += static_cast<char>(offset);
    patch += static_cast<char>(length >> 8);
    patch += static_cast<char>(length);
    if (run) {
      patch += std::string("\x00\x08", 2);
      patch += '\xFF';
    } else {
      for (std::size_t k = 0; k < length; ++k) patch += static_cast<char>(random());
    }
  }
  return patch + "EOF";
}

}  // namespace veltor::bench
