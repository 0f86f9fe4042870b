#include "dumper/rom_dumper.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "rom/hex.h"
#include "support/linker_fixture.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::dumper {
namespace {

using linker::LinkerFixture;
using linker::PortMode;

struct DumpFixture : LinkerFixture {
  DumpFixture() : dumper(linker, titles, log) {}
  std::vector<std::uint8_t> Insert(std::size_t size, std::uint8_t type, const char* title) {
    testing::RomSpec spec;
    spec.size = size;
    spec.contentEnd = size;
    spec.cartType = type;
    spec.title = title;
    auto rom = testing::BuildRom(spec);
    device.Insert(std::make_unique<linker::virt::RomCartridge>(rom));
    EXPECT_TRUE(linker.ProbeLinker(0x378, PortMode::kEpp));
    return rom;
  }
  std::string Dumped() const {
    return base::ReadFileBytes(dir / "dump.gb", veltor::testing::kReadAll);
  }
  testing::TempDir dir;
  catalogue::TitleDatabase titles;
  RomDumper dumper;
};

TEST(RomDumper, HeaderLabelsAndTheBankCount) {
  DumpFixture f;
  f.Insert(65536, 0x01, "FOUR BANKS");
  f.dumper.RefreshDumperHeader();
  EXPECT_EQ(f.dumper.labels.title, "Title: FOUR BANKS      ");
  EXPECT_EQ(f.dumper.labels.logo, "Nintendo Logo valid");
  EXPECT_EQ(f.dumper.labels.iniTitle, "INI-Title: -");
  EXPECT_EQ(f.dumper.bankCount, 4);
  EXPECT_EQ(f.dumper.BankCountText(), "(= 0.5 Mbit)");
  f.dumper.bankCount = 3;  // set by hand: survives refreshes of the same cartridge
  f.dumper.RefreshDumperHeader();
  EXPECT_EQ(f.dumper.bankCount, 3);
  EXPECT_EQ(f.dumper.BankCountText(), "(= 0.375 Mbit)");

  DumpFixture bad;
  testing::RomSpec spec;
  spec.validLogo = false;
  bad.device.Insert(std::make_unique<linker::virt::RomCartridge>(testing::BuildRom(spec)));
  ASSERT_TRUE(bad.linker.ProbeLinker(0x378, PortMode::kEpp));
  bad.dumper.RefreshDumperHeader();
  EXPECT_EQ(bad.dumper.labels.iniTitle, "INI Title: -");
  EXPECT_EQ(bad.dumper.labels.romSize, "");
  EXPECT_EQ(bad.dumper.labels.title, "Title: not available");
  EXPECT_EQ(bad.dumper.rememberedTitle, "");
}

TEST(RomDumper, DumpsTheChosenBanks) {
  DumpFixture f;
  const auto rom = f.Insert(65536, 0x01, "FOUR BANKS");
  f.dumper.RefreshDumperHeader();
  f.dumper.bankCount = 3;
  const RomDumper::Outcome out = f.dumper.DumpCartridge(f.dir / "dump.gb");
  EXPECT_TRUE(out.Ok());
  EXPECT_EQ(out.bytes, 49152u);
  EXPECT_EQ(f.Dumped(), std::string(rom.begin(), rom.begin() + 49152));
  EXPECT_EQ(f.lines.texts, (std::vector<std::string>{"Dumping cart \"FOUR BANKS      \" to \"" +
                                                         (f.dir / "dump.gb").string() + "\".",
                                                     "Dump OK."}));
  EXPECT_EQ(out.caption, "100% ... Dump OK");
  EXPECT_EQ(f.linker.mapperType, linker::mapper::kMbc1);
  f.dumper.Hidden();
  EXPECT_EQ(f.linker.mapperType, linker::mapper::kFlash);
}

TEST(RomDumper, TwoMebibyteMbc1GameReadsBanks0x20And0x40And0x60) {
  DumpFixture f;
  auto rom = f.Insert(2 * 1024 * 1024, 0x03, "BIG MBC1");
  f.dumper.RefreshDumperHeader();
  EXPECT_EQ(f.dumper.bankCount, 128);
  const RomDumper::Outcome out = f.dumper.DumpCartridge(f.dir / "dump.gb");
  EXPECT_TRUE(out.Ok());
  const std::string dumped = f.Dumped();
  ASSERT_EQ(dumped.size(), rom.size());
  for (int bank : {0x20, 0x40, 0x60, 0x21, 0x7F}) {
    EXPECT_TRUE(std::equal(
        rom.begin() + bank * 16384, rom.begin() + (bank + 1) * 16384, dumped.begin() + bank * 16384,
        [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        << bank;
  }
  EXPECT_EQ(dumped, std::string(rom.begin(), rom.end()));
}

TEST(RomDumper, VerifyErrorsAndAbort) {
  DumpFixture f;
  f.Insert(65536, 0x00, "UNSTABLE");
  f.dumper.RefreshDumperHeader();
  f.device.faults.readFlipProbability = 0.01;
  RomDumper::Outcome out = f.dumper.DumpCartridge(f.dir / "dump.gb");
  EXPECT_TRUE(out.verifyFailed);
  EXPECT_EQ(out.bytes, 65536u);  // written completely all the same
  EXPECT_EQ(f.lines.texts.back(), "Dumping failed, verify error.");
  EXPECT_EQ(out.caption, "Verify error");
  EXPECT_TRUE(out.failedCopy.empty());  // nothing was there: the dump is the file itself
  EXPECT_EQ(f.Dumped().size(), 65536u);

  // Over an earlier good dump: that file is left byte for byte, what was read goes beside it
  // and the log names both; the next dump that verifies replaces it.
  const std::string good = f.Dumped() + "good";
  base::WriteFileAtomically(f.dir / "dump.gb", good);
  out = f.dumper.DumpCartridge(f.dir / "dump.gb");
  EXPECT_TRUE(out.verifyFailed);
  EXPECT_EQ(f.Dumped(), good);
  EXPECT_EQ(out.failedCopy, f.dir / "dump (failed).gb");
  EXPECT_EQ(base::ReadFileBytes(out.failedCopy, veltor::testing::kReadAll).size(), 65536u);
  EXPECT_EQ(f.lines.texts.back(), "What was read went to \"" + out.failedCopy.string() + "\"; \"" +
                                      (f.dir / "dump.gb").string() + "\" was left as it was.");
  EXPECT_EQ(f.lines.texts[f.lines.texts.size() - 2], "Dumping failed, verify error.");
  f.device.faults.readFlipProbability = 0;
  out = f.dumper.DumpCartridge(f.dir / "dump.gb");
  EXPECT_TRUE(out.Ok());
  EXPECT_TRUE(out.failedCopy.empty());
  EXPECT_EQ(f.Dumped().size(), 65536u);

  DumpFixture g;
  g.Insert(163840, 0x19, "TEN BANKS");
  g.dumper.RefreshDumperHeader();
  g.dumper.bankCount = 10;
  // The gauge as the window sees it; Ctrl+C while the fifth bank is read.
  struct Gauge : base::ProgressObserver {
    void OnProgress(std::int64_t d, std::int64_t t, std::string_view c) override {
      done = d;
      total = t;
      caption = c;
    }
    std::int64_t done = -1, total = -1;
    std::string caption;
  } gauge;
  g.dumper.SetProgress(&gauge);
  g.onPump = [&] {
    if (gauge.done == 4) g.linker.Session().ctrlC.RequestAbort();
  };
  out = g.dumper.DumpCartridge(g.dir / "dump.gb");
  EXPECT_TRUE(out.aborted);
  EXPECT_EQ(out.banks, 5);
  EXPECT_EQ(g.lines.texts.back(), "Dumping-process aborted by user.");
  EXPECT_EQ(out.caption, "Aborted by user");
  EXPECT_FALSE(g.dumper.StopRequested());
  EXPECT_EQ(gauge.done, 5);
  EXPECT_EQ(gauge.total, 10);
  EXPECT_EQ(gauge.caption, "Aborted by user");
  // Its own stop button stops it just the same.
  g.onPump = [&] {
    if (gauge.done == 2) g.dumper.RequestStop();
  };
  out = g.dumper.DumpCartridge(g.dir / "dump.gb");
  EXPECT_TRUE(out.aborted);
  EXPECT_EQ(out.banks, 3);
  // The first stopped dump made dump.gb; the second, cut short too, does not replace it.
  EXPECT_EQ(g.Dumped().size(), 5u * 16384);
  EXPECT_EQ(base::ReadFileBytes(g.dir / "dump (failed).gb", veltor::testing::kReadAll).size(),
            3u * 16384);
}

TEST(RomDumper, TheLogNamesTheAliasWhateverTheFileIsCalled) {
  DumpFixture f;
  const auto rom = f.Insert(32768, 0x00, "  PADDED  ");
  const auto h = rom::ParseRomHeader(rom);
  base::WriteFileAtomically(f.dir / "VELTOR.INI", "Padded Deluxe\r\nCRC: 0x" +
                                                      rom::WordToHex(h.globalChecksum) + "/0x" +
                                                      rom::ByteToHex(h.headerChecksum) + "\r\n");
  catalogue::ReloadTitleDatabase(f.titles, f.dir.Path());
  f.dumper.RefreshDumperHeader();
  EXPECT_EQ(f.dumper.SuggestedDumpFileName(false), "Padded Deluxe");
  EXPECT_EQ(f.dumper.SuggestedDumpFileName(true), "PADDED");  // the header's, blanks trimmed
  f.lines.texts.clear();
  f.dumper.DumpCartridge(f.dir / "PADDED.gb");
  EXPECT_EQ(f.lines.texts.front(),
            "Dumping cart \"Padded Deluxe\" to \"" + (f.dir / "PADDED.gb").string() + "\".");
}

// A proposed file name is text a user can read and type: the header's bytes that are no
// printable text (a colour game's CGB flag in the title's 16th place) are left out, and so are
// the blanks they leave at the end; a slash would make a folder of it.
TEST(RomDumper, AProposedFileNameHasNoControlBytesAndNoTrailingBlanks) {
  struct Case {
    const char* title;
    std::uint8_t cgbFlag;
    const char* proposed;
  } cases[] = {
      {"VELTOR MENU", 0x80, "VELTOR MENU"},  // "VELTOR MENU    \x80" in the header
      {"MOON FARM", 0xC0, "MOON FARM"},
      {"AC/DC\x01 TOUR", 0x00, "AC_DC TOUR"},
      {"  PADDED  ", 0x00, "PADDED"},
  };
  for (const Case& c : cases) {
    DumpFixture f;
    testing::RomSpec spec;
    spec.size = 32768;
    spec.contentEnd = 32768;
    spec.title = c.title;
    spec.cgbFlag = c.cgbFlag;
    f.device.Insert(std::make_unique<linker::virt::RomCartridge>(testing::BuildRom(spec)));
    ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
    f.dumper.RefreshDumperHeader();
    EXPECT_EQ(f.dumper.SuggestedDumpFileName(true), c.proposed) << c.title;
    EXPECT_EQ(f.dumper.SuggestedDumpFileName(false), c.proposed) << c.title;  // no alias known
  }
}

TEST(RomDumper, ALinkerThatGoesAwayIsNoGoodDump) {
  DumpFixture f;
  f.Insert(163840, 0x19, "TEN BANKS");
  f.dumper.RefreshDumperHeader();
  base::WriteFileAtomically(f.dir / "dump.gb", "an older dump");
  f.device.faults.vanishAfter = f.device.counters.Total() + 50000;  // gone in the second bank
  RomDumper::Outcome out = f.dumper.DumpCartridge(f.dir / "dump.gb");
  EXPECT_TRUE(out.linkerGone);
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(out.banks, 1);
  EXPECT_EQ(f.lines.texts[f.lines.texts.size() - 2], "Dumping failed, Paravox not answering.");
  EXPECT_EQ(f.Dumped(), "an older dump");
  // The bank that was read, nothing made up, beside the older dump.
  EXPECT_EQ(base::ReadFileBytes(out.failedCopy, veltor::testing::kReadAll).size(), 16384u);

  // Noise that flips a bit in every read never reads the same twice: every bank fails.
  DumpFixture g;
  g.Insert(65536, 0x00, "NOISY");
  g.dumper.RefreshDumperHeader();
  g.device.faults.readFlipProbability = 1;
  out = g.dumper.DumpCartridge(g.dir / "dump.gb");
  EXPECT_TRUE(out.verifyFailed);
  EXPECT_EQ(g.lines.texts.back(), "Dumping failed, verify error.");
}

}  // namespace
}  // namespace veltor::dumper
