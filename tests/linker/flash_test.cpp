#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

#include "support/linker_fixture.h"
#include "support/temp_dir.h"

namespace veltor::linker {
namespace {

std::vector<std::uint8_t> RandomImage(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> image(size);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

// Programs banks [0, n) from `image` and answers the first failing result.
LinkerResult Flash(Linker& linker, const std::vector<std::uint8_t>& image, int n) {
  for (int bank = 0; bank < n; ++bank) {
    std::copy_n(image.begin() + bank * 16384, 16384, linker.bankBuffer.begin());
    if (const LinkerResult r = linker.ProgramBank(static_cast<std::uint16_t>(bank));
        r != result::kOk) {
      return r;
    }
  }
  return result::kOk;
}

struct FlashCase {
  int size;
  PortMode mode;
};
void PrintTo(const FlashCase& c, std::ostream* os) {
  *os << c.size << " Mbit, " << (c.mode == PortMode::kSpp ? "SPP" : "EPP");
}

class WholeChip : public ::testing::TestWithParam<FlashCase> {};

TEST_P(WholeChip, FlashesAndReadsBackEveryBank) {
  const FlashCase c = GetParam();
  LinkerFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(c.size, c.mode);
  const int banks = c.size * 8;
  // An older image is already on the chip: only erased-then-written data may remain.
  std::fill(cart.Chip().Data().begin(), cart.Chip().Data().end(), 0x5A);
  const auto image = RandomImage(std::size_t(banks) * 16384, static_cast<std::uint32_t>(c.size));
  ASSERT_EQ(Flash(f.linker, image, banks), result::kOk);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), cart.Chip().Data().begin()));
  for (int bank : {0, 1, banks / 2, banks - 1}) {
    f.linker.ReadRomBank(static_cast<std::uint16_t>(bank));
    EXPECT_TRUE(std::equal(f.linker.bankBuffer.begin(), f.linker.bankBuffer.begin() + 16384,
                           image.begin() + bank * 16384))
        << bank;
  }
  EXPECT_EQ(f.linker.ProgramBank(static_cast<std::uint16_t>(banks)), result::kBankBeyondChip);
}

INSTANTIATE_TEST_SUITE_P(
    AllSizesBothModes, WholeChip,
    ::testing::Values(FlashCase{4, PortMode::kSpp}, FlashCase{4, PortMode::kEpp},
                      FlashCase{16, PortMode::kSpp}, FlashCase{16, PortMode::kEpp},
                      FlashCase{64, PortMode::kSpp}, FlashCase{64, PortMode::kEpp}),
    [](const ::testing::TestParamInfo<FlashCase>& param) {
      return "Flash" + std::to_string(param.param.size) +
             (param.param.mode == PortMode::kSpp ? "Spp" : "Epp");
    });

TEST(ProgramBank, ASlowEventLoopNeverBreaksAChipsTimedLoad) {
  // Every pump costs 200 microseconds, as a desktop event loop can: pumping inside a page or
  // half-page load would make every bank fail.
  for (int size : {4, 16, 64}) {
    LinkerFixture f;
    virt::FlashCartridge& cart = f.InsertFlash(size, PortMode::kEpp);
    f.onPump = [&] { f.clock.Advance(200); };
    const auto image = RandomImage(2 * 16384, 7);
    EXPECT_EQ(Flash(f.linker, image, 2), result::kOk) << size;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), cart.Chip().Data().begin())) << size;
    EXPECT_GT(f.pumps, 64) << size;  // the window is still served, between pages
  }
}

TEST(VirtualChips, The64MbitWriteBufferTakesAtMost32Bytes) {
  for (const int count : {0x1F, 0x20}) {
    virt::FlashCartridge cart(64);
    virt::FlashChip& chip = cart.Chip();
    chip.Write(0x100, 0xE8, 0);  // ask for the write buffer
    EXPECT_EQ(chip.Read(0x100, 0) & 0x80, 0x80);
    chip.Write(0x100, static_cast<std::uint8_t>(count), 0);
    for (int i = 0; i <= count; ++i) chip.Write(0x100 + static_cast<std::uint32_t>(i), 0x00, 0);
    chip.Write(0x100, 0xD0, 0);
    const std::uint8_t status = chip.Read(0x100, 1000000);
    if (count == 0x1F) {
      EXPECT_EQ(status & 0x30, 0) << count;
      EXPECT_EQ(chip.Data()[0x11F], 0x00);  // all 32 programmed
    } else {
      EXPECT_EQ(status & 0x30, 0x30) << count;  // a command sequence error
      EXPECT_TRUE(std::all_of(chip.Data().begin() + 0x100, chip.Data().begin() + 0x121,
                              [](std::uint8_t b) { return b == 0xFF; }));
    }
  }
}

TEST(ProgramBank, ResultCodesFromFaults) {
  const auto image = RandomImage(2 * 16384, 7);
  {  // 4 Mbit: a page that never programs fails 16 times: 7.
    LinkerFixture f;
    f.InsertFlash(4, PortMode::kEpp).Chip().faults.brokenPage = 3;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kWriteFailed);
  }
  {  // 4 Mbit: a program that never ends: the toggle wait gives up, 7.
    LinkerFixture f;
    f.InsertFlash(4, PortMode::kEpp).Chip().faults.statusNeverReady = true;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kWriteFailed);
  }
  {  // 16 Mbit: a half page that reads back wrong ten times: 3.
    LinkerFixture f;
    f.InsertFlash(16, PortMode::kEpp).Chip().faults.brokenPage = 1;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kHalfPageWrong);
  }
  {  // 16 Mbit: status never ready: 13 after ten attempts, the cursor still moved on.
    LinkerFixture f;
    f.InsertFlash(16, PortMode::kEpp).Chip().faults.statusNeverReady = true;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kStatusTimeout);
    EXPECT_EQ(f.linker.cursor, 128);
  }
  {  // 16 Mbit: a program that reports its failure bit on every attempt: 2.
    LinkerFixture f;
    f.InsertFlash(16, PortMode::kEpp).Chip().faults.programError = true;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kProgramFailed);
  }
  {  // 64 Mbit: an erase that never ends: 1.
    LinkerFixture f;
    f.InsertFlash(64, PortMode::kEpp).Chip().faults.statusNeverReady = true;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kEraseFailed);
  }
  {  // 64 Mbit: a page that never programs: the bank's verify fails, 8.
    LinkerFixture f;
    f.InsertFlash(64, PortMode::kEpp).Chip().faults.brokenPage = 5;
    EXPECT_EQ(Flash(f.linker, image, 1), result::kVerifyFailed);
  }
  {  // No flash cartridge: 5.
    LinkerFixture f;
    EXPECT_EQ(f.linker.ProgramBank(0), result::kSizeNotSupported);
  }
}

TEST(ProgramBank, SixtyFourMbitErasesAtBlockStartsOnly) {
  LinkerFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(64, PortMode::kEpp);
  ASSERT_EQ(Flash(f.linker, RandomImage(10 * 16384, 3), 10), result::kOk);
  // Bank 9 again, with other data: no erase, so bits can only be cleared and it reads back wrong.
  const auto other = RandomImage(16384, 4);
  std::copy(other.begin(), other.end(), f.linker.bankBuffer.begin());
  EXPECT_EQ(f.linker.ProgramBank(9), result::kVerifyFailed);
  // Bank 8 starts a block: the block is erased, bank 8 written, bank 9 left erased.
  std::copy(other.begin(), other.end(), f.linker.bankBuffer.begin());
  EXPECT_EQ(f.linker.ProgramBank(8), result::kOk);
  EXPECT_TRUE(std::all_of(cart.Chip().Data().begin() + 9 * 16384,
                          cart.Chip().Data().begin() + 10 * 16384,
                          [](std::uint8_t b) { return b == 0xFF; }));
}

// The cartridge's files as the virtual linker finds them at its start: each read into the chip
// or the SRAM as far as it fits, the rest erased (flash) or zero (SRAM); a missing file is made
// erased; a file larger than any image is passed over.
TEST(VirtualChips, TheCartridgeFilesAreReadAsFarAsTheyFit) {
  struct Case {
    std::uintmax_t chipBytes;  // 0: no file
    std::uintmax_t sramBytes;
  };
  const Case cases[] = {{100, 10},
                        {2u << 20, 128u << 10},
                        {(2u << 20) + 7, (128u << 10) + 3},
                        {0, 0},
                        {(16u << 20) + 1, 0}};
  for (const Case& c : cases) {
    veltor::testing::TempDir dir;
    const auto chipFile = dir / "flash16.gbc";
    const auto sramFile = dir / "flash16.sram";
    const auto write = [](const std::filesystem::path& file, std::uintmax_t bytes) {
      if (bytes == 0) return;
      std::ofstream out(file, std::ios::binary);
      for (std::uintmax_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i % 251));
    };
    write(chipFile, c.chipBytes);
    write(sramFile, c.sramBytes);
    virt::FlashCartridge cart(16, chipFile, sramFile);
    const std::vector<std::uint8_t>& chip = cart.Chip().Data();
    ASSERT_EQ(chip.size(), 2u << 20);
    const std::uintmax_t readChip = c.chipBytes > (16u << 20) ? 0 : c.chipBytes;
    for (std::size_t i = 0; i < chip.size(); ++i) {
      const std::uint8_t want = i < readChip ? static_cast<std::uint8_t>(i % 251) : 0xFF;
      ASSERT_EQ(chip[i], want) << c.chipBytes << " at " << i;
    }
    const std::vector<std::uint8_t>& sram = cart.Sram();
    for (std::size_t i = 0; i < sram.size(); ++i) {
      const std::uint8_t want = i < c.sramBytes ? static_cast<std::uint8_t>(i % 251) : 0x00;
      ASSERT_EQ(sram[i], want) << c.sramBytes << " at " << i;
    }
    EXPECT_TRUE(std::filesystem::exists(chipFile));
    EXPECT_TRUE(std::filesystem::exists(sramFile));
  }
}

}  // namespace
}  // namespace veltor::linker
