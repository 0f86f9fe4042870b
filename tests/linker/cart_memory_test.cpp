#include <gtest/gtest.h>

#include "base/text_file.h"
#include "support/linker_fixture.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::linker {
namespace {

// A ROM image of `banks` banks whose every byte names its bank (first byte of each bank) and
// whose header asks for `type`.
std::vector<std::uint8_t> BankedRom(int banks, std::uint8_t type, std::uint8_t ramCode) {
  testing::RomSpec spec;
  spec.size = static_cast<std::size_t>(banks) * 16384;
  spec.cartType = type;
  spec.ramSizeCode = ramCode;
  auto rom = testing::BuildRom(spec);
  for (int b = 1; b < banks; ++b) {
    rom[static_cast<std::size_t>(b) * 16384] = static_cast<std::uint8_t>(b);
    rom[static_cast<std::size_t>(b) * 16384 + 1] = static_cast<std::uint8_t>(b >> 8);
  }
  return rom;
}

TEST(MapperType, FromTheCartridgeTypeByte) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0x00, 4}, {0x01, 0}, {0x03, 0}, {0xFF, 0}, {0x05, 1}, {0x06, 1}, {0x0F, 2},
      {0x13, 2}, {0x19, 3}, {0x1E, 3}, {0x04, 6}, {0x20, 6}, {0xFC, 6}};
  for (const auto& [type, mapperType] : cases) EXPECT_EQ(MapperTypeFor(type), mapperType) << +type;
}

TEST(ReadRomBank, EveryMapperReachesEveryBank) {
  struct Case {
    std::uint8_t type;
    int banks;
  };
  // MBC1 is read through its own bank selection, which cannot reach 0x20, 0x40 and 0x60.
  for (const Case c :
       {Case{0x19, 512}, Case{0x13, 128}, Case{0x06, 16}, Case{0x00, 2}, Case{0x03, 32}}) {
    for (PortMode mode : {PortMode::kSpp, PortMode::kEpp}) {
      LinkerFixture f;
      const auto rom = BankedRom(c.banks, c.type, 0);
      f.device.Insert(std::make_unique<virt::RomCartridge>(rom));
      ASSERT_TRUE(f.linker.ProbeLinker(0x378, mode));
      f.linker.SetMapperType();
      EXPECT_EQ(f.linker.mapperType, MapperTypeFor(c.type));
      for (int bank = 0; bank < c.banks; bank += std::max(1, c.banks / 16)) {
        f.linker.ReadRomBank(static_cast<std::uint16_t>(bank));
        ASSERT_TRUE(std::equal(f.linker.bankBuffer.begin(), f.linker.bankBuffer.begin() + 16384,
                               rom.begin() + bank * 16384))
            << "type " << +c.type << " bank " << bank;
        EXPECT_EQ(f.linker.VerifyRomBank(static_cast<std::uint16_t>(bank)), result::kOk);
      }
    }
  }
}

TEST(ReadRomBank, Mbc1Banks0x20And0x40And0x60ComeThroughTheLowerWindow) {
  LinkerFixture f;
  f.device.Insert(std::make_unique<virt::RomCartridge>(BankedRom(128, 0x01, 0)));
  ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
  f.linker.SetMapperType();
  // Selected the ordinary way the chip answers 0x21 in the upper window...
  f.linker.ReadCartHeader(0x20);
  EXPECT_EQ(f.linker.bankBuffer[0], 0x21);
  // ... so block reads take those banks from the lower window in mode 1.
  for (int bank : {0x20, 0x40, 0x60, 0x25}) {
    f.linker.ReadRomBank(static_cast<std::uint16_t>(bank));
    EXPECT_EQ(f.linker.bankBuffer[0], bank) << bank;
    EXPECT_EQ(f.linker.VerifyRomBank(static_cast<std::uint16_t>(bank)), result::kOk) << bank;
  }
}

TEST(ReadRomBank, CostsExactlyTheProtocolsAccesses) {
  // Per page: three register writes, a select, control 0x00 and 256 reads; 64 pages.
  // SPP: 3 x 7 + 5 + 1 + 256 x 6 = 1,563 per page; EPP: 3 x 4 + 3 + 1 + 256 = 272 per page.
  // The flash cartridge's bank selection adds two mapper writes (SPP 29, EPP 17 accesses each).
  const std::pair<PortMode, std::uint64_t> cases[] = {{PortMode::kSpp, 64 * 1563 + 2 * 29},
                                                      {PortMode::kEpp, 64 * 272 + 2 * 17}};
  for (const auto& [mode, accesses] : cases) {
    LinkerFixture f;
    f.InsertFlash(16, mode);
    const std::uint64_t before = f.device.counters.Total();
    f.linker.ReadRomBank(5);
    EXPECT_EQ(f.device.counters.Total() - before, accesses);
  }
}

TEST(Sram, FlashCartridgeBanksVerifiedBothWays) {
  for (PortMode mode : {PortMode::kSpp, PortMode::kEpp}) {
    LinkerFixture f;
    virt::FlashCartridge& cart = f.InsertFlash(16, mode);
    for (std::uint8_t bank : {0, 7, 15}) {
      for (int i = 0; i < 8192; ++i) f.linker.bankBuffer[i] = static_cast<std::uint8_t>(i + bank);
      ASSERT_EQ(f.linker.WriteSramBankVerified(bank), result::kOk);
    }
    EXPECT_EQ(cart.Sram()[7 * 8192 + 1], 8);
    EXPECT_EQ(cart.Sram()[15 * 8192], 15);
    ASSERT_EQ(f.linker.ReadSramBankVerified(7), result::kOk);
    EXPECT_EQ(f.linker.bankBuffer[0], 7);
    // The unlock sequence's own writes never land in the SRAM.
    EXPECT_EQ(cart.Sram()[0], 0);
    EXPECT_EQ(cart.Sram()[0x100], 0);
    const std::uint8_t kept = f.linker.bankBuffer[5];
    EXPECT_EQ(f.linker.ReadSramBank(16), result::kSramBankTooHigh);
    EXPECT_EQ(f.linker.bankBuffer[5], kept);
    cart.sramFaults.unstableBank = 3;
    EXPECT_EQ(f.linker.ReadSramBankVerified(3), result::kSramUnstable);
    EXPECT_EQ(f.linker.WriteSramBankVerified(3), result::kSramUnstable);
  }
}

TEST(Sram, OrdinaryCartridgesKeepTheirSaves) {
  testing::TempDir dir;
  // MBC5 with 128 KiB: bank 9 reaches its own part of the save file.
  {
    LinkerFixture f;
    f.device.Insert(std::make_unique<virt::RomCartridge>(BankedRom(8, 0x1B, 4), dir / "g.sav"));
    ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
    f.linker.SetMapperType();
    std::fill_n(f.linker.bankBuffer.begin(), 8192, 0x99);
    ASSERT_EQ(f.linker.WriteSramBankVerified(9), result::kOk);
    EXPECT_TRUE(f.device.Persist());
  }
  const std::string sav = base::ReadFileBytes(dir / "g.sav", veltor::testing::kReadAll);
  ASSERT_EQ(sav.size(), 131072u);
  EXPECT_EQ(static_cast<std::uint8_t>(sav[9 * 8192]), 0x99);
  EXPECT_EQ(static_cast<std::uint8_t>(sav[8 * 8192]), 0x00);
  // MBC2: 512 values of four bits, read back with the high nibble set.
  LinkerFixture f;
  f.device.Insert(std::make_unique<virt::RomCartridge>(BankedRom(4, 0x06, 0)));
  ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
  f.linker.SetMapperType();
  std::fill_n(f.linker.bankBuffer.begin(), 8192, 0x3C);
  f.linker.WriteSramBank(0);
  f.linker.ReadSramBank(0);
  EXPECT_EQ(f.linker.bankBuffer[0], 0xFC);
  EXPECT_EQ(f.linker.bankBuffer[511], 0xFC);
}

TEST(VirtualCartridges, FlashCartridgesPersistAsPlainFiles) {
  testing::TempDir dir;
  {
    LinkerFixture f;
    auto cart = std::make_unique<virt::FlashCartridge>(4, dir / "flash4.gbc", dir / "flash4.sram");
    f.device.Insert(std::move(cart));
    EXPECT_EQ(std::filesystem::file_size(dir / "flash4.gbc"), 524288u);  // made at once, erased
    EXPECT_EQ(std::filesystem::file_size(dir / "flash4.sram"), 32768u);
    ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
    ASSERT_EQ(f.linker.IdentifyFlashCart(), 4);
    std::fill_n(f.linker.bankBuffer.begin(), 16384, 0x42);
    ASSERT_EQ(f.linker.ProgramBank(2), result::kOk);
    EXPECT_TRUE(f.device.Persist());
    EXPECT_FALSE(f.device.Persist());  // nothing changed since
  }
  const std::string chip = base::ReadFileBytes(dir / "flash4.gbc", veltor::testing::kReadAll);
  EXPECT_EQ(chip[2 * 16384], 0x42);
  EXPECT_EQ(static_cast<std::uint8_t>(chip[0]), 0xFF);
  // The next run finds it again.
  LinkerFixture f;
  f.device.Insert(
      std::make_unique<virt::FlashCartridge>(4, dir / "flash4.gbc", dir / "flash4.sram"));
  ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
  f.linker.IdentifyFlashCart();
  f.linker.ReadRomBank(2);
  EXPECT_EQ(f.linker.bankBuffer[100], 0x42);
}

}  // namespace
}  // namespace veltor::linker
