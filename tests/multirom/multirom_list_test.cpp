/*
 * Exercises the list of chosen games: adding from the catalogue, from files and by drag and drop,
 * refusing duplicates and entries beyond 4096, moving, removing and toggling Share. The list and
 * the catalogue are separate but must agree: adding marks the catalogue row, removing clears the
 * mark, and a Share toggle on either side reaches the other. A game is identified by its CRC and
 * CC texts joined into one key, not by its file name. The last two tests attach observers, which
 * hear of changes by row index, and the final one lets the patch panel resize the current entry.
 */
#include "multirom/multirom_list.h"

#include "base/atomic_file.h"
#include "multirom/patch_host.h"
#include "patches/patch_panel.h"

#include <gtest/gtest.h>

#include "patches/patch_store.h"
#include "platform/posix_file_access.h"
#include "rom/header_texts.h"
#include "support/rom_builder.h"
#include "support/row_recorder.h"
#include "support/temp_dir.h"

namespace veltor::multirom {
namespace {

using catalogue::Column;
using catalogue::RowData;
using testing::RomSpec;
using testing::TempDir;

// Catalogued writes an image and adds its row, so a test can use the row or the file behind it.
// Spec only fills in a description; the seed has to differ between games, since equal specs give
// equal keys.
struct ListFixture : ::testing::Test {
  // A catalogue row for an image written to disk, as the scan would make it.
  int Catalogued(const std::string& name, RomSpec spec, std::int32_t sramKbit, std::string share) {
    spec.title = name;
    const auto path = dir / (name + ".gb");
    // The image is written and then built again from the same spec, so the CRC and CC in the row
    // match the file. SRAM and Share are taken as given, which lets a test set values the header
    // does not have.
    testing::WriteRom(path, spec);
    const auto bytes = testing::BuildRom(spec);
    catalogue::TRowInfo info;
    info.title = name;
    info.file = path.string();
    const auto h = rom::ParseRomHeader(bytes);
    info.crc = rom::CrcText(h);
    info.cc = rom::CcText(h);
    info.size = static_cast<std::int32_t>(bytes.size());
    info.sramKbit = sramKbit;
    info.share = std::move(share);
    cat.AddCatalogueRow(info);
    return cat.Count() - 1;
  }
  // The default content of 40000 bytes passes the first 32768-byte unit, so stripping keeps two
  // units, 65536 bytes or 0.5 MBit.
  RomSpec Spec(std::uint32_t seed, std::size_t size = 65536, std::size_t content = 40000) {
    RomSpec s;
    s.seed = seed;
    s.size = size;
    s.contentEnd = content;
    return s;
  }
  TempDir dir;
  catalogue::RomCatalogue cat;
  patches::PatchStore store;
  MultiRomList list;
  platform::PosixFileAccess files;
};

TEST_F(ListFixture, AddFromCatalogueCopiesTheRowAndMarksIt) {
  const int a = Catalogued("ALPHA", Spec(1), 64, "No");
  ASSERT_TRUE(list.AddFromCatalogue(cat, a, true));
  const MultiRomEntry& e = list.Entry(0);
  EXPECT_EQ(e.Cell(Column::kTitle), "ALPHA");
  EXPECT_EQ(e.Cell(Column::kShare), "No");
  EXPECT_EQ(e.sramKbit, "64");
  EXPECT_EQ(e.sizeBytes, "65536");  // stripped: 40,000 bytes of content, whole units
  EXPECT_EQ(e.Cell(Column::kMBit), "0.5");
  EXPECT_EQ(cat.Entry(a).Data(RowData::kInMultiRom), "1");
  EXPECT_EQ(cat.Entry(a).Data(RowData::kStripped), "1");
  EXPECT_EQ(cat.Entry(a).Cell(Column::kMBit), "0.5");

  // The same key again, even from another file: refused.
  const int copy = Catalogued("ALPHA COPY", Spec(1), 64, "No");
  const std::string crc(cat.Entry(a).Cell(Column::kCrc));
  const std::string cc(cat.Entry(a).Cell(Column::kCc));
  // The copy has its own title and file; giving it ALPHA's CRC and CC leaves the key as the only
  // reason to refuse it.
  cat.UpdateEntry(copy, [&](catalogue::CatalogueRow& r) {
    r.SetCell(Column::kCrc, crc);
    r.SetCell(Column::kCc, cc);
  });
  EXPECT_FALSE(list.AddFromCatalogue(cat, copy, true));
  EXPECT_EQ(list.Count(), 1);

  // Inserted before the first entry, with the size the catalogue holds.
  const int b = Catalogued("BETA", Spec(2), 0, "");
  ASSERT_TRUE(list.InsertFromCatalogue(cat, b, 0));
  EXPECT_EQ(list.Entry(0).Cell(Column::kTitle), "BETA");
  EXPECT_EQ(list.Entry(0).sizeBytes, "65536");
  EXPECT_EQ(list.Current(), 0);
  list.MoveEntry(0, 1);
  EXPECT_EQ(list.Entry(1).Cell(Column::kTitle), "BETA");
}

TEST_F(ListFixture, CatalogueRowsDroppedGoWhereTheyLand) {
  std::vector<int> rows;
  for (std::uint32_t k = 0; k < 6; ++k) {
    rows.push_back(Catalogued("GAME" + std::to_string(k), Spec(10 + k), 0, ""));
  }
  // Joins the last character of each title, so GAME0, GAME2, GAME1 reads as 021.
  auto titles = [&] {
    std::string t;
    for (const auto& e : list.Entries()) t += e.Cell(Column::kTitle).back();
    return t;
  };
  list.DropFromCatalogue(cat, {rows[0]}, -1, true);  // an empty list
  list.DropFromCatalogue(cat, {rows[1]}, 0, true);   // on the last entry: appended
  EXPECT_EQ(titles(), "01");
  list.DropFromCatalogue(cat, {rows[2]}, 0, true);  // on the first of two: below it
  EXPECT_EQ(titles(), "021");
  EXPECT_EQ(list.Current(), 1);
  // With several rows the entry dropped on no longer matters: 4 and 3 go to the end in the order
  // given, and GAME0 is skipped because it is listed. The last one added, at index 4, becomes
  // current.
  list.DropFromCatalogue(cat, {rows[4], rows[3], rows[0]}, 0, true);  // several: appended
  EXPECT_EQ(titles(), "02143");
  EXPECT_EQ(list.Current(), 4);

  // A double-click adds a row, or shows the entry of a listed one.
  EXPECT_TRUE(list.AddOrShowFromCatalogue(cat, rows[5], true));
  EXPECT_EQ(list.Current(), 5);
  // GAME2 sits at index 1 of 021435, so nothing is added and that entry becomes current; false
  // means not added.
  EXPECT_FALSE(list.AddOrShowFromCatalogue(cat, rows[2], true));
  EXPECT_EQ(list.Current(), 1);
}

TEST_F(ListFixture, AddFileTakesItsSramFromTheSizeCode) {
  struct Case {
    std::uint8_t type;
    std::uint8_t ram;
    const char* kbit;
    const char* cell;
  };
  // The figure comes from the RAM size code: 1 and 2 both come out as 64 kbit and 3 as 256. A
  // result of 0 is shown as a dash.
  const Case cases[] = {{0x03, 1, "64", "64 kbit"},
                        {0x03, 2, "64", "64 kbit"},
                        {0x13, 3, "256", "256 kbit"},
                        {0x1B, 4, "0", "-"},
                        {0x06, 0, "0", "-"}};  // MBC2's own SRAM is not counted here
  std::uint32_t seed = 10;
  for (const auto& c : cases) {
    RomSpec s = Spec(seed++);
    s.cartType = c.type;
    s.ramSizeCode = c.ram;
    // The seed has already been raised here, so the first image, made with seed 10, is f11.gb.
    const auto path = dir / ("f" + std::to_string(seed) + ".gb");
    testing::WriteRom(path, s);
    ASSERT_TRUE(list.AddFile(path, false, &cat, files));
    const MultiRomEntry& e = list.Entry(list.Count() - 1);
    EXPECT_EQ(e.sramKbit, c.kbit);
    EXPECT_EQ(e.Cell(Column::kSram), c.cell);
    EXPECT_EQ(e.Cell(Column::kShare), "");
    EXPECT_EQ(e.sizeBytes, "65536");
  }
  // Missing, not a ROM, or a key already listed: refused silently.
  EXPECT_FALSE(list.AddFile(dir / "none.gb", false, &cat, files));
  RomSpec bad = Spec(99);
  bad.validLogo = false;
  testing::WriteRom(dir / "bad.gb", bad);
  EXPECT_FALSE(list.AddFile(dir / "bad.gb", false, &cat, files));
  // Same seed, type and RAM code as the first case, so the image equals f11.gb and its key is
  // already listed under another file name.
  RomSpec again = Spec(10);
  again.cartType = 0x03;
  again.ramSizeCode = 1;
  testing::WriteRom(dir / "again.gb", again);
  EXPECT_FALSE(list.AddFile(dir / "again.gb", false, &cat, files));

  // A file in the catalogue gets its marker; the same ROM from the catalogue keeps its 16 kbit.
  const int row = Catalogued("SIXTEEN", Spec(50), 16, "No");
  ASSERT_TRUE(list.AddFile(cat.Entry(row).Cell(Column::kFile), true, &cat, files));
  EXPECT_EQ(cat.Entry(row).Data(RowData::kInMultiRom), "1");
}

TEST_F(ListFixture, TheLimitIs4096Entries) {
  std::vector<MultiRomEntry> many(4096);
  // Gives each entry a different text, which fills the list with distinct entries without 4096
  // images on disk.
  for (int i = 0; i < 4096; ++i) many[static_cast<std::size_t>(i)].cells[2] = std::to_string(i);
  list.Assign(many);
  // A valid game that is not listed, so only the limit can refuse it. With 4095 entries the same
  // row is taken, which puts the edge exactly at 4096.
  const int row = Catalogued("ONE MORE", Spec(3), 0, "");
  EXPECT_FALSE(list.AddFromCatalogue(cat, row, false));
  EXPECT_FALSE(list.AddFile(cat.Entry(row).Cell(Column::kFile), false, &cat, files));
  EXPECT_EQ(list.Count(), 4096);
  many.pop_back();
  list.Assign(many);
  EXPECT_TRUE(list.AddFromCatalogue(cat, row, false));
  EXPECT_EQ(list.Count(), 4096);
}

TEST_F(ListFixture, RemovingTheLastEntryClearsEverything) {
  const int a = Catalogued("ALPHA", Spec(1), 64, "No");
  const int b = Catalogued("BETA", Spec(2), 64, "No");
  list.AddFromCatalogue(cat, a, false);
  list.AddFromCatalogue(cat, b, false);
  store.activeSet.push_back({list.Entry(0).RomKey(), "1"});
  list.SetCurrent(0);
  list.RemoveEntry(cat, store);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(cat.Entry(a).Data(RowData::kInMultiRom), "");
  EXPECT_EQ(cat.Entry(b).Data(RowData::kInMultiRom), "1");
  EXPECT_EQ(store.activeSet.size(), 1u);  // only clearing drops the active set
  // No SetCurrent is needed: after the first removal the current entry is BETA. Taking out the
  // last entry clears the list, and with it ALPHA's patch pair, which had outlived its entry.
  list.RemoveEntry(cat, store);
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(store.activeSet.empty());
  EXPECT_EQ(cat.Entry(b).Data(RowData::kInMultiRom), "");
}

TEST_F(ListFixture, ShareTogglesFollowInTheOtherGrid) {
  const int a = Catalogued("ALPHA", Spec(1), 64, "No");
  const int none = Catalogued("NOSAVE", Spec(2), 0, "");
  list.AddFromCatalogue(cat, a, false);
  EXPECT_EQ(list.ToggleCatalogueShare(cat, a), ShareToggle::kToggled);
  EXPECT_EQ(cat.Entry(a).Cell(Column::kShare), "Yes");
  EXPECT_EQ(list.Entry(0).Cell(Column::kShare), "Yes");
  EXPECT_EQ(list.ToggleListShare(cat, 0), ShareToggle::kToggled);
  EXPECT_EQ(cat.Entry(a).Cell(Column::kShare), "No");
  cat.UpdateEntry(
      a, [](catalogue::CatalogueRow& r) { r.SetCell(Column::kShare, "yEs"); });  // any case
  // yEs is read as Yes, so the toggle writes No; the cell may hold any mix of case.
  EXPECT_EQ(list.ToggleCatalogueShare(cat, a), ShareToggle::kToggled);
  EXPECT_EQ(cat.Entry(a).Cell(Column::kShare), "No");
  // A ROM without SRAM is added instead, its cell untouched.
  EXPECT_EQ(list.ToggleCatalogueShare(cat, none), ShareToggle::kAddRequested);
  EXPECT_EQ(cat.Entry(none).Cell(Column::kShare), "");
}

TEST_F(ListFixture, DroppedFolderTakesItsFilesThenTheDatabase) {
  const auto folder = dir / "drop";
  std::filesystem::create_directories(folder / "sub");
  RomSpec s = Spec(7);
  s.title = "DROPPED";
  testing::WriteRom(folder / "a.gb", s);
  testing::WriteRom(folder / "sub" / "b.gb", Spec(8));  // not directly in the folder
  testing::WriteBytes(folder / "notes.txt", {1, 2, 3});
  const auto h = rom::ParseRomHeader(testing::BuildRom(s));
  catalogue::TitleDatabase titles;
  // The record carries the key of a.gb, so its name replaces DROPPED and its first palette text
  // becomes the entry's bgPalette.
  titles.Add({catalogue::TitleRecord{"Dropped Game", rom::CrcText(h), rom::CcText(h),
                                     "#010203 #000000 #000000 #000000", "#000000 #000000 #000000",
                                     "#313131 #003100 #000031 #000000"}},
             false);
  base::EventPump pump;
  const DropSkips skips = list.AddDropped({folder}, &cat, titles, files, pump);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Entry(0).Cell(Column::kTitle), "Dropped Game");
  EXPECT_EQ(list.Entry(0).bgPalette, "#010203 #000000 #000000 #000000");
  // The text file is left out; the folder inside is no file.
  EXPECT_EQ(skips.noImage, 1);
  EXPECT_EQ(skips.Total(), 1);
  // Dropped again with a file that is gone: both are counted, each by its reason.
  const DropSkips again = list.AddDropped({folder, dir / "gone.gb"}, &cat, titles, files, pump);
  // notes.txt and the missing gone.gb make the two that are no image; a.gb is the one already
  // listed.
  EXPECT_EQ(again.noImage, 2);
  EXPECT_EQ(again.listed, 1);
  EXPECT_EQ(list.Count(), 1);
}

TEST(DropSkipsLine, CountsEachReason) {
  struct Case {
    DropSkips skips;
    const char* line;
  };
  // The counts are, in order, no image, already listed and list full. The first number in the line
  // is their sum, 3 + 2 = 5; a reason with a count of 0 is left out, and each part picks its own
  // singular or plural.
  const Case cases[] = {
      {{}, ""},
      {{3, 2, 0}, "5 files skipped: 3 are no Game Boy images, 2 are already in the list"},
      {{1, 0, 0}, "1 file skipped: 1 is no Game Boy image"},
      {{0, 1, 0}, "1 file skipped: 1 is already in the list"},
      {{0, 0, 4}, "4 files skipped: 4 found the list full"},
  };
  for (const Case& c : cases) EXPECT_EQ(DropSkipsLine(c.skips), c.line) << c.line;
}

TEST_F(ListFixture, EveryChangeIsAnnouncedAroundIt) {
  const int a = Catalogued("ALPHA", Spec(1), 64, "No");
  const int b = Catalogued("BRAVO", Spec(2), 64, "No");
  const int c = Catalogued("CHARLIE", Spec(3), 0, "No");
  testing::RowRecorder model([&] { return list.Count(); });
  testing::RowRecorder catalogueModel([&] { return cat.Count(); });
  // Attached after the catalogue rows were added, so the recorders see only what follows.
  list.AddObserver(&model);
  cat.AddObserver(&catalogueModel);
  ASSERT_TRUE(list.AddFromCatalogue(cat, a, true));
  ASSERT_TRUE(list.InsertFromCatalogue(cat, b, 0));
  ASSERT_TRUE(list.AddFromCatalogue(cat, c, false));
  list.MoveEntry(2, 0);
  EXPECT_EQ(list.ToggleListShare(cat, 1), ShareToggle::kToggled);
  list.SetCurrent(0);
  list.RemoveEntry(cat, store);
  // By initials the list goes A, BA, BAC, then CBA after the move, so the toggle hits BRAVO at 1
  // and the removal CHARLIE at 0. SetCurrent leaves no event.
  EXPECT_EQ(model.events, (std::vector<std::string>{"insert 0-0", "insert 0-0", "insert 2-2",
                                                    "move 2->0", "changed 1", "remove 0-0"}));
  // The catalogue heard of its marks, sizes and the Share toggle, row by row.
  EXPECT_NE(std::find(catalogueModel.events.begin(), catalogueModel.events.end(), "changed 0"),
            catalogueModel.events.end());
  list.ClearList(cat, store);
  // The list is empty after ClearList, so this assigns one blank entry and gives the last step a
  // row 0 to edit.
  list.Assign({list.Count() == 0 ? MultiRomEntry{} : list.Entry(0)});
  EXPECT_EQ(model.events.back(), "reset");
  model.CheckSettled();
  catalogueModel.CheckSettled();
  // A key changed in place is still found by the duplicate check.
  list.UpdateEntry(0, [](MultiRomEntry& e) {
    e.Cell(Column::kCrc) = "ABCD";
    e.Cell(Column::kCc) = "EF";
  });
  // The key is the CRC text followed by the CC text. An edit through UpdateEntry must reach this
  // lookup as well, or a duplicate of the changed entry could get in.
  EXPECT_TRUE(list.HasKey("ABCDEF"));
  EXPECT_EQ(model.events.back(), "changed 0");
}

TEST_F(ListFixture, ThePatchPanelWorksOnTheListsCurrentGame) {
  const int a = Catalogued("ALPHA", Spec(1, 65536, 65536), 0, "No");
  ASSERT_TRUE(list.AddFromCatalogue(cat, a, false));
  ListPatchHost host(list, cat);
  patches::PatchPanel panel(store, host);
  testing::RowRecorder model([&] { return list.Count(); });
  list.AddObserver(&model);
  panel.ShowPatchesForSelectedGame();
  EXPECT_EQ(panel.heading, "Patches for ROM \"ALPHA\"");
  // An IPS patch that writes up to 0x17FFF: the game grows to 96 KiB when it is switched on.
  const auto ips = dir / "grow.ips";
  // One record at 0x017FFF with a single byte ends at 0x18000, one 32 KiB unit past the game's
  // 0x10000. The explicit 11 keeps the zero byte inside the string.
  base::WriteFileAtomically(ips, std::string("PATCH\x01\x7F\xFF\x00\x01z", 11) + "EOF");
  // For the kind IPS the code text is the path of the patch file; the row is filled in completely
  // before the check switches it on.
  panel.NewPatch();
  panel.SetKind("IPS");
  panel.SetCode(ips.string());
  EXPECT_EQ(panel.ClickCheck(0), std::nullopt);
  EXPECT_EQ(list.Entry(0).sizeBytes, std::to_string(0x18000));
  EXPECT_EQ(list.Entry(0).Cell(Column::kMBit), rom::MBitText(0x18000));
  EXPECT_EQ(model.events.back(), "changed 0");
  // Off again: back to the size the catalogue holds.
  EXPECT_EQ(panel.ClickCheck(0), std::nullopt);
  EXPECT_EQ(list.Entry(0).sizeBytes, "65536");
}

}  // namespace
}  // namespace veltor::multirom
