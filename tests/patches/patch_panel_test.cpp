/*
 * Drives the patch panel through its methods, as clicks and typing would, and reads the outcome
 * from its public fields, the store and the host. The PatchStore holds the definitions, their
 * assignments to ROM keys and the active set; the panel lists those of the host's current game.
 * After changing the host's key or title, the tests call ShowPatchesForSelectedGame to bring the
 * panel up to date.
 */
#include "patches/patch_panel.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "support/temp_dir.h"

namespace veltor::patches {
namespace {

// Plays both the host and its one size row, so a size set by the panel lands in the field the
// tests read. The catalogue size equals the starting size, 0x20000.
class Host : public PatchPanelHost, public PatchSizeRow {
 public:
  bool HasGame() const override { return hasGame; }
  std::string CurrentRomKey() const override { return key; }
  std::string CurrentTitle() const override { return title; }
  PatchSizeRow& CurrentSizeRow() override { return *this; }
  std::optional<std::uint64_t> CatalogueSize(const std::string&) const override { return 0x20000; }
  std::string File() const override { return "/roms/cave.gb"; }
  std::int64_t SizeBytes() const override { return size; }
  void SetSize(std::uint64_t bytes, const std::string&) override {
    size = static_cast<std::int64_t>(bytes);
  }
  bool hasGame = true;
  std::string key = "4B1F9E";
  std::string title = "CAVE RUNNER";
  std::int64_t size = 0x20000;
};

struct PanelFixture : ::testing::Test {
  PatchStore store;
  Host host;
  PatchPanel panel{store, host};
  testing::TempDir dir;
};

TEST_F(PanelFixture, SelectingAPatchShowsWhetherItsCodeIsValid) {
  panel.ShowPatchesForSelectedGame();
  panel.NewPatch();
  panel.SetCode("01C-A4D");  // valid
  panel.NewPatch();
  panel.SetCode("ZZZ");  // not
  ASSERT_EQ(panel.items.size(), 2u);
  // Going back and forth shows that the colour is worked out on each selection; one left over from
  // the last edit would be right for item 1 alone.
  for (const auto& [item, red] : {std::pair{0, false}, {1, true}, {0, false}, {1, true}}) {
    panel.Select(item);
    EXPECT_EQ(panel.codeRed, red) << item;
  }
}

// The list's Title cell keeps the header's padding; the heading shows the title alone.
TEST_F(PanelFixture, TheHeadingQuotesTheTitleWithoutItsPadding) {
  for (const auto& [title, heading] : std::vector<std::pair<std::string, std::string>>{
           {"MAZE KING       ", "Patches for ROM \"MAZE KING\""},
           {"  MAZE KING", "Patches for ROM \"MAZE KING\""},
           {"MAZE  KING", "Patches for ROM \"MAZE  KING\""}}) {
    host.title = title;
    panel.ShowPatchesForSelectedGame();
    EXPECT_EQ(panel.heading, heading) << title;
  }
}

TEST_F(PanelFixture, NewEditSwitchAndShow) {
  panel.ShowPatchesForSelectedGame();
  EXPECT_EQ(panel.heading, "Patches for ROM \"CAVE RUNNER\"");
  EXPECT_TRUE(panel.items.empty());
  panel.NewPatch();
  ASSERT_EQ(panel.items.size(), 1u);
  // The first id in an empty store is -2^31 + 1, kept as text.
  EXPECT_EQ(panel.index[0], "-2147483647");
  EXPECT_EQ(panel.kind, "Game Genie");
  EXPECT_EQ(store.assignments[0], (PatchPair{"4B1F9E", "-2147483647"}));

  panel.SetDescription("Infinite lives");
  panel.SetCode("01c-a4d-6");  // eight characters: not valid
  EXPECT_EQ(panel.code, "01C-A4D-6");
  EXPECT_TRUE(panel.codeRed);
  // ClickCheck returns a message when it refuses to switch a patch on, and nullopt when the click
  // took effect.
  EXPECT_EQ(panel.ClickCheck(0), std::string(kInvalidCodeMessage));
  EXPECT_FALSE(panel.items[0].checked);
  EXPECT_TRUE(store.activeSet.empty());
  panel.SetCode("01C-A4D-6E2");
  EXPECT_FALSE(panel.codeRed);
  EXPECT_EQ(panel.ClickCheck(0), std::nullopt);
  EXPECT_TRUE(panel.items[0].checked);
  EXPECT_EQ(store.FindDefinition(panel.index[0])->description, "Infinite lives");

  // Editing the active code into an invalid one and leaving the field switches it off.
  panel.SetCode("01C-A4D-66");
  panel.LeaveCodeField();
  EXPECT_FALSE(panel.items[0].checked);
  EXPECT_TRUE(store.activeSet.empty());

  // Another game, then back: the panel follows the current game.
  host.key = "000000";
  panel.ShowPatchesForSelectedGame();
  EXPECT_TRUE(panel.items.empty());
  host.key = "4b1f9e";  // keys compare ignoring case
  panel.ShowPatchesForSelectedGame();
  ASSERT_EQ(panel.items.size(), 1u);
  EXPECT_EQ(panel.items[0].text, "Infinite lives");
  // Switching the patch off kept its invalid code, so it can still be corrected.
  EXPECT_EQ(panel.code, "01C-A4D-66");

  host.hasGame = false;
  // Without a game NewPatch adds nothing, so the store still holds the one definition made before.
  panel.NewPatch();
  panel.ShowPatchesForSelectedGame();
  EXPECT_TRUE(panel.items.empty());
  EXPECT_EQ(store.definitions.size(), 1u);
}

TEST_F(PanelFixture, DeleteReorderAndTheIpsSizeRule) {
  panel.ShowPatchesForSelectedGame();
  panel.NewPatch();
  panel.NewPatch();
  panel.NewPatch();
  const std::vector<std::string> ids = panel.index;
  // Moves the last item to the front and shifts the other two down; the assignments in the store
  // take the same order.
  panel.Reorder(2, 0);
  EXPECT_EQ(panel.index, (std::vector<std::string>{ids[2], ids[0], ids[1]}));
  EXPECT_EQ(store.assignments[0].patchId, ids[2]);

  // An IPS patch reaching 0x30000 grows the row to 0x30000; off again, back to the catalogue's.
  const auto ips = dir / "t.ips";
  // The record writes one byte at 0x2FFFF, so the image must hold 0x2FFFF + 1 = 0x30000 bytes.
  base::WriteFileAtomically(ips, std::string("PATCH\x02\xFF\xFF\x00\x01xEOF", 12));
  panel.Select(1);
  // The kind has to be set before the code, because it decides how the code is treated: a Game
  // Genie code would be put in upper case.
  panel.SetKind(kKindIps);
  EXPECT_EQ(panel.codeLabel, "File");
  EXPECT_TRUE(panel.chooseFileVisible);
  panel.SetCode(ips.string());
  EXPECT_EQ(panel.code, ips.string());  // paths keep their case
  EXPECT_EQ(panel.ClickCheck(1), std::nullopt);
  EXPECT_EQ(host.size, 0x30000);
  EXPECT_EQ(panel.ClickCheck(1), std::nullopt);
  EXPECT_EQ(host.size, 0x20000);
  panel.SetCode((dir / "gone.ips").string());
  EXPECT_EQ(panel.ClickCheck(1), std::string(kMissingIpsMessage));

  // Deleting selects the item before; the definition stays.
  panel.DeleteSelected();
  EXPECT_EQ(panel.index, (std::vector<std::string>{ids[2], ids[1]}));
  EXPECT_EQ(panel.selected, 0);
  EXPECT_EQ(store.definitions.size(), 3u);
  panel.Select(0);
  panel.DeleteSelected();
  // No item stands before the first, so nothing is selected and the kind is unset, although ids[1]
  // is still listed.
  EXPECT_EQ(panel.selected, -1);
  EXPECT_FALSE(panel.kind.has_value());
}

TEST_F(PanelFixture, DroppedFiles) {
  base::WriteFileAtomically(dir / "one.ips", "PATCHEOF");
  base::WriteFileAtomically(dir / "readme.txt", "no patch here");
  base::WriteFileAtomically(dir / "two.ips", "PATCH");
  panel.ShowPatchesForSelectedGame();
  panel.DropFiles({dir / "one.ips", dir / "readme.txt", dir / "two.ips"});
  ASSERT_EQ(panel.items.size(), 2u);
  // The file name becomes the text and the full path the code. The readme is passed over, the
  // order of the others stays, and dropped patches start switched off.
  EXPECT_EQ(panel.items[0].text, "one.ips");
  EXPECT_EQ(panel.items[1].text, "two.ips");
  const PatchDefinition* d = store.FindDefinition(panel.index[1]);
  EXPECT_EQ(d->kind, "IPS");
  EXPECT_EQ(d->code, (dir / "two.ips").string());
  EXPECT_TRUE(store.activeSet.empty());
  host.hasGame = false;
  // With no game to assign it to, a dropped patch adds no definition.
  panel.DropFiles({dir / "one.ips"});
  EXPECT_EQ(store.definitions.size(), 2u);
}

}  // namespace
}  // namespace veltor::patches
