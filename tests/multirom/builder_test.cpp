/*
 * Builds MultiROM images from small generated ROMs and checks the resulting bytes, log lines and
 * error boxes. A fixture puts a menu ROM in a temporary folder, makes game files with matching
 * list entries, and bundles list, patches, titles, settings and log for the build, save and flash
 * calls. The image is one 32 KiB unit of menu, then the games on unit boundaries, described by a
 * table of 48-byte entries inside the menu. Tests fill the list, build, then read the image back
 * at fixed offsets. The helpers for colours, masks, size codes and checksum are tested without the
 * fixture.
 */
#include "multirom/builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "multirom/menu_hand_off.h"
#include "platform/posix_file_access.h"
#include "rom/header_texts.h"
#include "support/checked_patch_builder.h"
#include "support/progress_recorder.h"
#include "support/recording_sink.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::multirom {
namespace {

using catalogue::Column;
using testing::RomSpec;

// Keeps the error texts in order instead of showing them, so a test can check the wording and the
// number of messages. Tests with several refusals clear shown in between, or older texts would
// fail the comparison.
class Box : public base::ErrorBox {
 public:
  void ShowError(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// GoogleTest constructs a new fixture for each test, so a patch switched on or a title added in
// one test doesn't reach another.
struct BuildFixture : ::testing::Test {
  BuildFixture() : log(clock, pump, &lines) {
    RomSpec menu;
    menu.title = "MENU";
    menu.menuSignature = "VELTOR v2";
    menu.contentEnd = 0x2000;
    testing::WriteRom(dir / "brismenu.gbc", menu);
    // The menu in memory, from the same spec as the file: tests compare the image with it, or
    // write an altered copy over brismenu.gbc.
    menuBytes = testing::BuildRom(menu);
  }
  // A game file and its list entry.
  MultiRomEntry Game(const std::string& title, std::size_t size, const char* kbit = "0",
                     const char* share = "No") {
    RomSpec s;
    s.title = title;
    s.size = size;
    // The seed mixes size and title length, so "FIRST GAME" and "SECOND" of equal size get
    // different seeds (131082 and 131078). Titles of equal length and size share a seed.
    s.seed = static_cast<std::uint32_t>(size + title.size());
    const auto bytes = testing::BuildRom(s);
    // The file is named after the title, so a second call with the same title writes over the
    // first game's file.
    const auto path = dir / (title + ".gb");
    testing::WriteBytes(path, bytes);
    const auto h = rom::ParseRomHeader(bytes);
    MultiRomEntry e;
    e.Cell(Column::kTitle) = title;
    e.Cell(Column::kFile) = path.string();
    // Both texts come from the generated header, and a title record with the same pair is matched
    // to this entry.
    e.Cell(Column::kCrc) = rom::CrcText(h);
    e.Cell(Column::kCc) = rom::CcText(h);
    e.Cell(Column::kCgb) = "No";
    e.Cell(Column::kShare) = share;
    // The size is kept as text apart from the file itself, so a test can make the two disagree and
    // provoke a short read.
    e.sizeBytes = std::to_string(size);
    e.sramKbit = kbit;
    return e;
  }
  // Call this after filling the list. The folder passed here is the one the constructor wrote
  // brismenu.gbc to. Tests that need a smaller cartridge or a progress receiver change the
  // returned struct before building.
  BuildSources Sources() {
    return BuildSources{list, store, titles, dir.Path(), MenuSettings{}, 16, log};
  }
  // Reads the image back from disk, so what is checked is what was really written. The copy into
  // unsigned bytes matters: as a signed char 0xFF would be -1 and not equal 0xFF.
  std::vector<std::uint8_t> Built() {
    const std::string text = base::ReadFileBytes(dir / "out.gbc", veltor::testing::kReadAll);
    return {text.begin(), text.end()};
  }
  // Offsets inside an entry, as the tests read them: title 0 to 17, colour flag 18, SRAM flag 19,
  // ROM mask 20, SRAM bank 21, first unit 22, slot code 23, palettes from 24. Entry(1) is 48 bytes
  // after Entry(0).
  static std::size_t Entry(int i) { return kTableStart + static_cast<std::size_t>(i) * 48; }

  testing::TempDir dir;
  base::SimulatedClock clock;
  base::EventPump pump;
  testing::RecordingSink lines;
  // Members are initialised in declaration order and the log is constructed from clock, pump and
  // lines, so it has to stay below them.
  base::ActivityLog log;
  MultiRomList list;
  patches::PatchStore store;
  catalogue::TitleDatabase titles;
  std::vector<std::uint8_t> menuBytes;
  Box box;
};

TEST_F(BuildFixture, TwoOneMbitGames) {
  list.Assign({Game("FIRST GAME", 131072), Game("SECOND", 131072)});
  const BuildResult r = BuildMultiRom(Sources(), dir / "out.gbc");
  ASSERT_EQ(r.status, BuildResult::Status::kWritten);
  // One unit of menu and four for each 128 KiB game: 1 + 4 + 4. The first game therefore starts at
  // unit 1 and the second at unit 5.
  EXPECT_EQ(r.units, 9);
  const auto image = Built();
  ASSERT_EQ(image.size(), 9u * 32768);
  // The number of games in the table. It counts games written, not list entries, as the test with
  // a missing file shows.
  EXPECT_EQ(image[0x4000], 2);
  EXPECT_EQ(image[Entry(0) + 22], 1);
  EXPECT_EQ(image[Entry(1) + 22], 5);
  // The mask is the number of 32 KiB units less one: 131072 / 32768 = 4, so 3.
  EXPECT_EQ(image[Entry(0) + 20], 3);
  EXPECT_EQ(image[0x148], 4);  // 18 banks: a 32-bank image
  EXPECT_EQ(image[0x20], 1);   // advanced menu
  EXPECT_EQ(image[0x21], 0x00);
  EXPECT_EQ(image[0x22], 0x00);
  // Colours are stored low byte first, so 0x7FFF becomes 0xFF and then 0x7F.
  EXPECT_EQ(image[0x23], 0xFF);  // "#313131"
  EXPECT_EQ(image[0x24], 0x7F);
  EXPECT_EQ(std::string(image.begin() + 0x30, image.begin() + 0x39), "VELTOR v2");
  // The size code at 0x148 lies in the range this checksum covers, so the stored byte has to be
  // computed after the size code is set.
  EXPECT_EQ(image[0x14D], HeaderChecksum(image));
  EXPECT_EQ(image[0x14E], menuBytes[0x14E]);  // the global checksum stays the menu's
  // Title: ten characters and a zero byte; the games themselves from their units.
  EXPECT_EQ(std::string(image.begin() + Entry(0), image.begin() + Entry(0) + 10), "FIRST GAME");
  EXPECT_EQ(image[Entry(0) + 10], 0);
  const std::string second =
      base::ReadFileBytes(list.Entry(1).Cell(Column::kFile), veltor::testing::kReadAll);
  // Unit 5 of the image against the file. The cast is needed because a signed char from 0x80 up
  // would never equal the unsigned byte.
  EXPECT_TRUE(std::equal(second.begin(), second.end(), image.begin() + 5 * 32768,
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  // Palettes: the default BG "#313131 ..." starts with 0x7FFF; OBJ starts with 0x0000.
  EXPECT_EQ(image[Entry(0) + 24], 0xFF);
  EXPECT_EQ(image[Entry(0) + 25], 0x7F);
  EXPECT_EQ(image[Entry(0) + 32], 0x00);
  EXPECT_EQ(image[Entry(0) + 33], 0x00);
}

TEST_F(BuildFixture, SizesMasksAndUnitBoundaries) {
  list.Assign({Game("SMALL", 49152), Game("NEXT", 32768)});
  const BuildResult r = BuildMultiRom(Sources(), dir / "out.gbc");
  ASSERT_EQ(r.status, BuildResult::Status::kWritten);
  const auto image = Built();
  EXPECT_EQ(image[Entry(0) + 20], 1);  // 48 KiB: mask 1, two units
  EXPECT_EQ(image[Entry(1) + 22], 3);
  EXPECT_EQ(image[Entry(1) + 20], 0);
  EXPECT_EQ(image[3 * 32768 + 0x134], 'N');  // the next game at its unit boundary
  // The first byte after the 48 KiB game. The gap runs from 0x14000 to the next unit at 0x18000.
  EXPECT_EQ(image[0x8000 + 49152], 0xFF);    // the gap is left erased
  EXPECT_EQ(image.size(), 4u * 32768);

  list.Assign({Game("ONLY", 32768)});
  BuildMultiRom(Sources(), dir / "out.gbc");
  // Two units are four banks of 16 KiB, which is size code 1. Building to the same path again
  // replaces the four-unit image.
  EXPECT_EQ(Built()[0x148], 1);
}

TEST_F(BuildFixture, SramBytesAndTitles) {
  // At 20 characters the title is longer than the 18-byte field.
  MultiRomEntry cgb = Game("A TITLE OF TWENTY CH", 32768, "256", "No");
  cgb.Cell(Column::kCgb) = "yes";
  list.Assign({Game("SIXTY", 32768, "64"), Game("SIXTY TWO", 32768, "64"), cgb,
               Game("SMALL", 32768, "2", "Yes"), Game("HUGE SAVE", 32768, "1024")});
  ASSERT_EQ(BuildMultiRom(Sources(), dir / "out.gbc").status, BuildResult::Status::kWritten);
  const auto image = Built();
  EXPECT_EQ(image[Entry(0) + 19], 0x80);
  // The two 64-kbit games take one bank each from the bottom, 0 and 1, so the 256-kbit game starts
  // at bank 2.
  EXPECT_EQ(image[Entry(0) + 21], 0);
  EXPECT_EQ(image[Entry(1) + 21], 1);
  // The low digit is the start bank, 2. The high digit 3 appears for the 256-kbit game, while the
  // 64-kbit games above have 0 there.
  EXPECT_EQ(image[Entry(2) + 21], 0x32);
  // Set from the cell text "yes", so the lower-case spelling counts too.
  EXPECT_EQ(image[Entry(2) + 18], 0x80);
  EXPECT_EQ(std::string(image.begin() + Entry(2), image.begin() + Entry(2) + 18),
            "A TITLE OF TWENTY ");  // cut to 18, no zero byte
  EXPECT_EQ(image[Entry(3) + 19], 0x80);
  // A shared game goes to the top of the sixteen banks, and its slot code is 0.
  EXPECT_EQ(image[Entry(3) + 21], 15);
  EXPECT_EQ(image[Entry(3) + 23], 0x00);
  // 1024 kbit is not an SRAM size the layout serves: the game is still in the image, but its SRAM
  // flag stays clear.
  EXPECT_EQ(image[Entry(4) + 19], 0x00);
}

TEST_F(BuildFixture, MissingFilesAreLeftOutAndTitlesComeFromTheDatabase) {
  MultiRomEntry third = Game("THIRD", 32768);
  list.Assign({Game("FIRST", 32768), Game("SECOND", 32768), third});
  // Only the file goes; the entry stays in the list, so the build itself has to notice and skip
  // it.
  std::filesystem::remove(list.Entry(1).Cell(Column::kFile));
  // The record is matched by CRC and CC, and its title wins over the "THIRD" in the entry's own
  // title cell. In the image it is cut to 18 characters.
  titles.Add({catalogue::TitleRecord{"Third From Database", third.Cell(Column::kCrc),
                                     third.Cell(Column::kCc)}},
             false);
  const BuildResult r = BuildMultiRom(Sources(), dir / "out.gbc");
  EXPECT_EQ(r.games, 2);
  const auto image = Built();
  EXPECT_EQ(image[0x4000], 2);
  EXPECT_EQ(std::string(image.begin() + Entry(1), image.begin() + Entry(1) + 18),
            "Third From Databas");
  // The skipped game leaves no hole: the third entry becomes the second in the table and starts at
  // unit 2, not 3.
  EXPECT_EQ(image[Entry(1) + 22], 2);
  EXPECT_EQ(lines.texts,
            (std::vector<std::string>{"WARNING: File " + list.Entry(1).Cell(Column::kFile) +
                                      " not found. File not added to MultiROM."}));
}

TEST_F(BuildFixture, ActivePatchesAreAppliedToTheImageOnly) {
  list.Assign({Game("PATCHED", 32768)});
  const std::string key = list.Entry(0).RomKey();
  const std::string id = store.NewPatch(key, patches::kKindGameGenie);
  store.StorePatchFields(id, "p", patches::kKindGameGenie, "AB1-23F");  // 0x0123 := 0xAB
  // Storing a patch's fields doesn't make it active; switching it on does, and std::nullopt means
  // there was no objection.
  ASSERT_EQ(store.SwitchOn(key, id, patches::kKindGameGenie, "AB1-23F"), std::nullopt);
  BuildMultiRom(Sources(), dir / "out.gbc");
  // The only game starts at unit 1, so its address 0x0123 is found at 0x8000 + 0x123.
  EXPECT_EQ(Built()[0x8000 + 0x123], 0xAB);
  // Without the cast a signed char holding 0xAB would be -85 and differ from 171 even in a patched
  // file, so the check could never fail.
  EXPECT_NE(static_cast<std::uint8_t>(base::ReadFileBytes(list.Entry(0).Cell(Column::kFile),
                                                          veltor::testing::kReadAll)[0x123]),
            0xAB);
}

TEST_F(BuildFixture, RefusalsWriteNothing) {
  // Too much SRAM for the cartridge: silently nothing; the save path says so.
  list.Assign({Game("A", 32768, "256"), Game("B", 32768, "256")});
  BuildSources s = Sources();
  // Two unshared 256-kbit games need four banks each, eight in all, against the four set here.
  s.cartSramBanks = 4;
  EXPECT_EQ(BuildMultiRom(s, dir / "out.gbc").status, BuildResult::Status::kNothing);
  EXPECT_FALSE(SaveMultiRomToDisk(s, dir / "out.gbc", box));
  EXPECT_EQ(box.shown, std::vector<std::string>{"ERROR: Too much SRAM used."});
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gbc"));

  // A list whose games would start past unit 255.
  std::vector<MultiRomEntry> many;
  // Game i would start at unit i + 1, so from the 256th entry on the start no longer fits the
  // single byte at offset 22. All the entries point to the same G.gb; the CRC text is what tells
  // them apart.
  for (int i = 0; i < 260; ++i) {
    MultiRomEntry e = Game("G", 32768);
    e.Cell(Column::kCrc) = std::to_string(i);
    many.push_back(e);
  }
  list.Assign(many);
  box.shown.clear();
  EXPECT_FALSE(SaveMultiRomToDisk(Sources(), dir / "out.gbc", box));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].rfind("ERROR: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gbc"));

  // A game shorter than its size fails the build and leaves the old image alone.
  testing::WriteBytes(dir / "out.gbc", {1, 2, 3});
  MultiRomEntry shrunk = Game("SHRUNK", 32768);
  // The entry claims two units but the file holds one, so the read comes up short. The three bytes
  // written above stand for an earlier image that must survive the exception.
  shrunk.sizeBytes = "65536";
  list.Assign({shrunk});
  EXPECT_THROW(BuildMultiRom(Sources(), dir / "out.gbc"), base::FileError);
  EXPECT_EQ(base::ReadFileBytes(dir / "out.gbc", veltor::testing::kReadAll),
            std::string("\x01\x02\x03", 3));

  list.Assign({});
  // Cleared so that the last line can only come from the call below.
  lines.texts.clear();
  EXPECT_FALSE(SaveMultiRomToDisk(Sources(), dir / "out.gbc", box));
  EXPECT_EQ(lines.texts.back(), "ERROR: Can't build MultiROM. No ROMs in list.");
}

TEST_F(BuildFixture, SaveAndFlashPaths) {
  list.Assign({Game("ONE", 32768)});
  std::string folder;
  // On success the optional last argument receives the folder of the saved file, without the file
  // name.
  ASSERT_TRUE(SaveMultiRomToDisk(Sources(), dir / "saved.gbc", box, &folder));
  EXPECT_EQ(lines.texts.back(), "MultiROM saved to " + (dir / "saved.gbc").string());
  EXPECT_EQ(folder, dir.Path().string());

  // Stands in for the cartridge writer and records what it was given. It asks the open stream for
  // its details, since the image has no path to look up.
  class Writer : public FlashWriter {
   public:
    void FlashOpenImage(std::FILE* image, const std::string& shownName) override {
      struct stat st {};
      ASSERT_EQ(::fstat(::fileno(image), &st), 0);
      mode = st.st_mode & 07777;
      links = st.st_nlink;
      size = static_cast<std::uintmax_t>(st.st_size);
      name = shownName;
      if (onFlash) onFlash();
    }
    std::uintmax_t size = 0;
    unsigned mode = 0;
    // Starts at 1, so the later check for 0 links can't pass unless the writer was really called.
    nlink_t links = 1;
    std::string name;
    std::function<void()> onFlash;
  } writer;
  // Each row spoils one condition of the accepted {true, 16, true}. Log and box wording differ, so
  // both are listed.
  struct Case {
    FlashConditions c;
    const char* log;
    const char* box;
  };
  const Case refusals[] = {
      {{false, 16, true}, "FLASH ERROR: Paravox not enabled.", "ERROR: Paravot not enabled."},
      {{true, 0, true}, "FLASH ERROR: No Flashcart inserted.", "ERROR: No Flashcart inserted."},
      {{true, 16, false},
       "FLASH ERROR: MultiROM doesn't fit on cart",
       "ERROR: MultiROM is too big."},
      // Another operation holds the linker: refused before anything is built.
      {{true, 16, true, true}, "FLASH ERROR: Paravox busy.", "ERROR: Paravox busy."},
  };
  for (const auto& c : refusals) {
    box.shown.clear();
    EXPECT_FALSE(FlashMultiRom(Sources(), c.c, dir.Path(), writer, box));
    EXPECT_EQ(lines.texts.back(), c.log);
    EXPECT_EQ(box.shown, std::vector<std::string>{c.box});
    // An empty name shows that the writer was never reached; it is filled only by FlashOpenImage.
    EXPECT_TRUE(writer.name.empty()) << c.log;
  }
  platform::PosixFileAccess files;
  // Both file access implementations have to give the same result. The cast makes the two pointers
  // one type, which a loop over a braced list needs.
  for (const base::FileAccess* access :
       {&base::DefaultFileAccess(), static_cast<const base::FileAccess*>(&files)}) {
    testing::TempDir temp;
    // Someone else's file of the old fixed name neither blocks the flash nor is touched.
    testing::WriteBytes(temp / "veltor.gbc", std::vector<std::uint8_t>{1, 2, 3});
    ASSERT_TRUE(FlashMultiRom(Sources(), {true, 16, true}, temp.Path(), writer, box, *access));
    EXPECT_EQ(writer.size, 2u * 32768);
    // Readable and writable by the owner only, because the image lies in a temporary folder other
    // users may be able to read.
    EXPECT_EQ(writer.mode, 0600u);
    EXPECT_EQ(writer.links, 0u);  // no name in TempDir even while it is being flashed
    EXPECT_EQ(writer.name, "veltor.gbc");
    EXPECT_EQ(base::ReadFileBytes(temp / "veltor.gbc", veltor::testing::kReadAll),
              std::string("\x01\x02\x03", 3));
    // Just the planted file is left, so the flash added no entry to the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
  }
  // A folder of that name is no obstacle either, and a build that throws leaves nothing.
  testing::TempDir temp;
  std::filesystem::create_directory(temp / "veltor.gbc");
  ASSERT_TRUE(FlashMultiRom(Sources(), {true, 16, true}, temp.Path(), writer, box, files));
  list.Assign({Game("ONE", 32768), Game("TWO", 32768)});
  // TWO.gb now holds 100 bytes while its entry still says 32768, so the build fails after the
  // first game.
  std::filesystem::resize_file(dir / "TWO.gb", 100);
  EXPECT_THROW(FlashMultiRom(Sources(), {true, 16, true}, temp.Path(), writer, box, files),
               base::FileError);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
}

// The bundled menu's mark: a save says once per run that this menu starts no games on a
// cartridge (a flash has the writer say it, after its outcome); a menu without the mark gets no
// such line, and neither does a build alone (the preview's).
TEST_F(BuildFixture, AMenuThatStartsNoGamesOnACartIsNamedOncePerRun) {
  list.Assign({Game("ONE", 32768)});
  // Counts over all lines so far. Nothing clears them in this test, so the expected number only
  // grows: 0, 1, 1, 2.
  auto notes = [&] {
    return std::count(lines.texts.begin(), lines.texts.end(), std::string(kPreviewOnlyNote));
  };
  ASSERT_TRUE(SaveMultiRomToDisk(Sources(), dir / "plain.gbc", box));
  EXPECT_FALSE(BuildMultiRom(Sources(), dir / "plain.gbc").previewOnlyMenu);
  EXPECT_EQ(notes(), 0);

  // The mark is laid over a copy of the plain menu, and the next build picks up the new
  // brismenu.gbc without any reload call.
  std::vector<std::uint8_t> marked = menuBytes;
  std::copy(kPreviewOnlyMark.begin(), kPreviewOnlyMark.end(),
            marked.begin() + kPreviewOnlyMarkOffset);
  testing::WriteBytes(dir / "brismenu.gbc", marked);
  ASSERT_TRUE(SaveMultiRomToDisk(Sources(), dir / "a.gbc", box));
  EXPECT_EQ(lines.texts.back(), kPreviewOnlyNote);
  ASSERT_TRUE(SaveMultiRomToDisk(Sources(), dir / "b.gbc", box));
  EXPECT_EQ(notes(), 1);
  // Writes to the same sink as the first log, so its lines are counted too. Whether the note was
  // already given depends on the log, not on the sink.
  base::ActivityLog fresh(clock, pump, &lines);
  BuildSources other{list, store, titles, dir.Path(), MenuSettings{}, 16, fresh};
  ASSERT_EQ(BuildMultiRom(other, dir / "c.gbc").status, BuildResult::Status::kWritten);
  // A build only reports the mark in its result; writing the note is left to the save.
  EXPECT_TRUE(BuildMultiRom(other, dir / "c.gbc").previewOnlyMenu);
  EXPECT_EQ(notes(), 1);
  // A new run (a new log) is told again.
  ASSERT_TRUE(SaveMultiRomToDisk(other, dir / "d.gbc", box));
  EXPECT_EQ(lines.texts.back(), kPreviewOnlyNote);
  EXPECT_EQ(notes(), 2);
}

// Progress counts finished games, not bytes: the first game is twice as large but is still one
// step. The closing call has all games done and an empty name.
TEST_F(BuildFixture, ProgressGameByGame) {
  list.Assign({Game("FIRST GAME", 65536), Game("SECOND", 32768)});
  testing::ProgressRecorder progress;
  BuildSources sources = Sources();
  sources.progress = &progress;
  ASSERT_EQ(BuildMultiRom(sources, dir / "out.gbc").status, BuildResult::Status::kWritten);
  EXPECT_EQ(progress.seen, (std::vector<std::string>{"0/2 FIRST GAME", "1/2 SECOND", "2/2 "}));
}

TEST(BuilderHelpers, ColoursMasksCodesAndChecksum) {
  // Two decimal digits per channel, each from 0 to 31: 31 + 32 * 31 + 1024 * 31 = 32767, which is
  // 0x7FFF.
  EXPECT_EQ(ColourTextToGbc("313131"), 0x7FFF);
  EXPECT_EQ(ColourTextToGbc("000000"), 0);
  EXPECT_EQ(ColourTextToGbc("010203"), 1 + 32 * 2 + 1024 * 3);
  // Digits that can't be read count as 0 and leave the other channels alone.
  EXPECT_EQ(ColourTextToGbc("xx0203"), 32 * 2 + 1024 * 3);
  // Channels missing from a short text count as 0 too, so only the first one adds to the result.
  EXPECT_EQ(ColourTextToGbc("99"), 99);  // not range-checked
  const auto p = PaletteTextToColours("#313131 #003100 #000031 #000000", "#311515 #003131 #000000",
                                      "#010000 #000000 #000000 #000001");
  EXPECT_EQ(p[0], 0x7FFF);
  EXPECT_EQ(p[1], 31 * 32);
  // The second palette names three colours, so a 0 is put in front and its own colours start at
  // index 5. The first and third name four each and fill 0 to 3 and 8 to 11.
  EXPECT_EQ(p[4], 0);
  EXPECT_EQ(p[5], 31 + 32 * 15 + 1024 * 15);
  EXPECT_EQ(p[8], 1);
  EXPECT_EQ(p[11], 1024);
  // The size counts in whole KiB: 32769 is still 32 KiB and gives 0, while 33792 is 33 KiB and
  // needs a second unit. Units are rounded up to a power of two, less one, so 4 MiB and one KiB
  // jumps from 127 to 255.
  const std::pair<std::uint64_t, int> masks[] = {
      {32768, 0},   {32769, 0},    {33792, 1},    {65536, 1},     {131072, 3},   {262144, 7},
      {524288, 15}, {1048576, 31}, {2097152, 63}, {4194304, 127}, {4195328, 255}};
  for (const auto& [size, mask] : masks) EXPECT_EQ(RomSizeMask(size), mask) << size;
  // Code n stands for 2 << n banks and the count is rounded up: 18 banks need 32, which is code 4.
  // Above 256 banks the code stays at 8.
  const std::pair<std::uint64_t, int> codes[] = {{0, 0},  {2, 0},   {3, 1},   {4, 1},   {18, 4},
                                                 {32, 4}, {256, 7}, {257, 8}, {9999, 8}};
  for (const auto& [banks, code] : codes) EXPECT_EQ(RomSizeCodeForBanks(banks), code) << banks;
  std::vector<std::uint8_t> header(0x150, 0);
  // The sum subtracts each byte and a further 1 over the 25 bytes from 0x134 to 0x14C, so an
  // all-zero header gives -25, or 0xE7.
  EXPECT_EQ(HeaderChecksum(header), static_cast<std::uint8_t>(-25));
}

}  // namespace
}  // namespace veltor::multirom

namespace veltor::multirom {
namespace {

// A BPS patch and an IPS patch on one game: the BPS over the whole unpatched file first, then
// the IPS patch on its result, whatever order they were switched on in.
TEST_F(BuildFixture, AWholeFilePatchComesFirstThenTheGamesOthers) {
  list.Assign({Game("HACKED", 32768)});
  const std::string key = list.Entry(0).RomKey();
  const std::string source =
      base::ReadFileBytes(list.Entry(0).Cell(Column::kFile), veltor::testing::kReadAll);
  std::string added(32768, '\0');
  // The bytes change with i, so a block copied to the wrong offset shows up in the comparison.
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = static_cast<char>(i * 13 + 3);
  // "TRANSLATED" is ten characters and replaces 0x100 to 0x109, so the source goes on at 0x10A.
  // With the added 32768 bytes the target is 65536 long.
  const std::string target = source.substr(0, 0x100) + "TRANSLATED" + source.substr(0x10A) + added;
  base::WriteFileAtomically(
      dir / "hack.bps",
      testing::BpsPatch(source, target,
                        testing::SourceRead(0x100) + testing::TargetRead("TRANSLATED") +
                            testing::SourceCopy(source.size() - 0x10A, 0x10A) +
                            testing::TargetRead(added)));
  // An IPS record at 0x8010, past the unpatched file: only the BPS result has it.
  base::WriteFileAtomically(dir / "fix.ips", std::string("PATCH\x00\x80\x10\x00\x02OKEOF", 15));
  // The IPS patch is switched on before the BPS patch, the reverse of the order in which they must
  // be applied.
  const std::string ips = store.NewPatch(key, patches::kKindIps);
  store.StorePatchFields(ips, "fix", patches::kKindIps, (dir / "fix.ips").string());
  ASSERT_EQ(store.SwitchOn(key, ips, patches::kKindIps, (dir / "fix.ips").string()), std::nullopt);
  const std::string bps = store.NewPatch(key, patches::kKindBpsUps);
  store.StorePatchFields(bps, "hack", patches::kKindBpsUps, (dir / "hack.bps").string());
  ASSERT_EQ(store.SwitchOn(key, bps, patches::kKindBpsUps, (dir / "hack.bps").string()),
            std::nullopt);
  // The entry's size has to be that of the patched game, so that two units are set aside for it.
  list.UpdateEntry(0, [](MultiRomEntry& e) { e.sizeBytes = "65536"; });  // as the page sets it

  ASSERT_EQ(BuildMultiRom(Sources(), dir / "out.gbc").status, BuildResult::Status::kWritten);
  const std::vector<std::uint8_t> built = Built();
  ASSERT_GE(built.size(), 0x8000u + 65536);
  std::string expected = target;
  // The IPS record puts "OK" at 0x8010, inside the half that only the BPS result has.
  expected[0x8010] = 'O';
  expected[0x8011] = 'K';
  EXPECT_EQ(std::string(built.begin() + 0x8000, built.begin() + 0x8000 + 65536), expected);
  EXPECT_EQ(base::ReadFileBytes(list.Entry(0).Cell(Column::kFile), veltor::testing::kReadAll),
            source);  // the file itself is left as it was

  // A patch for another file is not applied: a warning, and the game's own bytes.
  base::WriteFileAtomically(dir / "hack.bps",
                            testing::BpsPatch("other", "x", testing::TargetRead("x")));
  // Back to the size of the file itself: with the BPS patch refused, 65536 would ask for more
  // bytes than the game has. The patch stays switched on; only hack.bps on disk has changed.
  list.UpdateEntry(0, [](MultiRomEntry& e) { e.sizeBytes = "32768"; });
  ASSERT_EQ(BuildMultiRom(Sources(), dir / "out.gbc").status, BuildResult::Status::kWritten);
  const std::vector<std::uint8_t> plain = Built();
  // 0x110 bytes reach past 0x109, so the range includes the place where "TRANSLATED" would stand.
  EXPECT_EQ(std::string(plain.begin() + 0x8000, plain.begin() + 0x8000 + 0x110),
            source.substr(0, 0x110));
  EXPECT_NE(std::find_if(lines.texts.begin(), lines.texts.end(),
                         [](const std::string& t) {
                           return t.starts_with("WARNING: hack.bps is for another ROM") &&
                                  t.ends_with(" Patch not applied.");
                         }),
            lines.texts.end());
}

}  // namespace
}  // namespace veltor::multirom
