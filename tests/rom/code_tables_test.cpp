/*
 * Checks the lookups that turn header codes into texts and numbers, and the hex helpers. The table
 * tests walk a local array and ask two lookups about the same code, so that the text and the value
 * beside it cannot drift apart unnoticed. Codes outside the tables are included to pin the
 * fallback results.
 */
#include "rom/code_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "rom/hex.h"

namespace veltor::rom {
namespace {

// Mapper::kOther does not by itself mean an unknown code: 0x0D and 0x1F have names of their own
// and share it with 0x04 or 0x14.
TEST(CodeTables, CartTypesAndTheirFallBack) {
  struct Case {
    std::uint8_t code;
    const char* text;
    Mapper mapper;
  } cases[] = {
      {0x00, "ROM only", Mapper::kNone},
      {0x03, "MBC1 + RAM + Battery", Mapper::kMbc1},
      {0x06, "MBC2 + Battery", Mapper::kMbc2},
      {0x0D, "MMM01 + SRAM + Battery", Mapper::kOther},
      {0x10, "MBC3 + Timer + RAM + Battery", Mapper::kMbc3},
      {0x1E, "MBC5 + RAM + Rumble + Battery", Mapper::kMbc5},
      {0x1F, "Pocket Camera", Mapper::kOther},
      {0xFF, "Hudson HuC-1", Mapper::kMbc1},
      {0x04, "unknown cart", Mapper::kOther},
      {0x14, "unknown cart", Mapper::kOther},
      {0x20, "unknown cart", Mapper::kOther},
      {0xFC, "unknown cart", Mapper::kOther},
  };
  for (const auto& c : cases) {
    // The unary plus promotes the byte to int, so a failure on 0x04 prints 4 and not a control
    // character.
    EXPECT_EQ(CartTypeText(c.code), c.text) << +c.code;
    EXPECT_EQ(MapperOf(c.code), c.mapper) << +c.code;
  }
}

// A bank is 16 KiB, so 8 MBit = 1 MiB = 64 banks. An unknown code still counts as 2 banks, the
// same as 0x00; only the text tells them apart.
TEST(CodeTables, RomSizes) {
  struct Case {
    std::uint8_t code;
    const char* text;
    int banks;
  } cases[] = {{0x00, "0.25 MBit (2 banks) ROM", 2},
               {0x05, "8 MBit (64 banks) ROM", 64},
               {0x08, "64 MBit (512 banks) ROM", 512},
               {0x52, "9 MBit (72 banks) ROM", 72},
               {0x54, "12 MBit (96 banks) ROM", 96},
               {0x09, "unknown size", 2},
               {0xFF, "unknown size", 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(RomSizeText(c.code), c.text);
    EXPECT_EQ(RomSizeBanks(c.code), c.banks);
  }
  // Pins the number of rows, so a code added or removed fails here even when no case above names
  // it.
  EXPECT_EQ(std::size(kRomSizes), 12u);
}

// Both lookups need the cart type as well as the RAM code: code 0x00 gives 0 on type 0x03 but 2 on
// types 0x05 and 0x06.
TEST(CodeTables, SramSizesAndTheMbc2Rules) {
  struct Case {
    std::uint8_t cartType, ramCode;
    const char* text;
    int kbit;
  } cases[] = {
      {0x03, 0x00, "no SRAM", 0},
      {0x03, 0x01, "16 kbit (1 bank) SRAM", 16},
      {0x03, 0x02, "64 kbit (1 bank) SRAM", 64},
      {0x1B, 0x03, "256 kbit (1 bank) SRAM", 256},
      {0x1B, 0x04, "1024 kbit (1 bank) SRAM", 1024},
      {0x1B, 0x05, "unknown size", 0},
      {0x06, 0x00, "2048 byte SRAM", 2},  // MBC2 + battery: the controller's own RAM
      {0x06, 0x03, "2048 byte SRAM", 2},
      {0x05, 0x00, "no SRAM", 2},  // plain MBC2: the text follows the code, the size does not
      {0x05, 0x02, "64 kbit (1 bank) SRAM", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SramSizeText(c.cartType, c.ramCode), c.text);
    EXPECT_EQ(SramKbit(c.cartType, c.ramCode), c.kbit);
  }
}

// Leading zeros stay, so a byte gives two digits and a word four.
TEST(Hex, UpperCaseHighNibbleFirst) {
  EXPECT_EQ(ByteToHex(0x00), "00");
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xF1), "F1");
  EXPECT_EQ(WordToHex(0x1234), "1234");
  EXPECT_EQ(WordToHex(0xBEEF), "BEEF");
  EXPECT_EQ(WordToHex(0x00FF), "00FF");
}

}  // namespace
}  // namespace veltor::rom
