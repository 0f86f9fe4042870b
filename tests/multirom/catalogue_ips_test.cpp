/*
 * Patches a ROM in place through its catalogue row and checks what has to change together: the
 * file, the backup, the row and the list entry for the same file. Each test writes a ROM, builds a
 * patch by hand, applies it to row 0 and reads the files back, so the expected bytes come from
 * disk. The first test covers IPS and backup naming; the second covers UPS and BPS, which carry a
 * source checksum and can be refused before anything is written.
 */
#include "multirom/catalogue_ips.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/text_file.h"
#include "rom/header_texts.h"
#include "support/checked_patch_builder.h"
#include "support/recording_sink.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::multirom {
namespace {

using catalogue::Column;
using catalogue::RowData;

// A folder with one game on disk and in the catalogue, and a log that keeps its lines.
struct CatalogueIps : ::testing::Test {
  // Writes game.gb ("OLD NAME", `size` bytes, content up to `contentEnd`) and adds its row.
  std::filesystem::path AddGame(std::uint32_t size, std::uint32_t contentEnd) {
    testing::RomSpec spec;
    spec.title = "OLD NAME";
    spec.size = size;
    spec.contentEnd = contentEnd;
    const auto rom = dir / "game.gb";
    testing::WriteRom(rom, spec);
    catalogue::TRowInfo info;
    info.title = "OLD NAME";
    info.file = rom.string();
    info.size = size;
    cat.AddCatalogueRow(info);
    return rom;
  }

  testing::TempDir dir;
  base::SimulatedClock clock;
  base::EventPump pump;
  testing::RecordingSink lines;
  // Built from the three members above it, so it has to stay below them: members are constructed
  // in the order they are declared.
  base::ActivityLog log{clock, pump, &lines};
  catalogue::RomCatalogue cat;
  MultiRomList list;
  catalogue::TitleDatabase titles;
};

TEST_F(CatalogueIps, PatchesTheFileAndBothGrids) {
  const auto rom = AddGame(0x40000, 0x9000);
  const std::string original = base::ReadFileBytes(rom, veltor::testing::kReadAll);
  MultiRomEntry e;
  // Only the file path is filled in, so the path is all that ties this entry to the catalogue row.
  e.Cell(Column::kFile) = rom.string();
  list.Assign({e});
  std::filesystem::create_directories(dir / "backup");
  // Takes the plain backup name in advance, so the backup has to go to game2.gb.
  testing::WriteBytes(dir / "backup" / "game.gb", {1});

  // The title bytes at 0x134 become "NEW", content reaches 0x18000, truncation size 0x20000.
  std::string patch = "PATCH";
  // An IPS record is a three-byte offset, a two-byte length and the data, high byte first: here
  // 0x000134, 3 and NEW. The explicit 8 is needed because the text starts with a zero byte, where
  // a plain literal would end.
  patch += std::string("\x00\x01\x34\x00\x03NEW", 8);
  // Offset 0x017FFC plus 4 bytes ends at 0x18000, which is 98304 bytes or 0.75 MBit, the figures
  // expected in the row.
  patch += std::string("\x01\x7F\xFC\x00\x04\x11\x22\x33\x44", 9);
  patch += std::string("EOF\x02\x00\x00", 6);
  base::WriteFileAtomically(dir / "fix.ips", patch);
  const CatalogueIpsResult r =
      ApplyIpsToCatalogueFile(cat, 0, dir / "fix.ips", list, titles, dir.Path(), true, log);
  EXPECT_EQ(r.backup, dir / "backup" / "game2.gb");
  ASSERT_FALSE(lines.texts.empty());
  EXPECT_EQ(lines.texts.front(),
            "Patching \"" + rom.string() +
                "\" in place with \"fix.ips\"; the unpatched file is kept as \"" +
                (dir / "backup" / "game2.gb").string() + "\".");
  EXPECT_EQ(base::ReadFileBytes(r.backup, veltor::testing::kReadAll), original);
  const std::string patched = base::ReadFileBytes(rom, veltor::testing::kReadAll);
  EXPECT_EQ(patched.size(), original.size());  // full length, whatever the truncation size says
  EXPECT_EQ(patched.substr(0x134, 8), std::string("NEW NAME"));
  EXPECT_EQ(r.catalogueSize, 0x18000u);
  EXPECT_EQ(cat.Entry(0).Cell(Column::kTitle).substr(0, 8), "NEW NAME");
  EXPECT_EQ(cat.Entry(0).Data(RowData::kSize), "98304");
  EXPECT_EQ(cat.Entry(0).Cell(Column::kMBit), "0.75");
  const auto h = rom::ParseRomHeader(
      std::span(reinterpret_cast<const std::uint8_t*>(patched.data()), patched.size()));
  EXPECT_EQ(cat.Entry(0).Cell(Column::kCrc), rom::CrcText(h));
  EXPECT_EQ(list.Entry(0).Cell(Column::kTitle), cat.Entry(0).Cell(Column::kTitle));
  EXPECT_EQ(list.Entry(0).sizeBytes, "98304");

  // The next backup goes to game3.gb; a patch too short to read leaves the ROM as it is.
  EXPECT_EQ(FreeBackupPath(dir / "backup", rom), dir / "backup" / "game3.gb");
  base::WriteFileAtomically(dir / "short.ips", "PAT");
  // Emptied so that front() below is the first line of the failing call; that line is logged
  // although the call throws.
  lines.texts.clear();
  EXPECT_THROW(
      ApplyIpsToCatalogueFile(cat, 0, dir / "short.ips", list, titles, dir.Path(), false, log),
      base::FileError);
  EXPECT_EQ(base::ReadFileBytes(rom, veltor::testing::kReadAll), patched);
  ASSERT_FALSE(lines.texts.empty());
  EXPECT_EQ(lines.texts.front(), "Patching \"" + rom.string() +
                                     "\" in place with \"short.ips\"; no copy of the unpatched "
                                     "file is kept.");
}

TEST_F(CatalogueIps, TakesBpsAndUpsWithTheSameBackupAndChecksTheSourceFirst) {
  const auto rom = AddGame(0x8000, 0x4000);
  const std::string original = base::ReadFileBytes(rom, veltor::testing::kReadAll);

  // For another ROM: refused before anything is written, no backup.
  base::WriteFileAtomically(dir / "other.ups",
                            testing::UpsPatch("abc", "abd", testing::Hunk(2, "\x07")));
  CatalogueIpsResult r =
      ApplyIpsToCatalogueFile(cat, 0, dir / "other.ups", list, titles, dir.Path(), true, log);
  EXPECT_NE(r.refusal.find("other.ups is for another ROM (its source CRC32 is "), std::string::npos)
      << r.refusal;
  EXPECT_TRUE(r.backup.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "backup" / "game.gb"));
  EXPECT_EQ(base::ReadFileBytes(rom, veltor::testing::kReadAll), original);

  // A BPS that renames the game and grows it to 64 KiB of content.
  std::string added(0x8000, '\0');
  // The step of 5 leaves no long runs, and the last byte is 0xFC, neither 0x00 nor 0xFF, so no
  // trailing filler can pull the measured size below 0x10000.
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = static_cast<char>(i * 5 + 1);
  const std::string target =
      original.substr(0, 0x134) + "NEW NAME" + original.substr(0x13C) + added;
  // The four actions add up to the target: 0x134 + 8 + 0x7EC4 + 0x8000 = 0x10000. The BPS
  // source-copy cursor starts at 0 and SourceRead does not move it, so 0x13C is the full distance.
  base::WriteFileAtomically(
      dir / "hack.bps",
      testing::BpsPatch(original, target,
                        testing::SourceRead(0x134) + testing::TargetRead("NEW NAME") +
                            testing::SourceCopy(original.size() - 0x13C, 0x13C) +
                            testing::TargetRead(added)));
  r = ApplyIpsToCatalogueFile(cat, 0, dir / "hack.bps", list, titles, dir.Path(), true, log);
  EXPECT_TRUE(r.refusal.empty()) << r.refusal;
  // The plain name is still free because the refused UPS patch left no backup.
  EXPECT_EQ(r.backup, dir / "backup" / "game.gb");
  EXPECT_EQ(base::ReadFileBytes(r.backup, veltor::testing::kReadAll), original);
  EXPECT_EQ(base::ReadFileBytes(rom, veltor::testing::kReadAll), target);
  EXPECT_EQ(r.catalogueSize, 0x10000u);
  EXPECT_EQ(cat.Entry(0).Cell(Column::kTitle).substr(0, 8), "NEW NAME");
}

}  // namespace
}  // namespace veltor::multirom
