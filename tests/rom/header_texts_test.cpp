/*
 * Checks the display strings made from a parsed ROM header: compatibility, the flag columns, the
 * size in MBit and the dumper's labels. The header tests fill a RomSpec, build an image from it
 * and parse that image, so the texts are checked against real header bytes and not a hand-filled
 * summary. The logo decides whether the labels show header values or placeholders.
 */
#include "rom/header_texts.h"

#include <gtest/gtest.h>

#include "support/rom_builder.h"

namespace veltor::rom {
namespace {

using veltor::testing::BuildRom;
using veltor::testing::RomSpec;

// Everything but the two flags keeps its RomSpec default, so differences between the cases come
// from the flags alone.
RomHeaderSummary Summary(std::uint8_t cgb, std::uint8_t sgb) {
  RomSpec spec;
  spec.cgbFlag = cgb;
  spec.sgbFlag = sgb;
  return ParseRomHeader(BuildRom(spec));
}

// A set bit is not enough: 0x40 does not count as CGB, nor 0x02 as SGB. The columns are
// independent of the line, so 0xC0 with 0x03 still says Yes for SGB.
TEST(HeaderTexts, CompatibilityAndFlagColumns) {
  struct Case {
    std::uint8_t cgb, sgb;
    const char* line;
    const char* cgbText;
    const char* sgbText;
  } cases[] = {
      {0x00, 0x00, "Compatible with: GB", "No", "No"},
      {0x00, 0x03, "Compatible with: GB/SGB", "No", "Yes"},
      {0x80, 0x00, "Compatible with: CGB", "Yes", "No"},
      {0x80, 0x03, "Compatible with: CGB/SGB", "Yes", "Yes"},
      {0xC0, 0x03, "Compatible with: CGB only", "Yes", "Yes"},  // no "/SGB" on CGB-only
      {0x40, 0x02, "Compatible with: GB", "No", "No"},
  };
  for (const auto& c : cases) {
    const auto s = Summary(c.cgb, c.sgb);
    EXPECT_EQ(CompatibilityText(s), c.line);
    EXPECT_EQ(CgbText(s), c.cgbText);
    EXPECT_EQ(SgbText(s), c.sgbText);
  }
}

// One MBit is 131072 bytes: 196608 / 131072 = 1.5. Very small results switch to an exponent, as 1
// byte does, and 40000 bytes shows that the digits are not cut to six.
TEST(MBitText, GeneralFormatWithoutTrailingZeros) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0"},        {32768, "0.25"},          {131072, "1"},  {196608, "1.5"},
               {8388608, "64"}, {40000, "0.30517578125"}, {65536, "0.5"}, {1, "7.62939453125e-06"}};
  for (const auto& c : cases) EXPECT_EQ(MBitText(c.bytes), c.text) << c.bytes;
  // 0.25 has an exact float value, so comparing without a tolerance holds.
  EXPECT_EQ(BytesToMBit(32768), 0.25f);
}

TEST(DumperHeaderLabels, ValidHeader) {
  RomSpec spec;
  spec.title = "CAVE RUNNER";
  spec.cartType = 0x03;
  spec.romSizeCode = 0x02;
  spec.ramSizeCode = 0x02;
  spec.sgbFlag = 0x03;
  spec.destinationCode = 0x00;
  spec.headerChecksum = 0x9C;
  spec.globalChecksum = 0x3F2A;
  const auto s = ParseRomHeader(BuildRom(spec));
  const auto l = MakeDumperHeaderLabels(s, std::nullopt);
  EXPECT_TRUE(l.logoValid);
  EXPECT_EQ(l.logo, "Nintendo Logo valid");
  // The title keeps its full 16 characters: 11 for the name, then five spaces.
  EXPECT_EQ(l.title, "Title: CAVE RUNNER     ");
  EXPECT_EQ(l.iniTitle, "INI-Title: -");
  EXPECT_EQ(l.compatibility, "Compatible with: GB/SGB");
  EXPECT_EQ(l.cartType, "Cart type: MBC1 + RAM + Battery");
  EXPECT_EQ(l.romSize, "ROM-sizebyte indicates 1 MBit (8 banks) ROM");
  EXPECT_EQ(l.sramSize, "SRAM-sizebyte indicates 64 kbit (1 bank) SRAM");
  EXPECT_EQ(l.country, "Country code: Japan");
  // The 16-bit global checksum comes first, the 8-bit header checksum second.
  EXPECT_EQ(l.checksums, "CRC/CC: 0x3F2A/0x9C");
  EXPECT_EQ(MakeDumperHeaderLabels(s, std::string("Cave Runner DX")).iniTitle,
            "INI-Title: Cave Runner DX");
  // The summary above was parsed before this change, so the image has to be built and parsed
  // again.
  spec.destinationCode = 0x01;
  EXPECT_EQ(MakeDumperHeaderLabels(ParseRomHeader(BuildRom(spec)), std::nullopt).country,
            "Country code: International");
}

// With a bad logo even a given INI title is dropped. The two size labels become empty strings,
// while the other fields keep their prefix before the placeholder.
TEST(DumperHeaderLabels, InvalidLogo) {
  RomSpec spec;
  spec.validLogo = false;
  const auto l = MakeDumperHeaderLabels(ParseRomHeader(BuildRom(spec)), std::string("ignored"));
  EXPECT_FALSE(l.logoValid);
  EXPECT_EQ(l.logo, "Nintendo Logo invalid");
  EXPECT_EQ(l.title, "Title: not available");
  EXPECT_EQ(l.compatibility, "Compatible with: -");
  EXPECT_EQ(l.cartType, "Cart type: -");
  EXPECT_EQ(l.romSize, "");
  EXPECT_EQ(l.sramSize, "");
  EXPECT_EQ(l.country, "Country code: -");
  EXPECT_EQ(l.checksums, "CRC/CC: -/-");
  EXPECT_EQ(l.iniTitle, "INI Title: -");
}

}  // namespace
}  // namespace veltor::rom
