/*
 * Drives the BackgroundStripper one Step at a time over a fake grid and real ROM files in a
 * temporary folder. Each Step that is allowed to run moves a cursor on by one row, strips that
 * row's file unless it is already marked, and stores the new size and the mark through StripRows.
 * The tests follow the cursor, the marks and the number of path lookups to show what was done and
 * what was passed over.
 */
#include "rom/background_strip.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/drop_root.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::rom {
namespace {

using veltor::testing::TempDir;

class FakeRows : public StripRows {
 public:
  struct Row {
    std::string file;
    std::string marker;
    std::string mbit = "?";
    std::uint64_t size = 0;
  };
  // Row 0 is the heading, so the ROM count is one less than the grid's row count and equals the
  // last row's index.
  int RomCount() const override { return static_cast<int>(rows.size()) - 1; }
  int GridRowCount() const override { return static_cast<int>(rows.size()); }
  std::string FilePath(int row) const override {
    // Counting the lookups shows whether a row's file was asked for at all.
    ++reads;
    return rows[static_cast<std::size_t>(row)].file;
  }
  bool IsStripped(int row) const override {
    return rows[static_cast<std::size_t>(row)].marker == "1";
  }
  void SetStripped(int row, const std::string& mbit, std::uint64_t size) override {
    auto& r = rows[static_cast<std::size_t>(row)];
    r.mbit = mbit;
    r.size = size;
    r.marker.assign(1, '1');
  }
  std::vector<Row> rows{Row{}};  // the heading row
  mutable int reads = 0;
};

struct StripFixture : ::testing::Test {
  StripFixture() {
    veltor::testing::RomSpec spec;
    spec.size = 256 * 1024;
    spec.contentEnd = 70000;  // 3 units of content
    veltor::testing::WriteRom(dir / "a.gb", spec);
    // This content would strip to a single unit, so the row's preset 2 and 65536 would change if
    // the marked row were stripped again.
    spec.contentEnd = 20000;
    veltor::testing::WriteRom(dir / "b.gb", spec);
    rows.rows.push_back({(dir / "a.gb").string(), ""});
    rows.rows.push_back({(dir / "b.gb").string(), "1", "2", 65536});  // already stripped
    rows.rows.push_back({(dir / "gone.gb").string(), ""});
    // The other conditions keep their defaults, which must allow stripping.
    ok.loadComplete = true;
  }
  TempDir dir;
  FakeRows rows;
  StripConditions ok;
  BackgroundStripper stripper;
};

TEST_F(StripFixture, StripsOneRowPerEventInGridOrderThenStops) {
  EXPECT_TRUE(stripper.Step(rows, ok));
  // 70000 bytes round up to 3 units of 32768, or 98304 bytes, which is 0.75 Mbit.
  EXPECT_EQ(rows.rows[1].mbit, "0.75");
  EXPECT_EQ(rows.rows[1].size, 3u * 32768);
  EXPECT_EQ(rows.rows[1].marker, "1");

  EXPECT_TRUE(stripper.Step(rows, ok));  // marked row passed over without reading its file
  EXPECT_EQ(rows.rows[2].mbit, "2");
  EXPECT_EQ(rows.reads, 1);

  EXPECT_TRUE(stripper.Step(rows, ok));  // a missing file strips to 0
  EXPECT_EQ(rows.rows[3].mbit, "0");
  EXPECT_EQ(rows.rows[3].marker, "1");

  EXPECT_FALSE(stripper.Step(rows, ok));  // past the last row
  EXPECT_EQ(stripper.Cursor(), 3);
  stripper.Reset();
  // Row 1 is marked by now, yet passing over it still counts as a step and moves the cursor.
  EXPECT_TRUE(stripper.Step(rows, ok));
  EXPECT_EQ(stripper.Cursor(), 1);
}

TEST_F(StripFixture, EachConditionHoldsItBack) {
  struct Case {
    const char* name;
    StripConditions c;
  } cases[] = {
      {"not loaded", {false, false, true, false}},
      {"rescan running", {true, true, true, false}},
      {"autostrip off", {true, false, false, false}},
      {"sorting", {true, false, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(stripper.Step(rows, c.c)) << c.name;
    // A refused step leaves the cursor in place, so no row is missed once the condition clears.
    EXPECT_EQ(stripper.Cursor(), 0) << c.name;
  }
  FakeRows empty;
  EXPECT_FALSE(stripper.Step(empty, ok));
  EXPECT_EQ(rows.rows[1].marker, "");
}

TEST_F(StripFixture, AReadErrorLeavesTheRowAsItWas) {
  // The mode is changed before root is dropped, while the process still owns the file. Root could
  // read it in spite of the mode.
  std::filesystem::permissions(dir / "a.gb", std::filesystem::perms::none);
  veltor::testing::DropRoot asUser;
  ASSERT_TRUE(asUser.Effective());
  EXPECT_THROW(stripper.Step(rows, ok), base::FileError);
  EXPECT_EQ(rows.rows[1].marker, "");
  EXPECT_EQ(rows.rows[1].mbit, "?");
  EXPECT_EQ(stripper.Cursor(), 1);  // the next event goes on with the next row
}

}  // namespace
}  // namespace veltor::rom
