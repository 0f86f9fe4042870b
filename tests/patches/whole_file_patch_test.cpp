// BPS and UPS patches in the patch store, the panel and the row size.
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "patches/game_genie.h"
#include "patches/patch_panel.h"
#include "patches/patch_store.h"
#include "support/checked_patch_builder.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::patches {
namespace {

using namespace veltor::testing;

class Host : public PatchPanelHost, public PatchSizeRow {
 public:
  bool HasGame() const override { return true; }
  std::string CurrentRomKey() const override { return "4B1F9E"; }
  std::string CurrentTitle() const override { return "CAVE RUNNER"; }
  PatchSizeRow& CurrentSizeRow() override { return *this; }
  std::optional<std::uint64_t> CatalogueSize(const std::string&) const override {
    return catalogueSize;
  }
  std::string File() const override { return file; }
  std::int64_t SizeBytes() const override { return size; }
  void SetSize(std::uint64_t bytes, const std::string& mbit) override {
    size = static_cast<std::int64_t>(bytes);
    mbitCell = mbit;
  }
  std::string file;
  std::uint64_t catalogueSize = 0x8000;
  std::int64_t size = 0x8000;
  std::string mbitCell;
};

struct WholeFile : ::testing::Test {
  WholeFile() {
    RomSpec spec;
    spec.title = "CAVE RUNNER";
    spec.size = 0x8000;
    spec.contentEnd = 0x4000;
    rom = BuildRom(spec);
    host.file = (dir / "cave.gb").string();
    WriteBytes(dir / "cave.gb", rom);
    const std::string source(rom.begin(), rom.end());
    // The translation grows the game to 96 KiB of content.
    std::string added(0x10000, '\0');
    for (std::size_t i = 0; i < added.size(); ++i) added[i] = static_cast<char>(i * 7 + 1);
    grown = source + added;
    base::WriteFileAtomically(
        dir / "grow.bps", BpsPatch(source, grown, SourceRead(source.size()) + TargetRead(added)));
    base::WriteFileAtomically(dir / "other.ups", UpsPatch("another game", "another gamf",
                                                          Hunk(11, std::string(1, 'e' ^ 'f'))));
  }
  TempDir dir;
  std::vector<std::uint8_t> rom;
  std::string grown;
  Host host;
  PatchStore store;
  PatchPanel panel{store, host};
};

TEST_F(WholeFile, DroppedSwitchedOnKeptFirstAndTheRowFollowsTheResult) {
  panel.ShowPatchesForSelectedGame();
  panel.NewPatch();
  panel.SetCode("01C-A4D-6E2");
  ASSERT_EQ(panel.ClickCheck(0), std::nullopt);
  panel.DropFiles({dir / "grow.bps"});
  ASSERT_EQ(panel.items.size(), 2u);
  EXPECT_EQ(panel.kind, std::string(kKindBpsUps));
  EXPECT_EQ(panel.codeLabel, "File");
  EXPECT_TRUE(panel.chooseFileVisible);
  const std::string id = panel.index[1];
  EXPECT_EQ(store.FindDefinition(id)->code, (dir / "grow.bps").string());
  EXPECT_EQ(store.FindDefinition(id)->kind, "BPS/UPS");
  EXPECT_TRUE(panel.items[1].applicable);
  EXPECT_TRUE(panel.notice.empty());

  // Switched on: moved first, and said so; the row takes the result's stripped size.
  EXPECT_EQ(panel.ClickCheck(1), std::nullopt);
  EXPECT_EQ(panel.index[0], id);
  EXPECT_TRUE(panel.items[0].checked);
  EXPECT_EQ(panel.selected, 0);
  EXPECT_EQ(store.AssignedPatchIds("4B1F9E").front(), id);
  EXPECT_EQ(panel.notice,
            "\"grow.bps\" applies to the whole ROM file before the game's other patches: it is "
            "listed first.");
  EXPECT_EQ(host.size, 0x18000);
  EXPECT_EQ(host.mbitCell, "0.75");

  // Moving another patch above it puts it back first.
  panel.notice.clear();
  panel.Reorder(1, 0);
  EXPECT_EQ(panel.index[0], id);
  EXPECT_FALSE(panel.notice.empty());

  // Off again: the catalogue's size.
  EXPECT_EQ(panel.ClickCheck(0), std::nullopt);
  EXPECT_EQ(host.size, 0x8000);
}

TEST_F(WholeFile, APatchForAnotherFileIsNotApplicable) {
  panel.ShowPatchesForSelectedGame();
  panel.DropFiles({dir / "other.ups"});
  ASSERT_EQ(panel.items.size(), 1u);
  EXPECT_FALSE(panel.items[0].applicable);
  EXPECT_EQ(panel.items[0].hint.rfind("Not applicable: other.ups is for another ROM (its source "
                                      "CRC32 is ",
                                      0),
            0u)
      << panel.items[0].hint;
  EXPECT_EQ(panel.ClickCheck(0), panel.items[0].hint);
  EXPECT_FALSE(panel.items[0].checked);
  EXPECT_TRUE(store.activeSet.empty());
  // Shown again later: still marked.
  panel.ShowPatchesForSelectedGame();
  EXPECT_FALSE(panel.items[0].applicable);
  // Never applied either, should the active set hold it.
  store.activeSet.push_back({"4B1F9E", panel.index[0]});
  std::string refusal;
  EXPECT_FALSE(ApplyWholeFilePatch(host.file, dir / "other.ups", refusal).has_value());
  EXPECT_NE(refusal.find("is for another ROM"), std::string::npos);
}

TEST_F(WholeFile, OneAtATimeAndOnlyWithAFullPath) {
  base::WriteFileAtomically(dir / "second.bps", base::ReadFileBytes(dir / "grow.bps", kReadAll));
  panel.ShowPatchesForSelectedGame();
  panel.DropFiles({dir / "grow.bps", dir / "second.bps"});
  ASSERT_EQ(panel.ClickCheck(0), std::nullopt);
  EXPECT_EQ(panel.ClickCheck(1),
            "Another BPS or UPS patch is switched on for this game: switch it off first.");
  EXPECT_EQ(store.SwitchOn("4B1F9E", "x", kKindBpsUps, "grow.bps"),
            std::optional<std::string_view>(kMissingBpsUpsMessage));
}

// What a program that knows only Game Genie and IPS does with such a patch: its loader keeps the
// definition, its writer writes it back, and its rule for "any other kind" reads the code as a
// Game Genie code, which a full path never is.
TEST_F(WholeFile, AnOlderProgramSkipsTheNewKind) {
  panel.ShowPatchesForSelectedGame();
  panel.DropFiles({dir / "grow.bps"});
  ASSERT_EQ(panel.ClickCheck(0), std::nullopt);
  const std::string text = store.PatchStoreText();
  PatchStore older;
  older.ReadPatchStoreText(text);
  ASSERT_EQ(older.definitions.size(), 1u);
  EXPECT_EQ(older.PatchStoreText(), text);
  std::vector<std::uint8_t> image = rom;
  for (const PatchDefinition& d : older.definitions) {
    EXPECT_NE(CheckGameGenieCode(d.code), gg_error::kValid) << d.code;
    ApplyGameGenieCode(image, d.code, image.size());  // the older program's "other kind"
  }
  EXPECT_EQ(image, rom);
}

// Handled here explicitly: a BPS/UPS definition is never read as a Game Genie code, whatever
// its code field holds.
TEST_F(WholeFile, ApplyActivePatchesLeavesTheNewKindToTheWholeFileStep) {
  store.definitions.push_back({"7", "odd", std::string(kKindBpsUps), "01C-A4D"});
  store.definitions.push_back({"8", "lives", std::string(kKindGameGenie), "01C-A4D"});
  store.activeSet = {{"4B1F9E", "7"}};
  std::vector<std::uint8_t> image = rom;
  ApplyActivePatches(image, "4B1F9E", image.size(), store, nullptr);
  EXPECT_EQ(image, rom);
  store.activeSet = {{"4B1F9E", "8"}};
  ApplyActivePatches(image, "4B1F9E", image.size(), store, nullptr);
  EXPECT_NE(image, rom);  // the same code as a Game Genie patch does change it
}

TEST_F(WholeFile, AnOlderPatchDatLoadsUnchanged) {
  const std::string old =
      "VELTOR v1.0 Patch Data\r\n!!! Do not modify !!!\r\n4B1F9E -2147483647\r\n4B1F9E "
      "-2147483646\r\nEND OF ASSIGN DATA\r\n-2147483647\r\nlives\r\nGame Genie\r\n01C-A4D-6E2\r\n"
      "-2147483646\r\nfix\r\nIPS\r\n/x/fix.ips\r\n";
  PatchStore s;
  s.ReadPatchStoreText(old);
  EXPECT_EQ(s.PatchStoreText(), old);
  EXPECT_EQ(s.ActiveWholeFilePatch("4B1F9E"), nullptr);
}

}  // namespace
}  // namespace veltor::patches
