#include "patches/game_genie.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltor::patches {
namespace {

struct DecodeCase {
  const char* code;
  std::uint8_t error;
  std::uint16_t address = 0;
  std::uint8_t newValue = 0;
  bool hasCompare = false;
  std::uint8_t compare = 0;
};

TEST(DecodeGameGenieCode, StagesInOrder) {
  // Error 1 comes last, after the values were decoded.
  EXPECT_EQ(DecodeGameGenieCode("FF0-007-6E2").address, 0x8000);
  const DecodeCase cases[] = {
      {"01C-A4D-6E2", 0, 0x2CA4, 0x01, true, 0x22},
      {"01C-A4D", 0, 0x2CA4, 0x01, false, 0},
      {"01CXA4DY6E2", 0, 0x2CA4, 0x01, true, 0x22},  // separators are never looked at
      {"01c-a4d-6e2", 0, 0x2CA4, 0x01, true, 0x22},
      {"01C-A4D-6F2", 0, 0x2CA4, 0x01, true, 0x22},  // H takes no part in the values
      {"01C-A4D-662", 2},                            // G XOR H = 0
      {"01C-A4D-6G2", 4},                            // not hex: the check digits are not tested
      {"01G-A4D-662", 4},
      {"01C-A4D-", 5},
      {"01C-A4D-6", 5},
      {"01C-A4D-6E", 5},
      {"", 5},
      {"01C-A4D-6E22", 5},
      {"FF0-007-6E2", 1},  // 0x8000
      {"FF0-008-6E2", 0, 0x7000, 0xFF, true, 0x22},
      {"FF0-01F-6E2", 1},  // 0x0001
      {"FF0-02F-6E2", 0, 0x0002, 0xFF, true, 0x22},
      {"FF2-00F-6E2", 0, 0x0200, 0xFF, true, 0x22},
  };
  for (const auto& c : cases) {
    const GameGenieCode d = DecodeGameGenieCode(c.code);
    EXPECT_EQ(d.error, c.error) << c.code;
    EXPECT_EQ(CheckGameGenieCode(c.code), c.error) << c.code;
    if (c.error != 0) continue;
    EXPECT_EQ(d.hasCompare, c.hasCompare) << c.code;
    EXPECT_EQ(d.compare, c.compare) << c.code;
    EXPECT_EQ(d.address, c.address) << c.code;
    EXPECT_EQ(d.newValue, c.newValue) << c.code;
  }
}

TEST(DecodeGameGenieCode, CompareIsGIRotatedRightTwiceXorBA) {
  const char hex[] = "0123456789ABCDEF";
  for (int g = 8; g < 16; ++g) {
    for (int i = 0; i < 16; ++i) {
      const std::string code = std::string("01C-A4D-") + hex[g] + "0" + hex[i];
      const auto gi = static_cast<std::uint8_t>(g << 4 | i);
      const auto rotated = static_cast<std::uint8_t>(gi >> 2 | gi << 6);
      EXPECT_EQ(DecodeGameGenieCode(code).compare, rotated ^ 0xBA) << code;
    }
  }
}

std::vector<std::size_t> Changed(const std::vector<std::uint8_t>& before,
                                 const std::vector<std::uint8_t>& after) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) at.push_back(i);
  }
  return at;
}

TEST(ApplyGameGenieCode, EveryBankFromTheAddressOn) {
  std::vector<std::uint8_t> image(0x20000, 0x00);
  const auto before = image;
  ApplyGameGenieCode(image, "AB1-23B", image.size());  // address 0x4123 (F = B: 15-11 = 4)
  EXPECT_EQ(Changed(before, image),
            (std::vector<std::size_t>{0x4123, 0x8123, 0xC123, 0x10123, 0x14123, 0x18123, 0x1C123}));
  EXPECT_EQ(image[0x4123], 0xAB);

  // An address in bank 0 starts there.
  std::vector<std::uint8_t> small(0x8000, 0x00);
  ApplyGameGenieCode(small, "AB1-23F", small.size());  // 0x0123
  EXPECT_EQ(Changed(std::vector<std::uint8_t>(0x8000, 0), small),
            (std::vector<std::size_t>{0x0123, 0x4123}));
}

TEST(ApplyGameGenieCode, CompareValueAndTheEndOfTheImage) {
  // 01C-A4D-6E2: 0x2CA4 := 0x01 where the byte is 0x22.
  std::vector<std::uint8_t> image(0x10000, 0x22);
  image[0x6CA4] = 0x33;
  ApplyGameGenieCode(image, "01C-A4D-6E2", image.size());
  EXPECT_EQ(image[0x2CA4], 0x01);
  EXPECT_EQ(image[0x6CA4], 0x33);
  EXPECT_EQ(image[0xACA4], 0x01);
  EXPECT_EQ(image[0xECA4], 0x01);

  // Only the first `size` bytes count; the last byte is not visited by a later bank, and an
  // address past the end is never written.
  std::vector<std::uint8_t> buffer(0x10000, 0x00);
  ApplyGameGenieCode(buffer, "ABF-FFC", 0x8000);  // 0x3FFF; 0x7FFF is the last byte of the size
  EXPECT_EQ(buffer[0x3FFF], 0xAB);
  EXPECT_EQ(buffer[0x7FFF], 0x00);
  std::vector<std::uint8_t> tiny(0x100, 0x00);
  ApplyGameGenieCode(tiny, "ABF-FFC", tiny.size());
  EXPECT_EQ(Changed(std::vector<std::uint8_t>(0x100, 0), tiny), std::vector<std::size_t>{});
  ApplyGameGenieCode(image, "01C-A4D-662", image.size());  // invalid: nothing happens
  EXPECT_EQ(image[0x6CA4], 0x33);
}

}  // namespace
}  // namespace veltor::patches
