/*
 * Checks the order of catalogue rows and of grid columns, and how the two depend on each other. A
 * sort is asked for by grid position, which the ColumnOrder translates into a logical column, so
 * moving a column changes what the same position sorts by. SortState remembers the sorted position
 * and its direction; it has to be adjusted after each column move and is toggled by heading
 * clicks. The last test compares the indexed file look-up with a plain linear search, also after
 * rows were changed in place.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "catalogue/column_order.h"
#include "catalogue/rom_catalogue.h"

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "support/temp_dir.h"

namespace veltor::catalogue {
namespace {

// Without a file the path is made from the title. The title is moved into the row first, so the
// path has to be built from i.title and not from the emptied parameter.
TRowInfo Row(std::string title, std::int32_t size, std::int32_t kbit, std::string file = "") {
  TRowInfo i;
  i.title = std::move(title);
  i.file = file.empty() ? "/r/" + i.title : std::move(file);
  i.size = size;
  i.sramKbit = kbit;
  return i;
}

std::vector<std::string> Titles(const RomCatalogue& c) {
  std::vector<std::string> t;
  for (const auto& r : c.Entries()) t.emplace_back(r.Cell(Column::kTitle));
  return t;
}

TEST(SortCatalogue, NumbersForMBitAndSramTextOtherwise) {
  RomCatalogue c;
  c.AddCatalogueRow(Row("one meg", 1 << 20, 64));
  c.AddCatalogueRow(Row("quarter", 262144, 0));
  c.AddCatalogueRow(Row("Big", 8 << 20, 256));
  ColumnOrder order;
  // In MBit the rows read 2 (quarter), 8 (one meg) and 64 (Big). Compared as text, "64" would come
  // before "8" and Big would land in the middle.
  c.SortCatalogue(order.GridColumnOf(Column::kMBit), false, order);
  EXPECT_EQ(Titles(c),
            (std::vector<std::string>{"quarter", "one meg", "Big"}));  // not "0.25" < "1"
  // Descending by number gives 256, 64, 0. As text "64 kBit" would rank above "256 kBit".
  c.SortCatalogue(order.GridColumnOf(Column::kSram), true, order);
  EXPECT_EQ(Titles(c), (std::vector<std::string>{"Big", "one meg", "quarter"}));
  c.SortCatalogue(order.GridColumnOf(Column::kTitle), false, order);
  EXPECT_EQ(Titles(c), (std::vector<std::string>{"Big", "one meg", "quarter"}));
  // The data moves with its row.
  EXPECT_EQ(c.Entry(0).Data(RowData::kSize), std::to_string(8 << 20));
  EXPECT_EQ(c.Entry(0).Cell(Column::kFile), "/r/Big");
}

// Many rows whose order is taken apart into long cycles: after each sort every row is whole (its
// file and sizes beside its title), none is lost or doubled, and equal titles stay in the order a
// sort of the rows by title leaves them.
TEST(SortCatalogue, EveryRowArrivesWholeInItsPlace) {
  RomCatalogue c;
  // A fixed seed keeps the rows, and so any failure, the same on every run.
  std::mt19937 random(3);
  constexpr int kRows = 700;
  for (int i = 0; i < kRows; ++i) {
    // 700 rows share at most 400 titles, so at least 300 rows repeat a title and the sort has to
    // handle ties.
    const std::string title = "T" + std::to_string(random() % 400);
    // The path ends in the row's number i, from which the other fields can be worked out again.
    // Row 10, for example, has size 32768 * 2 = 65536 and 0 kbit.
    c.AddCatalogueRow(
        Row(title, 32768 * (1 + i % 9), i % 5, "/r/" + title + "/" + std::to_string(i)));
  }
  ColumnOrder order;
  // Title comes first and last, so it is sorted once from the order of insertion and once from the
  // order the file sort left.
  for (const Column column : {Column::kTitle, Column::kMBit, Column::kFile, Column::kTitle}) {
    for (const bool descending : {false, true}) {
      c.SortCatalogue(order.GridColumnOf(column), descending, order);
      ASSERT_EQ(c.Count(), kRows);
      std::set<std::string> files;
      for (int i = 0; i < kRows; ++i) {
        const CatalogueRow& row = c.Entry(i);
        const std::string file(row.Cell(Column::kFile));
        EXPECT_TRUE(file.starts_with("/r/" + std::string(row.Cell(Column::kTitle)) + "/")) << file;
        // Recovers i from the path, to compare the sizes with what this very row was given.
        const int made = std::stoi(file.substr(file.rfind('/') + 1));
        EXPECT_EQ(row.Data(RowData::kSize), std::to_string(32768 * (1 + made % 9))) << file;
        EXPECT_EQ(row.Data(RowData::kSramKbit), std::to_string(made % 5)) << file;
        files.insert(file);
        if (i == 0) continue;
        const CatalogueRow& before = c.Entry(i - 1);
        if (column == Column::kMBit) {
          const long long a = std::stoll(std::string(before.Data(RowData::kSize)));
          const long long b = std::stoll(std::string(row.Data(RowData::kSize)));
          EXPECT_TRUE(descending ? a >= b : a <= b) << i;
        } else {
          // A plain comparison is enough although the sort ignores case: these titles and paths
          // have the same letters in the same places and differ only in digits and slashes.
          const std::string_view a = before.Cell(column), b = row.Cell(column);
          EXPECT_TRUE(descending ? a >= b : a <= b) << i;
        }
      }
      // Every path is unique through its number, so 700 different paths in 700 rows mean that none
      // was lost or doubled.
      EXPECT_EQ(files.size(), std::size_t{kRows});
    }
  }
}

TEST(SortCatalogue, FollowsTheColumnOrderAndComparesUpperCase) {
  RomCatalogue c;
  c.AddCatalogueRow(Row("b", 1, 0, "/x/B"));
  c.AddCatalogueRow(Row("a", 1, 0, "/x/c"));
  c.AddCatalogueRow(Row("c", 1, 0, "/x/a_"));  // "_" (0x5F) sorts after "A".."Z" but before "a"
  const ColumnOrder moved = MoveColumn(ColumnOrder(), 1, 0);  // File to the front
  ASSERT_EQ(moved.GridColumnOf(Column::kFile), 0);
  // Grid position 0 now means File. With plain bytes the paths would order as B, a_, c and the
  // titles as b, c, a.
  c.SortCatalogue(0, false, moved);
  EXPECT_EQ(Titles(c), (std::vector<std::string>{"c", "b", "a"}));  // A_, B, C
}

TEST(SortCatalogue, SaysWhichColumnOnTheDebugFile) {
  testing::TempDir dir;
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump, nullptr);
  log.SetDebugFile(dir / "log.txt");
  log.SetDebugLevel(1);
  ASSERT_TRUE(log.StartDebugFile(base::OsFamily::kOther, "veltor"));
  RomCatalogue c;
  c.SortCatalogue(3, false, ColumnOrder(), &log);  // nothing to sort: nothing said
  c.AddCatalogueRow(Row("one", 1, 0));
  c.SortCatalogue(3, false, ColumnOrder(), &log);
  const std::string text = base::ReadFileBytes(dir / "log.txt", testing::kReadAll);
  // The first and the last match are at the same place, so the message was written exactly once,
  // by the second sort. Two failed searches would be equal as well, which is why the next line
  // asks for a real match.
  EXPECT_EQ(text.find("Sorting column 3\r\n"), text.rfind("Sorting column"));
  EXPECT_NE(text.find("Sorting column 3\r\n"), std::string::npos);
}

TEST(SortStateAfterColumnMove, TheSortStaysOnItsLogicalColumn) {
  struct Case {
    std::size_t sorted, from, to, after;
  } cases[] = {
      {0, 0, 3, 3},  // the sorted column itself moves
      {2, 0, 3, 1},  // one before it moves behind it
      {2, 3, 0, 3},  // one behind it moves before it
      {5, 0, 3, 5},  // a move that does not pass it
      {3, 3, 3, 3},
  };
  for (const auto& c : cases) {
    // A move takes the column out and puts it back at its target. For {2, 0, 3}, taking out
    // position 0 shifts the sorted column from 2 to 1, and the insertion at 3 lies behind it, so
    // it stays at 1.
    const SortState s = SortStateAfterColumnMove({c.sorted, false}, c.from, c.to);
    EXPECT_EQ(s.column, c.after) << c.sorted << " " << c.from << "->" << c.to;
    // Whatever moved, the heading of the sorted column is the one that reverses the sort.
    ColumnOrder order;
    const Column sortedColumn = order.ColumnAt(c.sorted);
    order = MoveColumn(order, c.from, c.to);
    EXPECT_EQ(order.GridColumnOf(sortedColumn), c.after);
    // The state was ascending; a click gives descending only if the state's column is the one
    // clicked, otherwise it would start ascending again.
    EXPECT_TRUE(HeadingClicked(s, c.after).descending);
  }
  // Without a sorted column there is nothing to follow, and the move must not invent one.
  EXPECT_FALSE(SortStateAfterColumnMove({}, 0, 3).column);
}

TEST(ColumnOrder, HeadingsMovesAndWidths) {
  ColumnOrder order = MoveColumn(ColumnOrder(), 2, 0);  // CRC to the first position
  EXPECT_EQ(order.GridColumnOf(Column::kCrc), 0);
  EXPECT_EQ(order.GridColumnOf(Column::kTitle), 1);
  const auto headings = ColumnHeadings(order);
  EXPECT_EQ(headings[0], "CRC");
  // Reading the headings back gives the order they were made from. Case does not matter, but one
  // unknown heading rejects the whole set.
  EXPECT_EQ(ReadColumnOrder(headings), order);
  auto lower = headings;
  lower[0] = "crc";
  EXPECT_EQ(ReadColumnOrder(lower), order);
  lower[1] = "Name";
  EXPECT_FALSE(ReadColumnOrder(lower));
  // Position 0 is used twice and 8 is absent, so this is no permutation of the nine columns.
  EXPECT_FALSE(ColumnOrder::FromPositions({0, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(DefaultColumnWidth(0, order, 630), 44);   // CRC: round(6.3 x 7) = 44
  EXPECT_EQ(DefaultColumnWidth(1, order, 630), 126);  // Title: 20 %
  EXPECT_EQ(DefaultColumnWidth(9, order, 630), 50);
  EXPECT_EQ(DefaultColumnWidth(3, ColumnOrder(), 250), 10);  // CC: 2.5 x 4
  // 70 % of 301 is 210.7, rounded to 211; the other column gets 90, so together they fill the
  // whole width.
  EXPECT_EQ(SramGridDefaultWidths(301), (std::array<int, 2>{211, 90}));
}

TEST(HeadingClicked, AscendingThenReverseOtherColumnAscending) {
  SortState s;
  s = HeadingClicked(s, 3);
  EXPECT_EQ(s.column, 3u);
  EXPECT_FALSE(s.descending);
  s = HeadingClicked(s, 3);
  EXPECT_TRUE(s.descending);
  s = HeadingClicked(s, 3);
  EXPECT_FALSE(s.descending);
  s = HeadingClicked({3, true}, 5);
  EXPECT_EQ(s.column, 5u);
  EXPECT_FALSE(s.descending);
}

TEST(RomCatalogue, FindFileEqualsTheLinearDefinition) {
  RomCatalogue c;
  const char* paths[] = {"/r/A.gb", "/r/a.gb", "/r/b.gb", "/r/A.GB", "/r/b.gb", "/R/c.gb"};
  for (const char* p : paths) c.AddCatalogueRow(Row("t", 1, 0, p));
  // The reference answer: the lowest row whose path has the same length and the same letters
  // regardless of case, or -1.
  auto linear = [&](std::string_view path) {
    for (int i = 0; i < c.Count(); ++i) {
      const auto f = c.Entry(i).Cell(Column::kFile);
      bool same = f.size() == path.size();
      for (std::size_t k = 0; same && k < f.size(); ++k) {
        // std::tolower is defined only for values of unsigned char and EOF, so a negative char has
        // to be cast first.
        same = std::tolower(static_cast<unsigned char>(f[k])) ==
               std::tolower(static_cast<unsigned char>(path[k]));
      }
      if (same) return i;
    }
    return -1;
  };
  for (const char* q : {"/r/a.gb", "/R/A.GB", "/r/B.gb", "/r/c.gb", "/r/d.gb"}) {
    EXPECT_EQ(c.FindFile(q), linear(q)) << q;
  }
  // Rows 2 and 4 both hold "/r/b.gb", and the listed path differs from them in case.
  c.MarkListedCatalogueRows({"/R/B.GB"});
  EXPECT_EQ(c.Entry(2).Data(RowData::kInMultiRom), "1");
  EXPECT_EQ(c.Entry(4).Data(RowData::kInMultiRom), "");  // only the first match
  // A change of the File cell in place is found under the new name only; other changes keep
  // every file where it was.
  c.UpdateEntry(5, [](CatalogueRow& r) { r.SetCell(Column::kFile, "/r/moved.gb"); });
  EXPECT_EQ(c.FindFile("/R/C.GB"), -1);
  EXPECT_EQ(c.FindFile("/r/MOVED.gb"), 5);
  c.UpdateEntry(0, [](CatalogueRow& r) { r.SetCell(Column::kTitle, "renamed"); });
  for (const char* q : {"/r/a.gb", "/r/b.gb", "/r/moved.gb"})
    EXPECT_EQ(c.FindFile(q), linear(q)) << q;
}

}  // namespace
}  // namespace veltor::catalogue
