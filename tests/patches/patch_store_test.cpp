/*
 * Takes a PatchStore through its working life: patch.dat text is loaded into assignments and
 * definitions, changed by the panel's operations, saved again and applied to a ROM image.
 * Assignments tie a ROM key to a PatchId, definitions hold the patch itself, and activeSet holds
 * the switched-on pairs in the order they are applied. Ids come from a counter, which
 * RaisePatchIdCounter lifts past the last loaded id so that NewPatch does not hand it out again.
 * The closing test derives a list row's size from the active IPS patches.
 */
#include "patches/patch_store.h"

#include <gtest/gtest.h>

#include <map>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "support/drop_root.h"
#include "support/temp_dir.h"

namespace veltor::patches {
namespace {

using testing::TempDir;

// Two heading lines, one "key PatchId" line per assignment up to the end line, then four lines per
// definition: PatchId, description, kind and code. The CRLF line ends matter, because the store's
// output is compared with this text byte for byte.
constexpr char kSample[] =
    "VELTOR v1.0 Patch Data\r\n"
    "!!! Do not modify !!!\r\n"
    "4B1F9E -2147483647\r\n"
    "4B1F9E -2147483646\r\n"
    "END OF ASSIGN DATA\r\n"
    "-2147483647\r\n"
    "New Patch\r\n"
    "Game Genie\r\n"
    "01C-A4D-6E2\r\n"
    "-2147483646\r\n"
    "TRANSLATION.IPS\r\n"
    "IPS\r\n"
    "/patches/TRANSLATION.IPS\r\n";

TEST(PatchStore, ReadsAndWritesTheFileFormat) {
  TempDir dir;
  const auto file = dir / "patch.dat";
  base::WriteFileAtomically(file, kSample);
  PatchStore store;
  store.LoadPatchStore(file);
  ASSERT_EQ(store.assignments.size(), 2u);
  EXPECT_EQ(store.assignments[1], (PatchPair{"4B1F9E", "-2147483646"}));
  ASSERT_EQ(store.definitions.size(), 2u);
  EXPECT_EQ(store.definitions[1].code, "/patches/TRANSLATION.IPS");
  EXPECT_EQ(store.PatchStoreText(), kSample);
  // The last definition's id is -2147483646, so the counter ends one above it.
  store.RaisePatchIdCounter();
  EXPECT_EQ(store.patchIdCounter, -2147483645);

  // With the old file gone, the bytes read back below can only come from the save.
  std::filesystem::remove(file);
  ASSERT_TRUE(store.SavePatchStore(file));
  EXPECT_EQ(base::ReadFileBytes(file, veltor::testing::kReadAll), kSample);
}

TEST(PatchStore, OddFilesAreTakenAsTheyCome) {
  TempDir dir;
  const auto file = dir / "patch.dat";
  struct Case {
    std::string text;
    std::size_t assignments;
    std::size_t definitions;
  };
  // The first two lines are skipped as headings whatever they say. In the "a\nb\nAB" text that
  // leaves AB, an empty line, "4B1F9E 7" and XYZ, which makes three assignments because the empty
  // line gives none.
  const Case cases[] = {
      {"", 0, 0},
      {"one line only", 0, 0},
      // Short and empty assignment lines; no end line: everything is assignments.
      {"a\nb\nAB\n\n4B1F9E 7\nXYZ", 3, 0},
      // A group with an empty PatchId or Kind is dropped; a last group may miss its code line.
      {"h\nh\nEND OF ASSIGN DATA\n1\nd\n\ncode\n\nd\nIPS\ncode\n3\nd\nIPS", 0, 1},
      {std::string("h\nh\nEND OF ASSIGN DATA\n") + std::string("\x01\xFF\x00junk", 7) +
           "\r\rx\nd\nIPS\n",
       0, 1},
      {"h\nh\nend of assign data\n1\n", 2, 0},  // the end line compares exactly
  };
  for (const auto& c : cases) {
    base::WriteFileAtomically(file, c.text);
    PatchStore store;
    store.LoadPatchStore(file);
    EXPECT_EQ(store.assignments.size(), c.assignments) << c.text;
    EXPECT_EQ(store.definitions.size(), c.definitions) << c.text;
    store.RaisePatchIdCounter();  // never throws, whatever the last PatchId is
    if (!store.definitions.empty()) {
      // Whatever was read writes back with the same number of lines per item.
      const auto lines = base::SplitTextLines(store.PatchStoreText());
      // The 3 stands for the two headings and the end line. One definition and no assignments give
      // 3 + 0 + 4 = 7 lines.
      EXPECT_EQ(lines.size(), 3 + store.assignments.size() + 4 * store.definitions.size());
    }
  }
  // A line too short to hold a PatchId is kept as an assignment with an empty one.
  PatchStore shortKey;
  base::WriteFileAtomically(file, "h\nh\nAB\n");
  shortKey.LoadPatchStore(file);
  EXPECT_EQ(shortKey.assignments[0], (PatchPair{"AB", ""}));
}

TEST(PatchStore, TheCounter) {
  PatchStore fresh;
  EXPECT_EQ(fresh.NewPatch("4B1F9E", kKindGameGenie), "-2147483647");
  EXPECT_EQ(fresh.NewPatch("4B1F9E", kKindGameGenie), "-2147483646");

  struct Case {
    std::string lastId;
    std::int32_t before;
    std::int32_t after;
  };
  // Only the last definition's id counts, and it can raise the counter but not lower it: 12 turns
  // 5 into 13 and leaves 20 alone. "-7" gives -6 although the first definition has id 3. Text that
  // is not wholly a number, or an id whose successor does not fit in 32 bits, leaves the counter
  // as it was.
  const Case cases[] = {{"12", 5, 13}, {"12", 20, 20},        {"x12", 5, 5},
                        {"", 5, 5},    {"2147483647", 5, 5},  {"-7", -2147483647, -6},
                        {"+4", 0, 5},  {"99999999999", 5, 5}, {"12 ", 5, 5}};
  for (const auto& c : cases) {
    PatchStore s;
    s.patchIdCounter = c.before;
    s.definitions.push_back({"3", "first", "IPS", ""});
    s.definitions.push_back({c.lastId, "last", "IPS", ""});
    s.RaisePatchIdCounter();
    EXPECT_EQ(s.patchIdCounter, c.after) << c.lastId;
  }
}

TEST(PatchStore, NothingToSaveLeavesTheFileAndAFailedSaveKeepsTheOldOne) {
  TempDir dir;
  const auto file = dir / "patch.dat";
  base::WriteFileAtomically(file, "previous");
  PatchStore empty;
  // An assignment without a definition does not count as something to save, so the call reports
  // success and writes nothing.
  empty.assignments.push_back({"4B1F9E", "1"});
  EXPECT_TRUE(empty.SavePatchStore(file));
  EXPECT_EQ(base::ReadFileBytes(file, veltor::testing::kReadAll), "previous");

  PatchStore store;
  store.NewPatch("4B1F9E", kKindGameGenie);
  store.StorePatchFields("-2147483647", "two\r\nlines", kKindGameGenie, "01C-A4D");
  // Without write permission on the folder no new file can be created in it. The read and execute
  // bits for others keep the path reachable once the process is no longer the owner.
  std::filesystem::permissions(
      dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                      std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  {
    // Root ignores permission bits, so the save would succeed without this. The block ends before
    // the permissions are restored, which takes the owner's rights again.
    testing::DropRoot asNobody;
    ASSERT_TRUE(asNobody.Effective());
    EXPECT_FALSE(store.SavePatchStore(file));
  }
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(base::ReadFileBytes(file, veltor::testing::kReadAll), "previous");
  ASSERT_TRUE(store.SavePatchStore(file));
  const auto lines = base::ReadTextLines(file, veltor::testing::kReadAll);
  // Two headings, one assignment, the end line and four definition lines make 8, with the
  // description at index 5. CR and LF each turn into a space; a break left in would shift the
  // lines of the group.
  ASSERT_EQ(lines.size(), 8u);  // the line break in the description became spaces
  EXPECT_EQ(lines[5], "two  lines");
}

TEST(PatchStore, PanelOperations) {
  TempDir dir;
  PatchStore s;
  const std::string a = s.NewPatch("4B1F9E", kKindGameGenie);
  const std::string b = s.NewPatch("4B1F9E", kKindGameGenie);
  const std::string other = s.NewPatch("000000", kKindGameGenie);
  EXPECT_EQ(s.AssignedPatchIds("4b1f9e"), (std::vector<std::string>{a, b}));

  // Refusals leave the patch off.
  EXPECT_EQ(s.SwitchOn("4B1F9E", a, kKindGameGenie, "01C-A4D-6"), kInvalidCodeMessage);
  EXPECT_EQ(s.SwitchOn("4B1F9E", a, kKindIps, (dir / "none.ips").string()), kMissingIpsMessage);
  EXPECT_FALSE(s.IsActive("4B1F9E", a));
  // A kind that is neither is switched on unchecked.
  EXPECT_EQ(s.SwitchOn("4B1F9E", a, "", "anything"), std::nullopt);
  // If a stayed on here, it would stand before b in activeSet and the order checked below would be
  // wrong.
  s.SwitchOff(a);

  // On in the order b, a: applied in that order. Moving assignments changes only the panel.
  s.StorePatchFields(a, "A", kKindGameGenie, "01C-A4D-6E2");
  s.StorePatchFields(b, "B", kKindGameGenie, "22C-A4D");
  EXPECT_EQ(s.SwitchOn("4B1F9E", b, kKindGameGenie, "22C-A4D"), std::nullopt);
  EXPECT_EQ(s.SwitchOn("4B1F9E", a, kKindGameGenie, "01C-A4D-6E2"), std::nullopt);
  // The moved assignment takes the target's place: a, b, other becomes b, a, other, and the next
  // move makes it a, other, b.
  s.MoveAssignment(b, a);
  EXPECT_EQ(s.AssignedPatchIds("4B1F9E"), (std::vector<std::string>{b, a}));
  s.MoveAssignment(b, other);
  EXPECT_EQ(s.assignments[2].patchId, b);
  EXPECT_EQ(s.activeSet, (std::vector<PatchPair>{{"4B1F9E", b}, {"4B1F9E", a}}));

  // b writes 0x22 at 0x2CA4; a then sees 0x22 and writes 0x01.
  std::vector<std::uint8_t> image(0x8000, 0x00);
  // Both codes address 0x2CA4: the digits D, C, A, 4 form 0xDCA4, and XOR 0xF000 gives 0x2CA4. In
  // the order a, b the first would find 0x00 instead of 0x22 and do nothing, leaving 0x22 at the
  // end, so 0x01 proves the order.
  ApplyActivePatches(image, "4B1F9E", image.size(), s, nullptr);
  EXPECT_EQ(image[0x2CA4], 0x01);
  ApplyActivePatches(image, "000000", image.size(), s, nullptr);  // nothing active there
  // Keys compare as IsActive compares them: ignoring case.
  std::vector<std::uint8_t> lower(0x8000, 0x00);
  ASSERT_TRUE(s.IsActive("4b1f9e", a));
  ApplyActivePatches(lower, "4b1f9e", lower.size(), s, nullptr);
  EXPECT_EQ(lower[0x2CA4], 0x01);

  // Delete: first assignment and first active pair go, the definition stays.
  s.DeletePatch(a);
  EXPECT_EQ(s.AssignedPatchIds("4B1F9E"), (std::vector<std::string>{b}));
  EXPECT_EQ(s.activeSet, (std::vector<PatchPair>{{"4B1F9E", b}}));
  EXPECT_NE(s.FindDefinition(a), nullptr);
  // A pair whose definition is gone is skipped.
  s.activeSet.push_back({"4B1F9E", "404"});
  ApplyActivePatches(image, "4B1F9E", image.size(), s, nullptr);
}

TEST(PatchStore, DroppedFiles) {
  TempDir dir;
  PatchStore s;
  base::WriteFileAtomically(dir / "one.ips", "PATCHEOF");
  base::WriteFileAtomically(dir / "readme.txt", "hello there");
  // The five header bytes are enough to be accepted, even with no records and no EOF mark. A
  // readable file with another start is refused with an empty result, while one shorter than the
  // header throws.
  base::WriteFileAtomically(dir / "two.ips", "PATCH");
  base::WriteFileAtomically(dir / "tiny.ips", "PAT");
  const auto first = s.AddDroppedIpsFile("4B1F9E", dir / "one.ips");
  EXPECT_FALSE(s.AddDroppedIpsFile("4B1F9E", dir / "readme.txt"));
  const auto second = s.AddDroppedIpsFile("4B1F9E", dir / "two.ips");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(s.definitions.size(), 2u);
  const PatchDefinition* d = s.FindDefinition(*second);
  EXPECT_EQ(d->description, "two.ips");
  EXPECT_EQ(d->kind, "IPS");
  EXPECT_EQ(d->code, (dir / "two.ips").string());
  EXPECT_TRUE(s.activeSet.empty());
  EXPECT_THROW(s.AddDroppedIpsFile("4B1F9E", dir / "tiny.ips"), base::FileError);
  EXPECT_THROW(s.AddDroppedIpsFile("4B1F9E", dir / "gone.ips"), base::FileError);
}

// An in-memory list row that records what the size computation sets. Its file name must match the
// one the catalogue lambda knows.
class Row : public PatchSizeRow {
 public:
  std::string File() const override { return "/roms/game.gb"; }
  std::int64_t SizeBytes() const override { return size; }
  void SetSize(std::uint64_t bytes, const std::string& mbit) override {
    size = static_cast<std::int64_t>(bytes);
    mbitCell = mbit;
  }
  std::int64_t size = 0x20000;
  std::string mbitCell;
};

TEST(PatchStore, ActiveIpsPatchesGrowTheRow) {
  TempDir dir;
  // Builds a patch with one record that writes a single byte at end - 1, so the patched image
  // reaches exactly to end. The offset is stored as three bytes, high byte first: for 0x30001 they
  // are 03 00 00.
  auto ipsReaching = [&](const std::string& name, std::uint32_t end) {
    const std::uint32_t at = end - 1;
    const std::string patch = std::string("PATCH") + static_cast<char>(at >> 16) +
                              static_cast<char>(at >> 8) + static_cast<char>(at) +
                              std::string("\x00\x01", 2) + "x" + "EOF";
    base::WriteFileAtomically(dir / name, patch);
    return (dir / name).string();
  };
  PatchStore s;
  const std::string id = s.NewPatch("4B1F9E", kKindIps);
  const auto catalogue = [](const std::string& file) -> std::optional<std::uint64_t> {
    if (file == "/roms/game.gb") return 0x20000;
    return std::nullopt;
  };
  Row row;
  struct Case {
    std::uint32_t end;  // highest offset + 1
    std::int64_t size;
  };
  // Sizes round up to 32 KiB units: 0x30000 is exactly six, one byte more needs a seventh and
  // gives 0x38000. A patch ending at 0x100 leaves the catalogue's 0x20000 as it is.
  for (const Case c : {Case{0x30000, 0x30000}, Case{0x30001, 0x38000}, Case{0x100, 0x20000}}) {
    s.StorePatchFields(id, "t", kKindIps, ipsReaching("t.ips", c.end));
    ASSERT_EQ(s.SwitchOn("4B1F9E", id, kKindIps, s.FindDefinition(id)->code), std::nullopt);
    RecomputePatchedRowSize(row, "4B1F9E", s, catalogue);
    EXPECT_EQ(row.size, c.size) << c.end;
    s.SwitchOff(id);
    // With the patch off, the size falls back to the catalogue's 0x20000 bytes, which is 1 Mbit.
    RecomputePatchedRowSize(row, "4B1F9E", s, catalogue);
    EXPECT_EQ(row.size, 0x20000);
    EXPECT_EQ(row.mbitCell, "1");
  }
  // A switched-on IPS patch whose file went away counts as offset 0.
  s.StorePatchFields(id, "t", kKindIps, (dir / "gone.ips").string());
  // Put in directly, because SwitchOn refuses an IPS patch whose file is missing.
  s.activeSet.push_back({"4B1F9E", id});
  row.size = 0x8000;
  RecomputePatchedRowSize(row, "4B1F9E", s, {});
  EXPECT_EQ(row.size, 0x8000);
}

}  // namespace
}  // namespace veltor::patches
