// The menu's request to start a game and what a cartridge's mapper makes of the entry it names.
#include "multirom/menu_hand_off.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rom/menu_table.h"
#include "support/rom_builder.h"

namespace veltor::multirom {
namespace {

namespace mt = rom::menu_table;
constexpr std::size_t kUnit = 0x8000;

TEST(MenuHandOff, OnlyAWholeRequestNamesAnEntry) {
  const struct {
    std::array<std::uint8_t, hand_off::kLength> bytes;
    std::optional<std::uint8_t> index;
  } cases[] = {
      {{'V', 'G', 0, 0xFF, 0}, 0},
      {{'V', 'G', 2, 0xFD, 0}, 2},
      {{'V', 'G', 254, 0x01, 0}, 254},
      {{'V', 'G', 2, 0xFD, 1}, 2},           // an answer already there does not hide the request
      {{0, 'G', 2, 0xFD, 0}, std::nullopt},  // the marker is written last: not yet
      {{'V', 0, 2, 0xFD, 0}, std::nullopt},
      {{'V', 'G', 2, 0xFC, 0}, std::nullopt},  // a torn or stray index
      {{0, 0, 0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HandOffRequest(c.bytes), c.index) << int(c.bytes[2]) << " " << int(c.bytes[3]);
  }
}

// A MultiROM image put together by hand: the menu's table points at whatever the test wants.
struct Image {
  std::vector<std::uint8_t> bytes;
  explicit Image(std::size_t units, const char* signature = "VELTOR v2") {
    testing::RomSpec menu;
    menu.menuSignature = signature;
    menu.filler = 0xFF;
    bytes = testing::BuildRom(menu);
    bytes[mt::kCount] = 0;
    bytes.resize(units * kUnit, 0xFF);
  }
  void Entry(int i, std::uint8_t unit, std::uint8_t mask) {
    bytes[mt::kCount] = static_cast<std::uint8_t>(std::max<int>(bytes[mt::kCount], i + 1));
    bytes[mt::kFirstEntry + i * mt::kEntrySize + mt::kStartUnit] = unit;
    bytes[mt::kFirstEntry + i * mt::kEntrySize + mt::kRomSizeMask] = mask;
  }
  void Game(std::size_t unit, const testing::RomSpec& spec) {
    const auto rom = testing::BuildRom(spec);
    std::copy(rom.begin(), rom.end(), bytes.begin() + static_cast<std::ptrdiff_t>(unit * kUnit));
  }
};

TEST(MenuHandOff, TheEntrysUnitsAreTheGameAndItsHeaderGivesTheSave) {
  Image image(8);
  testing::RomSpec plain;
  testing::RomSpec mbc2;
  mbc2.cartType = 0x06;
  testing::RomSpec big;
  big.size = 2 * kUnit;
  big.cartType = 0x1B;
  big.ramSizeCode = 0x03;
  testing::RomSpec sixtyFour;
  sixtyFour.cartType = 0x03;
  sixtyFour.ramSizeCode = 0x02;
  image.Game(1, plain);
  image.Game(2, mbc2);
  image.Game(3, big);
  image.Game(7, sixtyFour);
  image.Entry(0, 1, 0);
  image.Entry(1, 2, 0);
  image.Entry(2, 3, 3);  // a block of four units, 3..6: the mask, not the header, decides
  image.Entry(3, 7, 3);  // four units asked for, one there: cut at the image's end
  image.Entry(4, 0, 0);  // the menu itself
  image.Entry(5, 8, 0);  // beyond the image
  image.Entry(6, 4, 0);  // the big game's second unit: no header there
  const struct {
    unsigned index;
    bool found;
    std::size_t offset;
    std::size_t size;
    std::uint32_t saveBytes;
  } cases[] = {
      {0, true, 1 * kUnit, kUnit, 0},
      {1, true, 2 * kUnit, kUnit, 256},
      {2, true, 3 * kUnit, 4 * kUnit, 32768},
      {3, true, 7 * kUnit, kUnit, 8192},
      {4, false, 0, 0, 0},
      {5, false, 0, 0, 0},
      {6, false, 0, 0, 0},
      {7, false, 0, 0, 0},  // past the count
  };
  for (const auto& c : cases) {
    const auto g = GameOfEntry(image.bytes, c.index);
    ASSERT_EQ(g.has_value(), c.found) << c.index;
    if (!g) continue;
    EXPECT_EQ(g->offset, c.offset) << c.index;
    EXPECT_EQ(g->size, c.size) << c.index;
    EXPECT_EQ(g->saveBytes, c.saveBytes) << c.index;
  }
}

TEST(MenuHandOff, OnlyOurSecondTableVersionIsAnswered) {
  for (const char* signature : {"VELTOR v2", "VELTOR", "", "OTHER v2"}) {
    Image image(2, signature);
    image.Game(1, testing::RomSpec{});
    image.Entry(0, 1, 0);
    const bool ours = std::string(signature) == "VELTOR v2";
    EXPECT_EQ(SpeaksHandOff(image.bytes), ours) << signature;
    EXPECT_EQ(GameOfEntry(image.bytes, 0).has_value(), ours) << signature;
  }
  Image alone(1);  // the menu without any game unit
  EXPECT_FALSE(SpeaksHandOff(alone.bytes));
}

TEST(MenuHandOff, ThePreviewOnlyMarkAtItsPlace) {
  Image image(1);
  EXPECT_FALSE(IsPreviewOnlyMenu(image.bytes));
  std::copy(kPreviewOnlyMark.begin(), kPreviewOnlyMark.end(),
            image.bytes.begin() + kPreviewOnlyMarkOffset);
  EXPECT_TRUE(IsPreviewOnlyMenu(image.bytes));
  image.bytes[kPreviewOnlyMarkOffset + kPreviewOnlyMark.size() - 1] ^= 1;
  EXPECT_FALSE(IsPreviewOnlyMenu(image.bytes));
  EXPECT_FALSE(IsPreviewOnlyMenu(std::vector<std::uint8_t>(0x70, 0)));  // too short to hold it
}

}  // namespace
}  // namespace veltor::multirom
