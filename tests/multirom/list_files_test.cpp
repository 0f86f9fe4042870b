/*
 * Writes game lists to disk, edits or damages their lines, and checks what comes back in the list,
 * the active patch set, the log and the result code. The fixture puts real images on disk, because
 * loading leaves out entries whose file is gone. A list file has three head lines and then 15
 * lines per entry, the last of them for patch ids; a .qnf has a count and then paths five lines
 * apart. The later tests cover the loader that picks between the two by name, the unsaved state of
 * a list, and the copy kept at exit.
 */
#include "multirom/list_files.h"
#include "multirom/kept_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/text_file.h"
#include "platform/posix_file_access.h"
#include "rom/header_texts.h"
#include "support/recording_sink.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::multirom {
namespace {

using catalogue::Column;

struct ListFileFixture : ::testing::Test {
  ListFileFixture() : log(clock, pump, &lines) {}
  // Writes an image to disk and returns a matching entry: the CRC and CC texts come from a header
  // built from the same spec, the rest is fixed text. 32768 bytes are 262144 bits, hence 0.25
  // MBit. Each game needs its own title, since the title is also the file name.
  MultiRomEntry Game(const std::string& title, std::uint32_t seed) {
    testing::RomSpec s;
    s.title = title;
    s.seed = seed;
    const auto path = dir / (title + ".gb");
    testing::WriteRom(path, s);
    const auto h = rom::ParseRomHeader(testing::BuildRom(s));
    MultiRomEntry e;
    e.Cell(Column::kTitle) = title;
    e.Cell(Column::kFile) = path.string();
    e.Cell(Column::kCrc) = rom::CrcText(h);
    e.Cell(Column::kCc) = rom::CcText(h);
    e.Cell(Column::kCgb) = "No";
    e.Cell(Column::kSgb) = "No";
    e.Cell(Column::kMBit) = "0.25";
    e.Cell(Column::kSram) = "64 kBit";
    e.Cell(Column::kShare) = "No";
    e.sizeBytes = "32768";
    e.sramKbit = "64";
    return e;
  }
  testing::TempDir dir;
  base::SimulatedClock clock;
  base::EventPump pump;
  testing::RecordingSink lines;
  base::ActivityLog log;
  MultiRomList list;
  catalogue::RomCatalogue cat;
  patches::PatchStore store;
  platform::PosixFileAccess files;
};

TEST_F(ListFileFixture, SavesAndLoadsEverything) {
  MultiRomEntry a = Game("ALPHA", 1);
  a.objPalette = "#010101 #020202 #030303";
  list.Assign({a, Game("BETA", 2)});
  // The pair for FFFFFF belongs to no entry in the list, so saving must drop it; ALPHA's two ids
  // end up together on its patch line.
  store.activeSet = {{a.RomKey(), "3"}, {"FFFFFF", "9"}, {a.RomKey(), "17"}};
  const auto file = dir / "games.vxl";
  ASSERT_TRUE(SaveListFile(list, store, file, log));
  EXPECT_EQ(lines.texts.back(), "MultiROM-list saved to\"games.vxl\"");
  const auto saved = base::ReadTextLines(file, veltor::testing::kReadAll);
  ASSERT_EQ(saved.size(), 33u);
  EXPECT_EQ(saved[0], "VELTOR v1.0 MultiROM-List");
  EXPECT_EQ(saved[2], "2");
  // Position 14 of a block, counted from 0, holds the switched-on patch ids, each with a comma
  // before it. ALPHA's is at index 17 of the file; BETA's is at index 32, the last of the 33, and
  // is empty because no patch is on.
  EXPECT_EQ(saved[3 + 14], ",3,17");
  EXPECT_EQ(saved[3 + 15 + 14], "");

  // The catalogue says Share "Yes" for BETA: that wins over the file.
  catalogue::TRowInfo info;
  info.title = "BETA";
  info.file = list.Entry(1).Cell(Column::kFile);
  info.share = "Yes";
  cat.AddCatalogueRow(info);
  MultiRomList loaded;
  patches::PatchStore fresh;
  int stops = 0;
  int starts = 0;
  EXPECT_EQ(LoadListFile(file, loaded, cat, fresh, log, {[&] { ++stops; }, [&] { ++starts; }}),
            ListLoad::kLoaded);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(lines.texts.back(), "MultiROM-list \"games.vxl\" loaded.");
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Entry(0).cells, a.cells);
  EXPECT_EQ(loaded.Entry(0).objPalette, "#010101 #020202 #030303");
  EXPECT_EQ(loaded.Entry(1).Cell(Column::kShare), "Yes");
  EXPECT_EQ(cat.Entry(0).Data(catalogue::RowData::kInMultiRom), "1");
  // Filled from the file alone: the ids keep their order and the FFFFFF pair is gone.
  EXPECT_EQ(fresh.activeSet,
            (std::vector<patches::PatchPair>{{a.RomKey(), "3"}, {a.RomKey(), "17"}}));
}

TEST_F(ListFileFixture, PatchLinesGoneFilesAndBadFiles) {
  MultiRomEntry a = Game("ALPHA", 1);
  MultiRomEntry gone = Game("GONE", 2);
  MultiRomEntry c = Game("GAMMA", 3);
  list.Assign({a, gone, c});
  const auto file = dir / "three.vxl";
  SaveListFile(list, store, file, log);
  auto text = base::ReadTextLines(file, veltor::testing::kReadAll);
  // Split at the commas after the first, this gives 3, an empty id and 17; the empty one is kept
  // as a pair.
  text[3 + 14] = ",3,,17";
  text[3 + 30 + 14] = "x";  // one character: nothing
  base::WriteTextLines(file, text);
  // Removed after saving, so the file still has a block for it; GAMMA then moves up from index 2
  // to 1.
  std::filesystem::remove(gone.Cell(Column::kFile));
  MultiRomList loaded;
  ASSERT_EQ(LoadListFile(file, loaded, cat, store, log), ListLoad::kLoaded);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Entry(1).Cell(Column::kTitle), "GAMMA");
  // The entry left out is named in the log, for the window as for the console.
  EXPECT_NE(std::find(lines.texts.begin(), lines.texts.end(),
                      "WARNING: " + gone.Cell(Column::kFile) +
                          " is gone; its entry was left out of the list."),
            lines.texts.end());
  EXPECT_EQ(store.activeSet, (std::vector<patches::PatchPair>{
                                 {a.RomKey(), "3"}, {a.RomKey(), ""}, {a.RomKey(), "17"}}));

  // A head line in other letters: not a list, and the list is left empty.
  text[0] = "veltor v1.0 multirom-list";
  base::WriteTextLines(file, text);
  EXPECT_EQ(LoadListFile(file, loaded, cat, store, log), ListLoad::kInvalid);
  // The two entries loaded before are gone: an invalid list file does not leave the old list
  // standing, unlike a .qnf whose count is no number.
  EXPECT_TRUE(loaded.Empty());
  EXPECT_EQ(lines.texts.back(),
            "ERROR: " + file.string() + " is not a valid VELTOR-MultiROM-List.");
  EXPECT_EQ(LoadListFile(dir / "none.vxl", loaded, cat, store, log), ListLoad::kNoFile);

  // A count that is no number; a count far beyond the file's blocks; a truncated last block.
  text[0] = "VELTOR v1.0 MultiROM-List";
  text[2] = "two";
  base::WriteTextLines(file, text);
  EXPECT_EQ(LoadListFile(file, loaded, cat, store, log), ListLoad::kReadError);
  EXPECT_EQ(lines.texts.back(),
            "IO-Error 106 occured while trying to load MultiROM-list \"three.vxl\"");
  text[2] = "2000000000";
  // Leaves 23 lines: the head, ALPHA's block and five lines of the next. The announced count is
  // only an upper limit, so loading stops where the lines end, with one entry.
  text.resize(3 + 15 + 5);
  base::WriteTextLines(file, text);
  EXPECT_EQ(LoadListFile(file, loaded, cat, store, log), ListLoad::kLoaded);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Entry(0).sizeBytes, "32768");
  // The length 4 is given because the text begins with a zero byte. An empty file and binary junk
  // both count as invalid, not as a read error.
  for (const std::string& junk : {std::string(""), std::string("\x00\xFF\r\r", 4)}) {
    base::WriteFileAtomically(file, junk);
    EXPECT_EQ(LoadListFile(file, loaded, cat, store, log), ListLoad::kInvalid);
  }
  MultiRomList empty;
  EXPECT_FALSE(SaveListFile(empty, store, dir / "empty.vxl", log));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.vxl"));
}

TEST_F(ListFileFixture, QnfImport) {
  MultiRomEntry a = Game("ALPHA", 1);
  MultiRomEntry b = Game("BETA", 2);
  const auto qnf = dir / "other.qnf";
  // The count is at index 0 and the paths are at 5, 10 and 15. The second path names no file, so
  // three are announced and two arrive.
  base::WriteTextLines(qnf,
                       {"3", "x", "x", "x", "x", a.Cell(Column::kFile), "x", "x", "x", "x",
                        (dir / "missing.gb").string(), "x", "x", "x", "x", b.Cell(Column::kFile)});
  catalogue::TitleDatabase titles;
  // Found by the CRC and CC texts of BETA's header, so the alias replaces the title held in the
  // image.
  titles.Add({catalogue::TitleRecord{"Beta Alias", b.Cell(Column::kCrc), b.Cell(Column::kCc)}},
             false);
  ASSERT_TRUE(ImportQnfFile(qnf, list, cat, titles, store, files, log, pump));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Entry(1).Cell(Column::kTitle), "Beta Alias");
  EXPECT_EQ(lines.texts.back(), "Quillon MultiROM-List other.qnf loaded.");

  // Fewer entries than announced: what is there is imported.
  base::WriteTextLines(qnf, {"9", "x", "x", "x", "x", a.Cell(Column::kFile), "x"});
  ASSERT_TRUE(ImportQnfFile(qnf, list, cat, titles, store, files, log, pump));
  // One and not three: an import replaces the list instead of adding to it.
  EXPECT_EQ(list.Count(), 1);

  // A first line that is no number: the list stays as it is.
  base::WriteTextLines(qnf, {"many", "x"});
  EXPECT_FALSE(ImportQnfFile(qnf, list, cat, titles, store, files, log, pump));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_NE(lines.texts.back().find("first line is no number"), std::string::npos);
  EXPECT_FALSE(ImportQnfFile(dir / "none.qnf", list, cat, titles, store, files, log, pump));
  EXPECT_EQ(lines.texts.back(),
            "IO-Error 2 occured while trying to load Quillon-MultiROM-list \"none.qnf\"");
}

}  // namespace
}  // namespace veltor::multirom

namespace veltor::multirom {
namespace {

// The one loader both front ends use: a ".qnf" in any case is imported, anything else is a list.
TEST_F(ListFileFixture, OneLoaderImportsQnfAndLoadsTheRest) {
  MultiRomEntry a = Game("ALPHA", 1);
  catalogue::TitleDatabase titles;
  const auto vxl = dir / "list.whatever";
  MultiRomList one;
  one.AddFile(std::string(a.Cell(Column::kFile)), false, nullptr, files);
  ASSERT_TRUE(SaveListFile(one, store, vxl, log));
  for (const char* name : {"other.qnf", "OTHER.QNF", "Other.Qnf"}) {
    const auto qnf = dir / name;
    base::WriteTextLines(qnf, {"1", "x", "x", "x", "x", std::string(a.Cell(Column::kFile))});
    // Emptied for each spelling, so the count of 1 below comes from this import.
    list.ClearList(cat, store);
    EXPECT_EQ(OpenAnyListFile(qnf, list, cat, titles, store, files, log, pump), ListLoad::kLoaded)
        << name;
    EXPECT_EQ(list.Count(), 1) << name;
    // rfind with position 0 tests for a prefix; this log line shows that the import ran and not
    // the list loader.
    EXPECT_EQ(lines.texts.back().rfind("Quillon MultiROM-List ", 0), 0u) << name;
  }
  // A .qnf that is none: nothing imported.
  base::WriteTextLines(dir / "bad.qnf", {"many"});
  EXPECT_EQ(OpenAnyListFile(dir / "bad.qnf", list, cat, titles, store, files, log, pump),
            ListLoad::kInvalid);
  // Any other name is read as our own list.
  list.ClearList(cat, store);
  EXPECT_EQ(OpenAnyListFile(vxl, list, cat, titles, store, files, log, pump), ListLoad::kLoaded);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(OpenAnyListFile(dir / "gone.vxl", list, cat, titles, store, files, log, pump),
            ListLoad::kNoFile);
  // A list of ours that cannot be read is kept aside as damaged; the other tool's never is.
  EXPECT_TRUE(DamagedList(dir / "bad.vxl", ListLoad::kInvalid).has_value());
  EXPECT_FALSE(DamagedList(dir / "bad.qnf", ListLoad::kInvalid).has_value());
  EXPECT_FALSE(DamagedList(dir / "BAD.QNF", ListLoad::kReadError).has_value());
}

// The list as a document: a change is what the list file would hold differently (entries,
// order, switched-on patches); the title names the file and marks it while unsaved.
TEST_F(ListFileFixture, ListDocumentUnsavedAndTitle) {
  ListDocument doc;
  EXPECT_FALSE(doc.Unsaved(list, store));
  EXPECT_EQ(doc.WindowTitle(list, store), "VELTOR");
  const MultiRomEntry a = Game("ALPHA", 1);
  const MultiRomEntry b = Game("BETA", 2);
  list.Assign({a, b});
  EXPECT_TRUE(doc.Unsaved(list, store));
  EXPECT_EQ(doc.WindowTitle(list, store), "VELTOR *");
  doc.MarkSaved(dir / "games.vxl", list, store);
  EXPECT_FALSE(doc.Unsaved(list, store));
  EXPECT_EQ(doc.WindowTitle(list, store), "VELTOR - games.vxl");
  // A change to the list or the patch set and the step that takes it back. Each undo must restore
  // the saved state exactly, because the next case starts from it.
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<void()> undo;
  };
  const Change changes[] = {
      {"order", [&] { list.MoveEntry(0, 1); }, [&] { list.MoveEntry(1, 0); }},
      {"patch",
       [&] {
         store.activeSet.push_back({a.RomKey(), "3"});
       },
       [&] { store.activeSet.clear(); }},
      {"entry", [&] { list.Assign({a}); },
       [&] {
         list.Assign({a, b});
       }},
      {"cleared", [&] { list.ClearList(cat, store); },
       [&] {
         list.Assign({a, b});
       }},
  };
  for (const Change& c : changes) {
    c.make();
    EXPECT_TRUE(doc.Unsaved(list, store)) << c.what;
    EXPECT_EQ(doc.WindowTitle(list, store), "VELTOR - games.vxl *") << c.what;
    // Taking the change back by hand makes the list count as saved again, so the comparison is by
    // content and not by a flag set on each edit.
    c.undo();
    EXPECT_FALSE(doc.Unsaved(list, store)) << c.what;
  }
  // A restored list has no file to its name and counts as unsaved although its content has not
  // changed.
  doc.MarkRestored();
  EXPECT_TRUE(doc.Unsaved(list, store));
  EXPECT_EQ(doc.WindowTitle(list, store), "VELTOR *");
}

// At exit the list goes whole into the kept file, which loads back with order and patches; a
// cleared list leaves no kept file behind.
TEST_F(ListFileFixture, KeptListAtExit) {
  const MultiRomEntry a = Game("ALPHA", 1);
  const MultiRomEntry b = Game("BETA", 2);
  // BETA goes first, against the alphabet, so a reload that sorted the entries would show.
  list.Assign({b, a});
  store.activeSet = {{a.RomKey(), "5"}};
  const auto kept = dir / std::string(kKeptListName);
  KeepListAtExit(list, store, kept);
  MultiRomList back;
  patches::PatchStore fresh;
  ASSERT_EQ(LoadListFile(kept, back, cat, fresh, log), ListLoad::kLoaded);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Entry(0).Cell(Column::kTitle), "BETA");
  EXPECT_EQ(back.Entry(1).Cell(Column::kTitle), "ALPHA");
  EXPECT_EQ(fresh.activeSet, store.activeSet);
  // The kept file from the first call still exists here; the second call has to delete it, not
  // just skip writing.
  list.ClearList(cat, store);
  KeepListAtExit(list, store, kept);
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace veltor::multirom
