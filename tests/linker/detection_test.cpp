/*
 * Checks how the linker is found: a probe of one port in one mode, the repeated poll, and the
 * identification that tells flash chips apart. A LinkerFixture supplies the virtual device, a
 * Linker on it and the logged lines. What a poll finds stays in the linker's flags and indicators,
 * so the tests swap the cartridge or silence the device between polls and compare what changed.
 * They set pollAllowed before the first poll.
 */
#include <gtest/gtest.h>

#include "support/linker_fixture.h"
#include "support/rom_builder.h"

namespace veltor::linker {
namespace {

TEST(ProbeLinker, AnswersOnlyWhereAndHowTheLinkerIs) {
  LinkerFixture sppOnly(true, false);
  EXPECT_TRUE(sppOnly.linker.ProbeLinker(0x378, PortMode::kSpp));
  // Address and mode must both match: the device is at 0x378 but does not answer in this mode. The
  // second fixture shows the same the other way round.
  EXPECT_FALSE(sppOnly.linker.ProbeLinker(0x378, PortMode::kEpp));
  EXPECT_FALSE(sppOnly.linker.ProbeLinker(0x278, PortMode::kSpp));
  LinkerFixture eppOnly(false, true);
  EXPECT_TRUE(eppOnly.linker.ProbeLinker(0x378, PortMode::kEpp));
  EXPECT_FALSE(eppOnly.linker.ProbeLinker(0x378, PortMode::kSpp));
}

TEST(PollLinker, AutomaticScanFindsTheLinkerAndTheCartridge) {
  LinkerFixture f(true, false, 0x278);  // at LPT2, SPP only
  f.device.Insert(std::make_unique<virt::FlashCartridge>(16));
  f.linker.Session().pollAllowed = true;
  f.linker.PollLinker(false, true, false);
  EXPECT_EQ(f.lines.texts,
            (std::vector<std::string>{"Paravox detected at $0278. Using SPP-mode.",
                                      "Paravox enabled.", "16 MBit catridge detected."}));
  EXPECT_EQ(f.linker.indicators.portText, "$0278/SPP");
  EXPECT_TRUE(f.linker.flags.portSettled);
  EXPECT_TRUE(f.linker.indicators.cart16Shown);
  // 16 Mbit are 2 MiB, which makes 128 banks of 16 KiB.
  EXPECT_EQ(f.linker.cartBankCount, 128);
  EXPECT_EQ(f.linker.mapperType, mapper::kFlash);

  // Unplugged, then back: each change logged once, the size again.
  f.lines.texts.clear();
  // With the limit set to the accesses already made, the device falls silent from here on; 0
  // switches the fault off again. Polling twice in each state shows that only the change is
  // logged: four polls leave three lines.
  f.device.faults.vanishAfter = f.device.counters.Total();
  f.linker.PollLinker(false, true, false);
  f.linker.PollLinker(false, true, false);
  f.device.faults.vanishAfter = 0;
  f.linker.PollLinker(false, true, false);
  f.linker.PollLinker(false, true, false);
  EXPECT_EQ(f.lines.texts, (std::vector<std::string>{"Paravox disabled.", "Paravox enabled.",
                                                     "16 MBit catridge detected."}));
}

TEST(PollLinker, ExactlyOneCartridgePictureWhateverWasReadOrInsertedBefore) {
  LinkerFixture f;
  // The flags come in the order 4, 16, 64 Mbit, plain. They are read afresh at each call, so one
  // lambda serves before and after every poll.
  auto pictures = [&] {
    const LinkerIndicators& i = f.linker.indicators;
    return std::vector<bool>{i.cart4Shown, i.cart16Shown, i.cart64Shown, i.plainCartShown};
  };
  f.linker.Session().pollAllowed = true;
  testing::RomSpec spec;
  spec.title = "PLAIN";
  f.device.Insert(std::make_unique<virt::RomCartridge>(testing::BuildRom(spec)));
  f.linker.PollLinker(false, true, false);
  EXPECT_EQ(pictures(), (std::vector<bool>{false, false, false, true}));
  // A flash cartridge in its place: the plain cartridge's picture goes.
  f.device.Insert(std::make_unique<virt::FlashCartridge>(4));
  f.linker.PollLinker(false, true, false);
  EXPECT_EQ(pictures(), (std::vector<bool>{true, false, false, false}));
  // The 4 Mbit chip is still found after a read left an even bank (not bank 1) selected.
  for (std::uint16_t bank : {2, 4, 0, 31}) {
    // A 4 Mbit chip has 32 banks, so 31 is its last one and the only odd number in this list.
    f.linker.ReadRomBank(bank);
    f.linker.PollLinker(false, true, false);
    EXPECT_EQ(f.linker.cartSizeMbit, 4) << bank;
    EXPECT_EQ(pictures(), (std::vector<bool>{true, false, false, false})) << bank;
  }
}

TEST(PollLinker, FixedPortAndNoLinker) {
  LinkerFixture f;
  f.linker.Session().pollAllowed = true;
  f.linker.scanMethod = ScanMethod::kLpt1;
  f.linker.basePort = 0x278;  // nothing there
  f.linker.PollLinker(false, true, false);
  EXPECT_TRUE(f.lines.texts.empty());  // neither enabled nor disabled is shown
  EXPECT_FALSE(f.linker.flags.portSettled);
  f.linker.basePort = 0x378;
  f.linker.PollLinker(false, true, false);
  EXPECT_EQ(f.linker.indicators.portText, "$0378/EPP");  // EPP is tried first
  f.linker.scanMethod = ScanMethod::kNone;
  // The last argument is true here, unlike in the other polls, and refreshDumper still comes back
  // false as there is no usable linker.
  const PollOutcome out = f.linker.PollLinker(false, true, true);
  EXPECT_FALSE(f.linker.flags.portSettled);
  EXPECT_FALSE(f.linker.flags.linkerUsable);
  EXPECT_FALSE(out.refreshDumper);
  EXPECT_EQ(f.lines.texts.back(), "Paravox disabled.");
}

TEST(IdentifyFlashCart, EachChipAndPlainCartridges) {
  for (int size : {4, 16, 64}) {
    for (PortMode mode : {PortMode::kSpp, PortMode::kEpp}) {
      LinkerFixture f;
      f.InsertFlash(size, mode);
      // One Mbit is eight banks of 16 KiB, so the sizes give 32, 128 and 512. The count is already
      // set because InsertFlash has identified the chip; the call below does it a second time.
      EXPECT_EQ(f.linker.cartBankCount, size * 8);
      // Identification leaves the chip reading its array.
      EXPECT_EQ(f.linker.IdentifyFlashCart(), size);
    }
  }
  // A plain cartridge is no flash cartridge; its header shows the plain-cartridge picture.
  LinkerFixture f;
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t logo[] = {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73,
                               0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D, 0x00, 0x08, 0x11, 0x1F,
                               0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD,
                               0xD9, 0x99, 0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC,
                               0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};
  // These 48 bytes fill 0x104 to 0x133 of the header. The rest of the image is zero, so nothing
  // else in it can bring up the picture.
  std::copy(std::begin(logo), std::end(logo), rom.begin() + 0x104);
  f.device.Insert(std::make_unique<virt::RomCartridge>(rom));
  f.linker.Session().pollAllowed = true;
  f.linker.PollLinker(false, true, false);
  EXPECT_EQ(f.linker.cartSizeMbit, 0);
  EXPECT_TRUE(f.linker.indicators.plainCartShown);
}

// Answers 0xC2 at 0x0000 but nothing useful at 0x0002, and records the chip writes it sees.
class HalfSixteen : public virt::VirtualCartridge {
 public:
  // The answer depends on the address alone and not on the commands sent, so the chip seems to
  // start a 16 Mbit ID and never completes it.
  std::uint8_t Read(std::uint16_t address, std::uint64_t) override {
    return address == 0 ? 0xC2 : 0x00;
  }
  // Ordinary writes are dropped, which keeps the list to what arrives through FlashWrite.
  void Write(std::uint16_t, std::uint8_t, std::uint64_t) override {}
  void FlashWrite(std::uint16_t, std::uint8_t value, std::uint64_t) override {
    writes.push_back(value);
  }
  std::vector<std::uint8_t> writes;
};

TEST(IdentifyFlashCart, A16MbitAnswerCutShortIsResetThenTriedAs64Mbit) {
  LinkerFixture f;
  auto cart = std::make_unique<HalfSixteen>();
  // The reference is taken before the move. The device owns the cartridge afterwards, and the
  // reference holds for as long as it stays inserted.
  HalfSixteen& chip = *cart;
  f.device.Insert(std::move(cart));
  ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
  EXPECT_EQ(f.linker.IdentifyFlashCart(), 0);
  // 4 Mbit entry (six writes), 16 Mbit ID (three), its reset (three), then the 64 Mbit query.
  const std::vector<std::uint8_t> expected = {0xAA, 0x55, 0x80, 0xAA, 0x55, 0x60, 0xAA,
                                              0x55, 0x90, 0xAA, 0x55, 0xF0, 0x98};
  // The counts add up to 6 + 3 + 3 + 1 = 13 values. The reset ending in 0xF0 has to come before
  // 0x98, so that the next query does not meet a chip still in ID mode.
  EXPECT_EQ(chip.writes, expected);
  // A failed identification sets no bank count, in step with the size of 0.
  EXPECT_EQ(f.linker.cartBankCount, 0);
}

}  // namespace
}  // namespace veltor::linker
