/*
 * Checks SRAM analysis, transfer, backup and trailer fix-up against virtual cartridges behind a
 * virtual linker, with real files in temporary directories. A test inserts a cartridge, lets
 * AnalyseCartSram fill the manager's rows (or sets rows and sramAnalysed by hand), and then loads
 * or saves by row number. Results are read from the written files, the cartridge's memory, the
 * manager's memo and the logged lines. Transfers are refused while sramAnalysed is false, so that
 * flag and the rows have to be in place first. Row numbers passed to the manager count from 1,
 * while the rows vector counts from 0.
 */
#include "sram/sram_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "linker/flash_writer.h"
#include "multirom/builder.h"
#include "platform/posix_file_access.h"
#include "sram/sram_backup.h"
#include "support/linker_fixture.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::sram {
namespace {

using linker::LinkerFixture;
using linker::PortMode;
namespace virt = linker::virt;

// Swallows the message, so a failed flash opens nothing on screen; FlashMultiRom learns of the
// failure from the flasher's Last() instead.
class Box : public base::ErrorBox {
 public:
  void ShowError(std::string_view) override {}
};

// Byte i is (i * 31 + seed * 7) mod 256: seed 1 starts 7, 38, 69. As 31 is odd, 256 bytes in a row
// take each value once and the sequence then repeats. Seeds that differ by less than 256 give
// different bytes at every position, so data from one row cannot pass for that of another.
std::string Pattern(std::size_t size, int seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
  return s;
}

// Members are built in the order they are declared, after the LinkerFixture base. Keep titles
// above manager: the constructor hands it over, and it has to exist by then.
struct SramFixture : LinkerFixture {
  SramFixture() : manager(linker, titles, log) {}
  std::string Bytes(const std::filesystem::path& p) {
    return base::ReadFileBytes(p, veltor::testing::kReadAll);
  }
  testing::TempDir dir;
  catalogue::TitleDatabase titles;
  SramManager manager;
};

// A MultiROM of five games with every kind of save, flashed onto a virtual cartridge.
void FlashMultiRom(SramFixture& f, int sizeMbit, std::uint8_t tableFill = 0x00) {
  f.InsertFlash(sizeMbit, PortMode::kEpp);
  testing::RomSpec menu;
  menu.menuSignature = "VELTOR v2";
  menu.contentEnd = 0x200;
  menu.filler = tableFill;  // the table area as the menu ROM leaves it
  // Only the directory is passed to the builder further down, not this file name, so a menu
  // written under another name would not be pointed out to it.
  testing::WriteRom(f.dir / "brismenu.gbc", menu);
  struct Game {
    const char* title;
    const char* kbit;
    const char* share;
  };
  const Game games[] = {{"TWO", "2", "No"},
                        {"SIXTEEN", "16", "No"},
                        {"SIXTYFOUR", "64", "No"},
                        {"BIG SAVE", "256", "No"},
                        {"SHARED", "64", "Yes"}};
  std::vector<multirom::MultiRomEntry> entries;
  int n = 0;
  for (const Game& g : games) {
    // Four banks of SRAM leave no room for the 256 kbit game beside the others.
    if (sizeMbit == 4 && std::string(g.kbit) == "256") continue;
    testing::RomSpec spec;
    spec.title = g.title;
    // Counted after the skip above, so the games that are written get 1, 2, 3 and so on without a
    // gap. The same number is the ROM's seed and its CRC text, which keeps the entries distinct.
    spec.seed = static_cast<std::uint32_t>(++n);
    const auto path = f.dir / (std::string(g.title) + ".gb");
    testing::WriteRom(path, spec);
    multirom::MultiRomEntry e;
    e.Cell(catalogue::Column::kTitle) = g.title;
    e.Cell(catalogue::Column::kFile) = path.string();
    e.Cell(catalogue::Column::kCrc) = std::to_string(n);
    e.Cell(catalogue::Column::kShare) = g.share;
    e.sizeBytes = "32768";
    e.sramKbit = g.kbit;
    entries.push_back(e);
  }
  multirom::MultiRomList list;
  list.Assign(entries);
  patches::PatchStore store;
  // The size is 4 for a 4 Mbit flash and 16 for every other sizeMbit.
  const multirom::BuildSources sources{
      list, store, f.titles, f.dir.Path(), {}, sizeMbit == 4 ? 4 : 16, f.log};
  // An ASSERT returns from the function it stands in, which is why this helper returns void. A
  // failure here ends the helper but not the calling test, which goes on to its own checks.
  ASSERT_EQ(multirom::BuildMultiRom(sources, f.dir / "multi.gbc").status,
            multirom::BuildResult::Status::kWritten);
  Box box;
  platform::PosixFileAccess files;
  linker::ImageFlasher flasher(f.linker, box);
  flasher.FlashImageFile(f.dir / "multi.gbc");
  ASSERT_TRUE(flasher.Last().ok);
}

// The parameter is the flash size in Mbit. With 4, FlashMultiRom leaves out the 256 kbit game, and
// the test has to expect four rows rather than five.
class MultiRomSaves : public ::testing::TestWithParam<int> {};

// Each row gets its own data from a file, is saved to another file, and the two are compared. The
// first row is then saved once more after the others were loaded, which would show a later load
// that had written over it.
TEST_P(MultiRomSaves, EveryGamesSaveRoundTrips) {
  SramFixture f;
  FlashMultiRom(f, GetParam());
  f.manager.AnalyseCartSram();
  ASSERT_TRUE(f.linker.sramAnalysed);
  EXPECT_EQ(f.manager.memo.front(), "\x95 VELTOR - cart found.");
  // Rows are expected in the order in which the games went into the list. The second value is the
  // save kind: 1 for 2 kbit, 2 for 16, 3 for 64 and 4 for 256.
  std::vector<std::pair<std::string, std::uint8_t>> expected = {
      {"2 kBit", 1}, {"16 kBit", 2}, {"64 kBit", 3}, {"256 kBit", 4}, {"64 kBit", 3}};
  // Bytes of save data in the file. A 2 kbit save counts 512, not 256, because the file spends a
  // whole byte on each 4-bit value.
  std::vector<std::size_t> sizes = {512, 2048, 8192, 32768, 8192};
  if (GetParam() == 4) {  // no 256 kbit game there
    // Index 3 is the 256 kbit game in both lists; they are walked together, so an entry has to
    // leave both.
    expected.erase(expected.begin() + 3);
    sizes.erase(sizes.begin() + 3);
  }
  ASSERT_EQ(f.manager.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(f.manager.rows[i].sizeText, expected[i].first);
    EXPECT_EQ(rom::Number(f.manager.rows[i].type), expected[i].second);
  }
  EXPECT_EQ(f.manager.rows[0].title, "TWO               ");
  for (int r = 1; r <= static_cast<int>(sizes.size()); ++r) {
    const std::size_t size = sizes[static_cast<std::size_t>(r - 1)];
    const auto in = f.dir / ("in" + std::to_string(r) + ".sav");
    std::string data = Pattern(size, r);
    if (size == 512) {
      for (auto& c : data) c = static_cast<char>(c & 0x0F);  // one 4-bit value per byte
    }
    // Files shorter than a bank are filled up with 'x' to 8192 bytes: 512 bytes of data get 7680
    // of them. The min keeps the unsigned subtraction from wrapping for the 32768-byte save, which
    // gets no filler.
    base::WriteFileAtomically(in,
                              data + std::string(8192 - std::min<std::size_t>(size, 8192), 'x'));
    ASSERT_TRUE(f.manager.LoadSelectedSram(r, in)) << r;
    const auto out = f.dir / ("out" + std::to_string(r) + ".sav");
    ASSERT_TRUE(f.manager.SaveSelectedSram(r, out)) << r;
    const std::string saved = f.Bytes(out);
    ASSERT_EQ(saved.size(), std::max<std::size_t>(size, 8192)) << r;
    EXPECT_EQ(saved.substr(0, size), data) << r;
    // The file went in with 'x' after the data and comes out with zeros there, so the filler is
    // neither kept nor handed back. For saves of 8192 bytes and more, both sides are empty
    // strings.
    EXPECT_EQ(saved.substr(size), std::string(saved.size() - size, '\0')) << r;
  }
  // The four saves do not overlap: the first game's save is still there.
  ASSERT_TRUE(f.manager.SaveSelectedSram(1, f.dir / "again.sav"));
  // Seed 1 is the row number the loop used for the first game, so this rebuilds the data that was
  // loaded then.
  std::string first = Pattern(512, 1);
  for (auto& c : first) c = static_cast<char>(c & 0x0F);
  EXPECT_EQ(f.Bytes(f.dir / "again.sav").substr(0, 512), first);
  // The line gives the title without its padding and the file without its directory.
  EXPECT_EQ(f.lines.texts.back(), "2 kbit SRAM transferred from \"TWO\" to \"again.sav\".");
}

// The lambda names the runs Flash16 and Flash4. GoogleTest accepts only letters, digits and
// underscores in such a name, and each must be unique.
INSTANTIATE_TEST_SUITE_P(FourAndSixteenMbit, MultiRomSaves, ::testing::Values(16, 4),
                         [](const auto& param) { return "Flash" + std::to_string(param.param); });

// The bundled menu's table area is erased flash, 0xFF: what follows a title's zero byte is no
// part of the title.
TEST(SramAnalysis, TitlesEndAtTheirZeroByteInAnErasedTable) {
  SramFixture f;
  FlashMultiRom(f, 16, 0xFF);
  f.manager.AnalyseCartSram();
  ASSERT_EQ(f.manager.rows.size(), 5u);
  EXPECT_EQ(f.manager.rows[0].title, "TWO               ");
  // Both titles come out padded with blanks to the same length, although the bytes after them in
  // the table are 0xFF.
  EXPECT_EQ(f.manager.rows[1].title, "SIXTEEN           ");
  EXPECT_EQ(f.manager.rows[2].sizeText, "64 kBit");
  EXPECT_EQ(rom::Number(f.manager.rows[2].type), 3);  // the unwritten slot byte is no slot
}

// A menu of the first version: "VELTOR" alone, 47-byte entries, no slot byte.
TEST(SramAnalysis, FirstMenuVersionAndAGameWithoutSram) {
  SramFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(16, PortMode::kEpp);
  testing::RomSpec menu;
  menu.menuSignature = "VELTOR";
  menu.filler = 0x00;
  menu.contentEnd = 0x200;
  const auto image = testing::BuildRom(menu);
  std::copy(image.begin(), image.end(), cart.Chip().Data().begin());
  // The table starts at the second 16 KiB bank of the flash: one byte with the number of entries,
  // then the entries one after another.
  std::uint8_t* table = cart.Chip().Data().data() + 0x4000;
  table[0] = 3;
  // Entry e starts at 1 + e * 47, so entry 2 lies 95 bytes into the table. strlen leaves the
  // terminator out, so the title ends at whatever byte the image already holds there.
  auto entry = [&](int e, const char* title, std::uint8_t flag, std::uint8_t bank, std::uint8_t t) {
    std::uint8_t* at = table + 1 + e * 47;
    std::copy(title, title + std::strlen(title), at);
    at[19] = flag;
    at[21] = bank;
    at[23] = t;  // ignored by the first version
  };
  entry(0, "FIRST", 0x80, 0x03, 0x22);
  entry(1, "NO SAVE", 0x00, 0x00, 0x00);
  // Bank byte 0x34 is expected below as kind 4 from bank 4, and 0x03 above as kind 3 from bank 3:
  // the low four bits are the start bank, and the high four tell the two sizes apart.
  entry(2, "THIRD", 0x80, 0x34, 0x00);
  f.manager.AnalyseCartSram();
  // "NO SAVE" has flag 0x00 and gets no row, which makes "THIRD" the second row.
  ASSERT_EQ(f.manager.rows.size(), 2u);
  EXPECT_EQ(f.manager.rows[0].title.substr(0, 5), "FIRST");
  EXPECT_EQ(rom::Number(f.manager.rows[0].type), 3);  // never 2 or 16 kbit in the first version
  EXPECT_EQ(f.manager.rows[0].startBank, 3);
  EXPECT_EQ(rom::Number(f.manager.rows[1].type), 4);
  EXPECT_EQ(f.manager.rows[1].startBank, 4);
}

// Four banks carry a trailer in their last eight bytes, and the fix-up treats each differently:
// kind 2 is copied to its slot, kind 3 loses only its trailer, a wrong check byte leaves the bank
// untouched, and kind 1 is packed into its slot.
TEST(SramFixUp, TrailersOfBothKindsAndAWrongCheckByte) {
  SramFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(16, PortMode::kEpp);
  auto bank = [&](int b) { return cart.Sram().data() + b * 8192; };
  // Layout from 0x1FF8: six letters, the check byte c, then m. A valid c is the complement of m
  // with its two halves swapped: 0x48 gives 0xB7, hence 0x7B. In the valid trailers here, m >> 5
  // is the kind and the low four bits are the slot, so 0x48 is kind 2, slot 8.
  auto trailer = [&](int b, std::uint8_t c, std::uint8_t m) {
    std::copy_n("VELTOR", 6, bank(b) + 0x1FF8);
    bank(b)[0x1FFE] = c;
    bank(b)[0x1FFF] = m;
  };
  for (int i = 0; i < 2048; ++i) bank(2)[i] = static_cast<std::uint8_t>(i);
  trailer(2, 0x7B, 0x48);  // kind 2, slot 8: NOT 0xB7
  // These bytes have their high halves set, so packing them as a kind 1 save would change them
  // visibly.
  for (int i = 0; i < 512; ++i) bank(3)[i] = static_cast<std::uint8_t>(0xF0 | (i & 0x0F));
  trailer(3, 0xD9, 0x62);  // valid, but kind 3: only the trailer goes
  // The complement of 0x49 is 0xB6, which swapped is 0x6B, not 0x7B.
  trailer(5, 0x7B, 0x49);  // wrong check byte
  std::vector<std::uint8_t> kind1(8192, 0);
  for (int i = 0; i < 512; ++i)
    kind1[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 16);
  std::copy(kind1.begin(), kind1.end(), bank(6));
  // The complement is computed as an int, so the cast is needed to bring it back to the byte 0x24.
  trailer(6, 0xBD, static_cast<std::uint8_t>(~0xDB));  // m = 0x24: kind 1, slot 4
  // Taken after the trailer was placed and before the fix-up, so the comparison covers the whole
  // bank, trailer included.
  const std::vector<std::uint8_t> before5(bank(5), bank(5) + 8192);

  f.manager.SramFixUp();
  // Slots are 256 bytes apart, so slot 8 starts at 8 * 256 = 0x800.
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(bank(2)[0x800 + i], static_cast<std::uint8_t>(i));
  EXPECT_EQ(std::vector<std::uint8_t>(bank(2) + 0x1FF8, bank(2) + 0x2000),
            std::vector<std::uint8_t>(8, 0));
  EXPECT_EQ(bank(3)[0x1FF8], 0);  // trailer zeroed, data as it was (kind 3)
  EXPECT_EQ(bank(3)[0], 0xF0);
  EXPECT_EQ(std::vector<std::uint8_t>(bank(5), bank(5) + 8192), before5);
  for (int k = 0; k < 256; ++k) {
    // Two values go into one byte, the earlier one in the high half: k = 1 takes values 2 and 3
    // and gives 0x23. Slot 4 puts the result at 0x400.
    ASSERT_EQ(bank(6)[0x400 + k],
              static_cast<std::uint8_t>(((2 * k) % 16) << 4 | ((2 * k + 1) % 16)));
  }
}

// Each small game takes one SRAM bank and the large one four. After 12 small games the large one
// fills banks 12 to 15 and fits; after 13 it would need 13 to 16, one past the last, and its title
// gets the "! " prefix.
TEST(SramAnalysis, MulticartPrefixesSavesBeyondTheSixteenBanks) {
  for (const auto& [small, prefixed] : {std::pair{12, false}, std::pair{13, true}}) {
    SramFixture f;
    virt::FlashCartridge& cart = f.InsertFlash(64, PortMode::kEpp);
    std::vector<std::uint8_t>& chip = cart.Chip().Data();
    auto put = [&](int bank, const std::string& title, std::uint8_t ram) {
      testing::RomSpec s;
      s.title = title;
      s.ramSizeCode = ram;
      s.cartType = 0x03;
      const auto image = testing::BuildRom(s);
      std::copy(image.begin(), image.end(), chip.begin() + bank * 16384);
    };
    put(0, "TUVIMS MULTI", 0);
    int bank = 2;
    // bank counts 16 KiB ROM banks, and each game is placed two further on, which is 32 KiB. SRAM
    // banks are counted separately, by game.
    for (int i = 0; i < small; ++i, bank += 2) put(bank, "SMALL " + std::to_string(i), 2);
    put(bank, "LARGE", 3);
    f.manager.AnalyseCartSram();
    ASSERT_EQ(f.manager.rows.size(), static_cast<std::size_t>(small + 1));
    const SramRow& large = f.manager.rows.back();
    EXPECT_EQ(large.startBank, small);
    EXPECT_EQ(rom::Number(large.type), 4);
    // rfind with position 0 looks at the start of the string only, so this asks whether the title
    // begins with the prefix.
    EXPECT_EQ(large.title.rfind("! ", 0) == 0, prefixed) << large.title;
    EXPECT_EQ(f.manager.memo.front(), "\x95 TUVIMS - cart found.");
  }
}

TEST(SramAnalysis, EveryRomSizeByteEndsTheMulticartWalk) {
  // By the header's usual rule, code n means 2 << n banks of 16 KiB: 0x07 is 256 banks, and 2 <<
  // 0x1E no longer fits a signed 32-bit int. From 0x20 on, the shift is wider than such an int.
  // The walk has to come to an end for these too; if it did not, the test would hang rather than
  // fail a check.
  for (int code : {0x00, 0x07, 0x08, 0x1D, 0x1E, 0x1F, 0x3E, 0x7F, 0xFF}) {
    SramFixture f;
    virt::FlashCartridge& cart = f.InsertFlash(64, PortMode::kEpp);
    auto put = [&](int bank, const std::string& title, int romSizeCode) {
      testing::RomSpec s;
      s.title = title;
      s.ramSizeCode = 2;
      s.cartType = 0x03;
      s.romSizeCode = static_cast<std::uint8_t>(romSizeCode);
      const auto image = testing::BuildRom(s);
      std::copy(image.begin(), image.end(), cart.Chip().Data().begin() + bank * 16384);
    };
    put(0, "TUVIMS MULTI", 0);
    put(2, "ODD SIZE", code);
    f.manager.AnalyseCartSram();  // ends, whatever the byte says
    // How many rows follow the first is left open, since that depends on the size byte.
    ASSERT_FALSE(f.manager.rows.empty()) << code;
    EXPECT_EQ(f.manager.rows.front().title.substr(0, 8), "ODD SIZE") << code;
  }
}

// How many 8 KiB banks a backup reads from an ordinary cartridge: every bank its save fills.
TEST(SramBackup, BanksOfOrdinaryCartridges) {
  // The count does not follow from the RAM size code alone. Code 0x01 stands for less than a bank
  // but still takes one whole bank to read, and type 0x06 (MBC2) has its RAM inside the mapper, so
  // it counts one bank although its code is 0x00.
  const struct {
    std::uint8_t cartType, ramSizeCode;
    int banks;
  } cases[] = {{0x00, 0x00, 0},  {0x03, 0x01, 1},  {0x03, 0x02, 1}, {0x13, 0x03, 4},
               {0x1B, 0x04, 16}, {0xFC, 0x04, 16}, {0x06, 0x00, 1}};
  for (const auto& c : cases) {
    SramFixture f;
    testing::RomSpec spec;
    spec.cartType = c.cartType;
    spec.ramSizeCode = c.ramSizeCode;
    spec.size = 65536;
    f.device.Insert(std::make_unique<virt::RomCartridge>(testing::BuildRom(spec)));
    ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
    // int{...} makes the two bytes print as numbers; streamed as they are, they would come out as
    // characters.
    EXPECT_EQ(CartSramBankCount(f.linker), c.banks) << int{c.cartType} << "/" << int{c.ramSizeCode};
  }
}

// The backup before an SRAM load runs while the load holds the poll off: the analysis inside it
// leaves the poll as it found it, off or on.
TEST(SramBackup, TheAnalysisInsideLeavesThePollAsItFoundIt) {
  for (const bool pollBefore : {false, true}) {
    SramFixture f;
    testing::RomSpec spec;
    spec.cartType = 0x03;
    spec.ramSizeCode = 0x02;
    spec.size = 65536;
    f.device.Insert(std::make_unique<virt::RomCartridge>(testing::BuildRom(spec)));
    ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
    f.linker.ShowLinkerEnabled();
    testing::TempDir home;
    // Set last before the backup, so nothing the probe or ShowLinkerEnabled does to the flag can
    // affect the comparison.
    f.linker.Session().pollAllowed = pollBefore;
    const BackupOutcome b = BackUpCartSram(f.linker, f.titles, f.log, home.Path(), 0);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(f.linker.Session().pollAllowed, pollBefore);
  }
}

TEST(SramAnalysis, ALinkerThatWentAwayLeavesNoGamesListed) {
  SramFixture f;
  FlashMultiRom(f, 16);
  f.manager.AnalyseCartSram();
  // Rows and flag have to be set at this point; otherwise the checks after ForgetCartridge would
  // hold without it doing anything.
  ASSERT_FALSE(f.manager.rows.empty());
  ASSERT_TRUE(f.linker.sramAnalysed);
  f.manager.ForgetCartridge();
  EXPECT_TRUE(f.manager.rows.empty());
  EXPECT_EQ(f.manager.memo, std::vector<std::string>{"\x95 Paravox not enabled."});
  EXPECT_FALSE(f.linker.sramAnalysed);
}

TEST(SramAnalysis, CameraAndMbc2AndRefusals) {
  SramFixture f;
  testing::RomSpec camera;
  camera.title = "GAMEBOYCAMERA J";
  camera.cartType = 0xFC;
  camera.ramSizeCode = 4;
  camera.size = 65536;
  f.device.Insert(std::make_unique<virt::RomCartridge>(testing::BuildRom(camera)));
  ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
  f.manager.AnalyseCartSram();
  ASSERT_EQ(f.manager.rows.size(), 1u);
  // The row carries a fixed name, not the title in the cartridge's header.
  EXPECT_EQ(f.manager.rows[0].title, "Gameboy Camera");
  // 131072 bytes are sixteen banks of 8192.
  const std::string photos = Pattern(131072, 3);
  base::WriteFileAtomically(f.dir / "cam.sav", photos);
  ASSERT_TRUE(f.manager.LoadSelectedSram(1, f.dir / "cam.sav"));
  ASSERT_TRUE(f.manager.SaveSelectedSram(1, f.dir / "cam2.sav"));
  EXPECT_EQ(f.Bytes(f.dir / "cam2.sav"), photos);  // all sixteen banks apart

  // A second fixture, with a linker, cartridge and log of its own, so nothing of the camera
  // carries over.
  SramFixture m;
  testing::RomSpec mbc2;
  mbc2.title = "NIBBLES";
  mbc2.cartType = 0x06;
  m.device.Insert(std::make_unique<virt::RomCartridge>(testing::BuildRom(mbc2)));
  ASSERT_TRUE(m.linker.ProbeLinker(0x378, PortMode::kEpp));
  m.manager.AnalyseCartSram();
  // The memo says there is no SRAM, and yet a row is listed: the 512 half-bytes of an MBC2 sit in
  // the mapper chip and can be transferred as a 2 kbit save.
  EXPECT_EQ(m.manager.memo,
            (std::vector<std::string>{"\x95 Cart \"NIBBLES\" found.", "\x95 Cart has no SRAM."}));
  ASSERT_EQ(rom::Number(m.manager.rows[0].type), 1);
  std::string nibbles = Pattern(512, 9);
  for (auto& c : nibbles) c = static_cast<char>(c & 0x0F);
  base::WriteFileAtomically(m.dir / "n.sav", nibbles + std::string(7680, '\x7F'));
  ASSERT_TRUE(m.manager.LoadSelectedSram(1, m.dir / "n.sav"));
  ASSERT_TRUE(m.manager.SaveSelectedSram(1, m.dir / "n2.sav"));
  EXPECT_EQ(m.Bytes(m.dir / "n2.sav"), nibbles + std::string(7680, '\0'));

  // A 256 kbit row at bank 13 is refused; nothing is transferred before an analysis.
  m.manager.rows[0] = {"BAD", "256 kBit", rom::SaveKind::kBanks256Kbit, 13, 0};
  EXPECT_FALSE(m.manager.SaveSelectedSram(1, m.dir / "bad.sav"));
  EXPECT_EQ(m.lines.texts.back(), "SRAM read error: Invalid Bank (13).");
  EXPECT_FALSE(std::filesystem::exists(m.dir / "bad.sav"));
  m.linker.sramAnalysed = false;
  EXPECT_FALSE(m.manager.SaveSelectedSram(1, m.dir / "bad.sav"));
}

// Both rows lie in bank 5, the one made unstable, but a failed check ends differently for them: a
// whole-bank save still writes what was read, while a slot save writes nothing.
TEST(SramTransfers, VerifyFailuresAreReported) {
  SramFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(16, PortMode::kEpp);
  // Flag and rows are set by hand in place of an analysis, so the bank and slot of each row are
  // known exactly.
  f.linker.sramAnalysed = true;
  f.manager.rows = {{"WHOLE", "64 kBit", rom::SaveKind::kBank64Kbit, 5, 0},
                    {"SLOT", "16 kBit", rom::SaveKind::kSlots16Kbit, 5, 8}};
  cart.sramFaults.unstableBank = 5;
  base::WriteFileAtomically(f.dir / "old.sav", "previous save");
  // Banks: the file is written all the same (salvage), without the success line.
  EXPECT_FALSE(f.manager.SaveSelectedSram(1, f.dir / "whole.sav"));
  EXPECT_EQ(f.Bytes(f.dir / "whole.sav").size(), 8192u);
  EXPECT_EQ(f.lines.texts.back(), "SRAM Verify Error at bank 5.");
  EXPECT_TRUE(f.manager.failedCopy.empty());  // nothing was there to keep
  // A good save already at that name is left byte for byte; what was read goes beside it.
  const std::string good = Pattern(8192, 9);
  base::WriteFileAtomically(f.dir / "good.sav", good);
  EXPECT_FALSE(f.manager.SaveSelectedSram(1, f.dir / "good.sav"));
  EXPECT_EQ(f.Bytes(f.dir / "good.sav"), good);
  EXPECT_EQ(f.manager.failedCopy, f.dir / "good (failed).sav");
  EXPECT_EQ(f.Bytes(f.dir / "good (failed).sav").size(), 8192u);
  EXPECT_EQ(f.lines.texts.back(), "What could be read went to \"" +
                                      (f.dir / "good (failed).sav").string() + "\"; \"" +
                                      (f.dir / "good.sav").string() + "\" was left as it was.");
  EXPECT_EQ(f.manager.memo.back(), "\x95 " + f.lines.texts.back());
  // A save that verifies replaces it, and says nothing of a copy.
  cart.sramFaults.unstableBank = -1;
  // With the fault off, the same save replaces good.sav. The bank never held Pattern(8192, 9), so
  // the file's contents have to change.
  EXPECT_TRUE(f.manager.SaveSelectedSram(1, f.dir / "good.sav"));
  EXPECT_TRUE(f.manager.failedCopy.empty());
  EXPECT_NE(f.Bytes(f.dir / "good.sav"), good);
  cart.sramFaults.unstableBank = 5;
  // Slots: nothing written, the old file kept.
  EXPECT_FALSE(f.manager.SaveSelectedSram(2, f.dir / "old.sav"));
  EXPECT_EQ(f.Bytes(f.dir / "old.sav"), "previous save");
  // Loading never claims success without a verified write.
  base::WriteFileAtomically(f.dir / "in.sav", Pattern(8192, 1));
  EXPECT_FALSE(f.manager.LoadSelectedSram(1, f.dir / "in.sav"));
  base::WriteFileAtomically(f.dir / "short.sav", "tiny");
  // The fault is switched off again, so the refusal that follows comes from the four-byte file and
  // not from the bank.
  cart.sramFaults.unstableBank = -1;
  EXPECT_FALSE(f.manager.LoadSelectedSram(1, f.dir / "short.sav"));
  EXPECT_EQ(f.lines.texts.back().rfind("IO-Error ", 0), 0u);
}

TEST(SramTransfers, ALinkerThatGoesAwayIsNoTransfer) {
  SramFixture f;
  f.InsertFlash(16, PortMode::kEpp);
  f.linker.sramAnalysed = true;
  f.manager.rows = {{"WHOLE", "256 kBit", rom::SaveKind::kBanks256Kbit, 4, 0},
                    {"SLOT", "16 kBit", rom::SaveKind::kSlots16Kbit, 5, 8}};
  base::WriteFileAtomically(f.dir / "old.sav", "previous save");
  // 32768 bytes are enough for either row, so a load cannot fail here because the file is too
  // short.
  base::WriteFileAtomically(f.dir / "in.sav", Pattern(32768, 2));
  struct Case {
    int row;
    bool saving;
  } cases[] = {{1, true}, {1, false}, {2, true}, {2, false}};
  for (const auto& c : cases) {
    // The limit is held against a running total, so it has to be worked out anew for each case. It
    // goes back to 0 at the end of the loop, giving the next case a linker that answers.
    f.device.faults.vanishAfter = f.device.counters.Total() + 10000;  // inside the first bank
    const auto file = f.dir / (c.saving ? "old.sav" : "in.sav");
    EXPECT_FALSE(c.saving ? f.manager.SaveSelectedSram(c.row, file)
                          : f.manager.LoadSelectedSram(c.row, file))
        << c.row << c.saving;
    EXPECT_NE(f.lines.texts.back().find("Paravox not answering"), std::string::npos)
        << c.row << c.saving << f.lines.texts.back();
    EXPECT_TRUE(f.Bytes(f.dir / "old.sav") == "previous save");  // no 0xFF over a real save
    f.device.faults.vanishAfter = 0;
  }
}

TEST(SramTransfers, TheRowIsRefusedBeforeAnyFileIsChosen) {
  SramFixture f;
  f.InsertFlash(16, PortMode::kEpp);
  f.manager.rows = {{"FINE", "64 kBit", rom::SaveKind::kBank64Kbit, 5, 0},
                    {"TOO FAR", "256 kBit", rom::SaveKind::kBanks256Kbit, 13, 0},
                    {"ODD", "?", static_cast<rom::SaveKind>(7), 0, 0}};
  EXPECT_FALSE(f.manager.CheckTransferRow(1));  // nothing analysed yet: silently
  f.linker.sramAnalysed = true;
  // Cleared so that the count at the end covers only the calls below: row 2 logs its reason, while
  // row 3 with its unknown kind and row 4 past the end of the list add no line.
  f.lines.texts.clear();
  EXPECT_TRUE(f.manager.CheckTransferRow(1));
  EXPECT_FALSE(f.manager.CheckTransferRow(2));
  EXPECT_EQ(f.lines.texts, std::vector<std::string>{"SRAM read error: Invalid Bank (13)."});
  EXPECT_FALSE(f.manager.CheckTransferRow(3));
  EXPECT_FALSE(f.manager.CheckTransferRow(4));
  EXPECT_EQ(f.lines.texts.size(), 1u);
}

}  // namespace
}  // namespace veltor::sram

namespace veltor::sram {
namespace {

// Where a row's save lies in the cartridge's SRAM, and how many bytes it takes there (a 2 kbit
// slot holds its 512 values two a byte).
std::string CartSave(SramFixture& f, const SramRow& row) {
  // Only for tests with a flash cartridge in the linker: with another kind the cast gives null,
  // and it is used unchecked.
  auto* cart = dynamic_cast<virt::FlashCartridge*>(f.device.Cartridge());
  // Bank 5, slot 8 starts at 5 * 8192 + 8 * 256 = 43008.
  const std::size_t at = std::size_t{row.startBank} * 8192 + std::size_t{row.slot} * 256;
  // Indexed by the save kind, so entry 0 is only a placeholder and a kind above 4 must not be
  // passed in.
  const std::size_t bytes[] = {0, 256, 2048, 8192, 32768};
  const std::size_t n = bytes[rom::Number(row.type)];
  return {cart->Sram().begin() + static_cast<std::ptrdiff_t>(at),
          cart->Sram().begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Spreads packed bytes to one value each, high half first: 0x23 becomes 2, 3. The cast to an
// unsigned byte comes before the shift because char may be signed, and 0xF0 would then shift to
// 0xFF instead of 0x0F.
std::string Nibbles(std::string packed) {
  std::string v;
  for (char c : packed) {
    v += static_cast<char>(static_cast<std::uint8_t>(c) >> 4);
    v += static_cast<char>(c & 0x0F);
  }
  return v;
}

// Looks at the cartridge's memory between load and save, so an error made alike in both directions
// cannot cancel out. With emulatorForm set, the file holds just the save's bytes; without it, the
// file is filled up to at least 8192.
TEST(SaveForms, EmulatorFormIsExactlyTheGamesRamBothWays) {
  SramFixture f;
  FlashMultiRom(f, 16);
  f.manager.AnalyseCartSram();
  ASSERT_EQ(f.manager.rows.size(), 5u);
  const std::size_t emulatorSizes[] = {512, 2048, 8192, 32768, 8192};
  for (int r = 1; r <= 5; ++r) {
    const SramRow& row = f.manager.rows[static_cast<std::size_t>(r - 1)];
    const std::size_t size = emulatorSizes[r - 1];
    std::string data = Pattern(size, r + 10);
    if (size == 512) {
      for (auto& c : data) c = static_cast<char>(c & 0x0F);
    }
    // An emulator's file, exactly the RAM, loads onto the cartridge...
    const auto in = f.dir / ("emu" + std::to_string(r) + ".sav");
    base::WriteFileAtomically(in, data);
    ASSERT_TRUE(f.manager.LoadSelectedSram(r, in)) << r;
    const std::string onCart = CartSave(f, row);
    // A 2 kbit save takes 256 bytes on the cartridge and 512 in the file, so it is spread out
    // before the comparison.
    EXPECT_EQ(size == 512 ? Nibbles(onCart) : onCart, data) << r;
    // ...and comes back the same, in either form.
    f.manager.emulatorForm = true;
    ASSERT_TRUE(f.manager.SaveSelectedSram(r, f.dir / "back.sav")) << r;
    EXPECT_EQ(f.Bytes(f.dir / "back.sav"), data) << r;
    f.manager.emulatorForm = false;
    ASSERT_TRUE(f.manager.SaveSelectedSram(r, f.dir / "ours.sav")) << r;
    const std::string ours = f.Bytes(f.dir / "ours.sav");
    EXPECT_EQ(ours.size(), std::max<std::size_t>(size, 8192)) << r;
    EXPECT_EQ(ours.substr(0, size), data) << r;
  }
}

// A file of 256 bytes holds the 512 values of a 2 kbit save two a byte. It is recognised by its
// length alone and goes onto the cartridge unchanged.
TEST(SaveForms, APacked2KbitSaveLoadsByItsSize) {
  SramFixture f;
  FlashMultiRom(f, 16);
  f.manager.AnalyseCartSram();
  const std::string packed = Pattern(256, 4);
  base::WriteFileAtomically(f.dir / "packed.sav", packed);
  ASSERT_TRUE(f.manager.LoadSelectedSram(1, f.dir / "packed.sav"));
  EXPECT_EQ(CartSave(f, f.manager.rows[0]), packed);
  f.manager.emulatorForm = true;
  ASSERT_TRUE(f.manager.SaveSelectedSram(1, f.dir / "spread.sav"));
  EXPECT_EQ(f.Bytes(f.dir / "spread.sav"), Nibbles(packed));
  // 256 bytes mean the packed form only for 2 kbit: a 16 kbit save of 256 bytes is short.
  EXPECT_FALSE(f.manager.LoadSelectedSram(2, f.dir / "packed.sav"));
  EXPECT_EQ(f.manager.fileErrorDetail,
            (f.dir / "packed.sav").string() + " holds 256 bytes; this save needs 2048");
}

TEST(SaveForms, WhatFollowsTheRamIsNamedAndShortFilesAreRefused) {
  SramFixture f;
  FlashMultiRom(f, 16);
  f.manager.AnalyseCartSram();
  struct Case {
    int row;
    std::size_t size;
    // The count starts at the end of the game's RAM, not at the end of our padded form: row 2 with
    // 8240 bytes reports 8240 - 2048 = 6192. Up to 8192 bytes, nothing is reported for rows 1 and
    // 2. The clock is named for 44 and 48 extra bytes, but not for 100.
    std::string line;  // empty: no line about bytes not loaded
  } cases[] = {
      {3, 8192 + 48,
       "\"x.sav\": 48 bytes after the game's RAM were not loaded (a real-time-clock "
       "block)."},
      {3, 8192 + 44,
       "\"x.sav\": 44 bytes after the game's RAM were not loaded (a real-time-clock "
       "block)."},
      {3, 8192 + 100, "\"x.sav\": 100 bytes after the game's RAM were not loaded."},
      {4, 32768 + 48,
       "\"x.sav\": 48 bytes after the game's RAM were not loaded (a real-time-clock "
       "block)."},
      {1, 8192, ""},  // our own form of 2 and 16 kbit
      {2, 8192, ""},
      {2, 2048 + 48, ""},  // still within our own form
      {2, 8192 + 48, "\"x.sav\": 6192 bytes after the game's RAM were not loaded."},
      {3, 8192, ""},
  };
  for (const Case& c : cases) {
    // Emptied for each case, or a line from an earlier load would be found again below.
    f.lines.texts.clear();
    std::string data = Pattern(c.size, c.row);
    if (c.row == 1) {
      for (auto& ch : data) ch = static_cast<char>(ch & 0x0F);
    }
    base::WriteFileAtomically(f.dir / "x.sav", data);
    ASSERT_TRUE(f.manager.LoadSelectedSram(c.row, f.dir / "x.sav")) << c.size;
    const bool named = std::find_if(f.lines.texts.begin(), f.lines.texts.end(), [](auto& t) {
                         return t.find("were not loaded") != std::string::npos;
                       }) != f.lines.texts.end();
    // Checked in both directions: a case without an expected line must not produce one either.
    EXPECT_EQ(named, !c.line.empty()) << c.row << " " << c.size;
    if (!c.line.empty()) {
      EXPECT_NE(std::find(f.lines.texts.begin(), f.lines.texts.end(), c.line), f.lines.texts.end())
          << c.line;
    }
  }
  // Shorter than the game's RAM: refused, naming the file, its size and the size needed, and
  // the cartridge's save is left as it was.
  const std::string before = CartSave(f, f.manager.rows[3]);
  // Two of the sizes are a single byte short. 300 is neither the packed 256 nor the full 512, and
  // 8192 would do for row 3 but is a quarter of what row 4 needs.
  for (const auto& [row, size, need] : std::vector<std::tuple<int, std::size_t, std::size_t>>{
           {1, 300, 512}, {2, 2047, 2048}, {3, 8191, 8192}, {4, 8192, 32768}}) {
    base::WriteFileAtomically(f.dir / "short.sav", std::string(size, '\x11'));
    EXPECT_FALSE(f.manager.LoadSelectedSram(row, f.dir / "short.sav")) << row;
    EXPECT_EQ(f.manager.fileErrorDetail, (f.dir / "short.sav").string() + " holds " +
                                             std::to_string(size) + " bytes; this save needs " +
                                             std::to_string(need))
        << row;
  }
  EXPECT_EQ(CartSave(f, f.manager.rows[3]), before);
}

// The same forms as on a MultiROM slot, but here the RAM keeps one value per address, so a packed
// file has to be spread out on its way in.
TEST(SaveForms, AnMbc2CartridgeTakesBothFormsAndThePackedOne) {
  SramFixture m;
  testing::RomSpec mbc2;
  mbc2.title = "NIBBLES";
  mbc2.cartType = 0x06;
  m.device.Insert(std::make_unique<virt::RomCartridge>(testing::BuildRom(mbc2)));
  ASSERT_TRUE(m.linker.ProbeLinker(0x378, PortMode::kEpp));
  m.manager.AnalyseCartSram();
  const std::string packed = Pattern(256, 5);
  base::WriteFileAtomically(m.dir / "p.sav", packed);
  ASSERT_TRUE(m.manager.LoadSelectedSram(1, m.dir / "p.sav"));
  m.manager.emulatorForm = true;
  ASSERT_TRUE(m.manager.SaveSelectedSram(1, m.dir / "e.sav"));
  EXPECT_EQ(m.Bytes(m.dir / "e.sav"), Nibbles(packed));
  m.manager.emulatorForm = false;
  ASSERT_TRUE(m.manager.SaveSelectedSram(1, m.dir / "o.sav"));
  EXPECT_EQ(m.Bytes(m.dir / "o.sav"), Nibbles(packed) + std::string(7680, '\0'));
  auto* cart = dynamic_cast<virt::RomCartridge*>(m.device.Cartridge());
  ASSERT_NE(cart, nullptr);
  // packed[0] is 5 * 7 = 35, or 0x23: its high half goes to address 0 and its low half, 3, to
  // address 1. Only the low four bits are compared, as an MBC2 stores no more than that.
  EXPECT_EQ(static_cast<std::uint8_t>(cart->Ram()[1] & 0x0F),
            static_cast<std::uint8_t>(packed[0] & 0x0F));
}

}  // namespace
}  // namespace veltor::sram
