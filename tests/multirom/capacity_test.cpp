/*
 * Checks how save memory is divided among the games of a list and how the capacity display is
 * worked out from the same entries. The layout tests pass entries and a bank count to AllocateSram
 * and compare type, bank and slot code game by game. The capacity tests go through
 * RefreshCapacity, whose result also decides whether the flash gauge may be reset. Nothing here
 * touches a file: the entries carry only SRAM size, share text and ROM size.
 */
#include "multirom/capacity.h"

#include <gtest/gtest.h>

namespace veltor::multirom {
namespace {

using catalogue::Column;

// The default size is exactly one 32 KiB unit, or 0.25 Mbit, which makes the ROM totals easy to
// add up.
MultiRomEntry Game(const char* kbit, const char* share = "No", std::uint64_t size = 32768) {
  MultiRomEntry e;
  e.sramKbit = kbit;
  e.Cell(Column::kShare) = share;
  e.sizeBytes = std::to_string(size);
  return e;
}

struct Expected {
  std::uint8_t type;
  int bank;
  std::uint8_t slotCode;
};

// For type 0, a game without SRAM, bank and slot code are not compared. The last argument is the
// number of banks in use, not the highest bank.
void ExpectLayout(const SramLayout& got, const std::vector<Expected>& want, int banks) {
  ASSERT_EQ(got.entries.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rom::Number(got.entries[i].type), want[i].type) << i;
    if (want[i].type == 0) continue;
    EXPECT_EQ(got.entries[i].bank, want[i].bank) << i;
    EXPECT_EQ(got.entries[i].slotCode, want[i].slotCode) << i;
  }
  EXPECT_EQ(got.banks, banks);
}

TEST(AllocateSram, BigGamesUpwardSmallGamesDownwardSharedAtTheTop) {
  // 64 kbit takes one bank and 256 kbit takes four, so the third game covers banks 2 to 5 and six
  // are in use.
  ExpectLayout(AllocateSram({Game("64"), Game("64"), Game("256")}, 16),
               {{3, 0, 0}, {3, 1, 0}, {4, 2, 0}}, 6);
  // Two 16-kbit games go into bank 15 and the third opens bank 14. The 2-kbit game still finds
  // room in bank 15, so small games fill gaps before a new bank is taken.
  ExpectLayout(AllocateSram({Game("16"), Game("16"), Game("16"), Game("2")}, 16),
               {{2, 15, 0x48}, {2, 15, 0x50}, {2, 14, 0x48}, {1, 15, 0x38}}, 2);
  ExpectLayout(AllocateSram({Game("2"), Game("2"), Game("2"), Game("2"), Game("2")}, 16),
               {{1, 15, 0x22}, {1, 15, 0x23}, {1, 15, 0x24}, {1, 15, 0x25}, {1, 15, 0x26}}, 1);
  // Shared games all start at the same bank, and the largest sets the size of the block: four
  // banks for 256 kbit, so 16 - 4 = 12. The spelling of "yes" doesn't matter.
  ExpectLayout(AllocateSram({Game("64", "Yes"), Game("64", "yes"), Game("256", "YES")}, 16),
               {{3, 12, 0}, {3, 12, 0}, {4, 12, 0}}, 4);
  ExpectLayout(AllocateSram({Game("64", "Yes"), Game("64", "Yes")}, 16), {{3, 15, 0}, {3, 15, 0}},
               1);
  // Shared small games sit in the shared bank; the others start below it.
  ExpectLayout(AllocateSram({Game("2", "Yes"), Game("2"), Game("1024"), Game("0")}, 16),
               {{1, 15, 0}, {1, 14, 0x22}, {0, 0, 0}, {0, 0, 0}}, 2);
  // On a four-bank cartridge the top is bank 3; no cartridge counts as sixteen banks.
  ExpectLayout(AllocateSram({Game("2")}, 4), {{1, 3, 0x22}}, 1);
  ExpectLayout(AllocateSram({Game("2")}, 0), {{1, 15, 0x22}}, 1);
  ExpectLayout(AllocateSram({}, 16), {}, 0);
}

TEST(AllocateSram, ThirtyTwoKbitGamesFillOneBankThenTheNext) {
  // A bank takes 29 of these 2-kbit games, with slot codes 0x22 to 0x3E. The thirtieth starts
  // again at 0x22 in bank 14.
  const std::vector<MultiRomEntry> games(30, Game("2"));
  const SramLayout got = AllocateSram(games, 16);
  for (int i = 0; i < 29; ++i) {
    EXPECT_EQ(got.entries[static_cast<std::size_t>(i)].bank, 15);
    EXPECT_EQ(got.entries[static_cast<std::size_t>(i)].slotCode, 0x22 + i);
  }
  EXPECT_EQ(got.entries[29].bank, 14);
  EXPECT_EQ(got.entries[29].slotCode, 0x22);
  EXPECT_EQ(got.banks, 2);
}

TEST(RefreshCapacity, LinesColoursAndGauge) {
  // No cartridge, empty list: the menu alone, nothing red, the gauge against 64 Mbit.
  Capacity c = RefreshCapacity({}, 0, 0);
  EXPECT_EQ(c.romLine, "ROM: 0.25 Mbit used.");
  EXPECT_EQ(c.ramLine, "RAM: 0 kbit SRAM used.");
  EXPECT_FALSE(c.romRed || c.ramRed);
  EXPECT_EQ(c.gauge, 0);
  EXPECT_EQ(c.cartSramBanks, 16);
  EXPECT_TRUE(c.resetFlashProgress);
  EXPECT_EQ(c.rememberedCartMbit, 64);

  // Four Mbit, two unshared 256-kbit games: 512 kbit used, 256 too much.
  c = RefreshCapacity({Game("256"), Game("256")}, 4, 64);
  EXPECT_EQ(c.ramLine, "RAM: 512 kbit SRAM used. 256 kbit too much");
  EXPECT_TRUE(c.ramRed);
  EXPECT_EQ(c.romLine, "ROM: 0.75 Mbit used. 3.25 MBit free.");
  EXPECT_FALSE(c.romRed);
  EXPECT_EQ(c.cartSramBanks, 4);
  EXPECT_EQ(c.rememberedCartMbit, 4);

  // Exactly full: 100, yellow, 0 MBit free; one unit more is too much and red.
  c = RefreshCapacity({Game("0", "", 512 * 1024 - 32768)}, 4, 4);
  EXPECT_EQ(c.gauge, 100);
  EXPECT_EQ(c.gaugeColour, GaugeColour::kFull);
  EXPECT_EQ(c.romLine, "ROM: 4 Mbit used. 0 MBit free.");
  EXPECT_TRUE(c.fits);
  c = RefreshCapacity({Game("0", "", 512 * 1024)}, 4, 4);
  // The gauge stops at 100 although 4.25 of 4 Mbit is used; only the colour tells full from too
  // much.
  EXPECT_EQ(c.gauge, 100);
  EXPECT_EQ(c.gaugeColour, GaugeColour::kAbove);
  EXPECT_EQ(c.romLine, "ROM: 4.25 Mbit used. 0.25 MBit too much.");
  EXPECT_TRUE(c.romRed);
  EXPECT_FALSE(c.fits);
  // Without a cartridge the gauge measures against the remembered size, nothing is red.
  c = RefreshCapacity({Game("0", "", 512 * 1024)}, 0, 4);
  EXPECT_EQ(c.gauge, 100);
  EXPECT_FALSE(c.romRed);
  EXPECT_EQ(c.romLine, "ROM: 4.25 Mbit used.");
  c = RefreshCapacity({Game("0", "", 1024 * 1024)}, 16, 64);
  EXPECT_EQ(c.gauge, 51);  // (32768 + 1 MiB) x 100 / 2 MiB
  EXPECT_EQ(c.gaugeColour, GaugeColour::kBelow);
}

}  // namespace
}  // namespace veltor::multirom

namespace veltor::multirom {
namespace {

TEST(Capacity, TheFlashGaugeGoesBackOnlyWithoutACartridgeAndNeverDuringAFlash) {
  std::vector<MultiRomEntry> none;
  const struct {
    int cart;
    bool flashing;
    bool failedFlashShown;  // a failed flash's outcome held on the panel
    bool reset;
    bool statusStays;
  } cases[] = {{0, false, false, true, false},
               {0, true, false, false, true},
               {16, false, false, false, true},
               {0, false, true, true, true}};
  for (const auto& c : cases) {
    const Capacity cap = RefreshCapacity(none, c.cart, 16);
    linker::LinkerIndicators ui;
    ui.gaugeProgress = 7;
    ui.gaugeCaption = "40 %";
    ui.statusVisible = true;
    ui.outcomeHeld = c.failedFlashShown;
    // A reset needs both no cartridge and no flash under way. It sets the gauge to 1, not 0, and
    // empties the caption.
    EXPECT_EQ(ResetFlashGauge(cap, c.flashing, ui), c.reset) << c.cart << c.flashing;
    EXPECT_EQ(ui.gaugeProgress, c.reset ? 1 : 7);
    EXPECT_EQ(ui.gaugeCaption.empty(), c.reset);
    // A reset also hides the status, unless a failed flash's outcome is held; then the gauge goes
    // back but the message stays.
    EXPECT_EQ(ui.statusVisible, c.statusStays);
  }
}

TEST(ShareWarning, OnlyAYesWarnsAndOnlyWhileTheSettingIsOn) {
  EXPECT_TRUE(ShareWarningDue("Yes", true));
  EXPECT_FALSE(ShareWarningDue("Yes", false));
  EXPECT_FALSE(ShareWarningDue("No", true));
  // A share cell that was never filled in counts as not shared.
  EXPECT_FALSE(ShareWarningDue("", true));
}

}  // namespace
}  // namespace veltor::multirom
