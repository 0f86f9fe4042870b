#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_file.h"
#include "catalogue/rom_catalogue.h"
#include "coled/catalogue_row_editor.h"
#include "coled/colour_editor.h"
#include "emulator/emulator_launch.h"
#include "platform/posix_file_access.h"
#include "platform/process_launcher.h"
#include "rom/rom_header.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor {
namespace {

using coled::ColourEditor;
using coled::UserEntry;

TEST(ColourEditor, NormalisingAndScreenColours) {
  const std::pair<const char*, const char*> cases[] = {{"3", "300000"},      {"995001", "313101"},
                                                       {"3131", "313100"},   {"", "000000"},
                                                       {"32aa15", "310015"}, {"313131", "313131"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(coled::NormaliseColourText(in), out) << in;
  EXPECT_EQ(coled::ColourTextToScreenColour("313131"), 0xF8F8F8u);
  EXPECT_EQ(coled::ColourTextToScreenColour("010203"), 8u + 16u * 0x100 + 24u * 0x10000);
  EXPECT_EQ(coled::ColourTextToScreenColour("x1y2"), 0u);
}

TEST(ColourEditor, OpeningAndTheMixer) {
  ColourEditor e;
  e.Open("TEST ROM        ", "No", "#313131 #003100 #000031 #000000", "#311515 #003131 #000000",
         "#010101 #020202 #030303 #040404", "Alias", "1234", "AB");
  EXPECT_EQ(e.fields[4], "313131");
  EXPECT_EQ(e.fields[5], "003100");
  EXPECT_EQ(e.fields[6], "000031");
  EXPECT_EQ(e.fields[7], "000000");
  EXPECT_EQ(e.fields[1], "311515");
  EXPECT_EQ(e.fields[11], "040404");
  EXPECT_EQ(e.cgbText, "No");
  // Field 1 is selected: the mixer shows it, the scroll bars stand at 31 - value.
  EXPECT_EQ(e.components, (std::array<std::string, 3>{"31", "15", "15"}));
  EXPECT_EQ(e.scrollPositions, (std::array<int, 3>{0, 16, 16}));
  // Typing 45 for red: the field becomes 31 and the colour field gets red 31.
  e.SelectColourField(2);
  e.ComponentTyped(0, "45", true);
  EXPECT_EQ(e.components[0], "31");
  EXPECT_EQ(e.fields[2], "313131");
  // The green scroll bar at its top: 31.
  e.ScrollBarMoved(1, 0, true);
  EXPECT_EQ(e.components[1], "31");
  e.ComponentTyped(2, "5", true);
  e.ComponentExit(2);
  EXPECT_EQ(e.components[2], "05");
  // A field typed out of range loads into the mixer within it: nothing spills into green.
  e.ColourFieldChanged(3, "995001", false);
  e.SelectColourField(3);
  EXPECT_EQ(e.components, (std::array<std::string, 3>{"31", "31", "01"}));
  EXPECT_EQ(e.scrollPositions, (std::array<int, 3>{0, 0, 30}));
  EXPECT_EQ(e.MixerSwatch(), 248u + 248u * 0x100 + 8u * 0x10000);
  EXPECT_EQ(coled::ColourTextToScreenColour("995001"), e.MixerSwatch());
  EXPECT_EQ(e.MixerSwatchRgb(), (coled::Rgb{248, 248, 8}));
  EXPECT_EQ(coled::ColourTextToRgb("310015"), (coled::Rgb{248, 0, 120}));

  ColourEditor cgb;
  cgb.Open("COLOR GAME", "yes", "", "", "", "Color", "0F0F", "CC");
  EXPECT_TRUE(cgb.cgbGame);
  EXPECT_EQ(cgb.fields[1], "N/A");
  EXPECT_EQ(cgb.cgbText, "Yes");
  EXPECT_EQ(coled::UserEntryLines(cgb.Entry()),
            (std::vector<std::string>{"Color", "CRC: 0x0F0F/0xCC"}));
}

UserEntry Entry(std::string alias, std::string crc, std::string cc) {
  UserEntry e;
  e.alias = std::move(alias);
  e.crc = std::move(crc);
  e.cc = std::move(cc);
  e.bg = {"313131", "003100", "000031", "000000"};
  e.obj = {"311515", "003131", "000000"};
  e.win = {"313131", "003100", "000031", "000000"};
  return e;
}

TEST(UserIni, WritesInPlaceAppendsAndStartsNewFiles) {
  testing::TempDir dir;
  const auto file = dir / "USER.INI";
  const std::string sep(74, '-');
  // A new file: separator, then the entry.
  coled::WriteUserIni(file, Entry("First", "1111", "AA"));
  EXPECT_EQ(
      base::ReadTextLines(file, veltor::testing::kReadAll),
      (std::vector<std::string>{
          sep, "First", "CRC: 0x1111/0xAA", "BGPalette: #313131 #003100 #000031 #000000",
          "OBJPalette: #311515 #003131 #000000", "WINPalette: #313131 #003100 #000031 #000000"}));
  // Another game: the file ends with a palette line, so a separator comes first.
  UserEntry second = Entry("Second", "2222", "BB");
  second.cgb = true;
  coled::WriteUserIni(file, second);
  // The first game again: replaced in place; the separator after it stays.
  coled::WriteUserIni(file, Entry("", "1111", "AA"));
  const auto lines = base::ReadTextLines(file, veltor::testing::kReadAll);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                sep, "", "CRC: 0x1111/0xAA", "BGPalette: #313131 #003100 #000031 #000000",
                "OBJPalette: #311515 #003131 #000000",
                "WINPalette: #313131 #003100 #000031 #000000", sep, "Second", "CRC: 0x2222/0xBB"}));
  // A hand-written file that is only space-led lines is written as a new one.
  base::WriteTextLines(file, {" comment", "  more"});
  coled::WriteUserIni(file, Entry("Third", "3333", "CC"));
  EXPECT_EQ(base::ReadTextLines(file, veltor::testing::kReadAll).front(), sep);
  EXPECT_EQ(base::ReadTextLines(file, veltor::testing::kReadAll)[1], "Third");
}

TEST(UserIni, FindAndRemoveTheTwoPasses) {
  std::vector<std::string> lines = {
      "------",           "Game A", "CRC: 0x1111/0xAA", "BGPalette: x", "------", "Game B",
      "CRC: 0x1111/0xBB", "------", "Game C",           "CRC: 0x2222",  "------"};
  // CRC 1111 with CC BB: the first hit has another CC, so the second pass finds Game B.
  std::vector<std::string> copy = lines;
  EXPECT_EQ(coled::FindAndRemoveUserEntry(copy, "1111", "BB"), 5);
  EXPECT_EQ(copy.size(), lines.size() - 2);
  EXPECT_EQ(copy[5], "------");
  // A CRC line without a CC matches any CC.
  copy = lines;
  EXPECT_EQ(coled::FindAndRemoveUserEntry(copy, "2222", "ZZ"), 8);
  // Not there; and a CRC line in the very first line is never found.
  copy = lines;
  EXPECT_EQ(coled::FindAndRemoveUserEntry(copy, "9999", "AA"), -1);
  std::vector<std::string> top = {"CRC: 0x1111/0xAA", "x"};
  EXPECT_EQ(coled::FindAndRemoveUserEntry(top, "1111", "AA"), -1);
}

class Recorder : public emulator::ProgramLauncher {
 public:
  void Start(const std::vector<std::string>& arguments) override { started.push_back(arguments); }
  std::vector<std::vector<std::string>> started;
};

TEST(Emulator, AnArgumentVectorAndNothingWithoutAProgram) {
  testing::TempDir dir;
  const auto program = dir / "emu";
  base::WriteFileAtomically(program, "#!/bin/sh\n");
  base::Settings s;
  Recorder launcher;
  EXPECT_FALSE(emulator::RunInEmulator(s, "/roms/a.gb", launcher));  // no emulator set
  s.emulator = (dir / "missing").string();
  EXPECT_FALSE(emulator::RunInEmulator(s, "/roms/a.gb", launcher));
  s.emulator = program.string();
  s.emuQuotes = true;
  const std::string rom = "/roms/my game; rm -rf ~.gb";
  EXPECT_TRUE(emulator::RunInEmulator(s, rom, launcher));
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0], (std::vector<std::string>{program.string(), rom}));
}

}  // namespace
// The window's start: every way it fails is said, naming the program and the reason.
TEST(Emulator, AFailedStartSaysWhy) {
  testing::TempDir dir;
  const auto text = dir / "notes.txt";
  base::WriteFileAtomically(text, "not a program\n");  // no execute permission
  base::Settings s;
  platform::SpawnLauncher launcher;
  EXPECT_EQ(emulator::StartEmulator(s, "/roms/a.gb", launcher),
            "ERROR: No emulator set: choose the emulator's program in the options.");
  s.emulator = (dir / "missing").string();
  EXPECT_EQ(emulator::StartEmulator(s, "/roms/a.gb", launcher),
            "ERROR: The emulator " + s.emulator + " cannot be started: No such file or directory.");
  s.emulator = dir.Path().string();  // a folder
  EXPECT_EQ(emulator::StartEmulator(s, "/roms/a.gb", launcher),
            "ERROR: The emulator " + s.emulator + " cannot be started: it is no program file.");
  s.emulator = text.string();
  EXPECT_EQ(emulator::StartEmulator(s, "/roms/a.gb", launcher),
            "ERROR: The emulator " + s.emulator + " cannot be started: Permission denied.");
  s.emulator = "/bin/true";
  EXPECT_EQ(emulator::StartEmulator(s, "/roms/a.gb", launcher), "");
}

TEST(Emulator, StartedProgramsLeaveNoZombies) {
  testing::TempDir dir;
  platform::SpawnLauncher launcher;
  // Each writes a file when it runs, so the test knows it did; all of them end at once.
  for (int i = 0; i < 5; ++i) {
    launcher.Start({"/bin/sh", "-c", "exec touch \"$0\"", (dir / std::to_string(i)).string()});
  }
  for (int tries = 0; tries < 500; ++tries) {
    if (std::filesystem::exists(dir / "4") && std::filesystem::exists(dir / "0")) break;
    ::usleep(10000);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "4"));
  // None of them is a child of ours to be reaped: no zombie can pile up.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace veltor

namespace veltor::coled {
namespace {

// The editor opened for a catalogue row reads the title from the file's own header; a file that
// cannot be read is the file error the window reports.
TEST(ColourEditorForARow, TheHeaderTitleFromTheFileAndItsError) {
  testing::TempDir dir;
  testing::RomSpec spec;
  spec.title = "HEADER NAME";
  const auto file = dir / "game.gb";
  testing::WriteRom(file, spec);
  catalogue::RomCatalogue cat;
  cat.AddScannedRow(rom::ParseRomHeader(testing::BuildRom(spec)), file.string(), 32768);
  cat.UpdateEntry(0,
                  [](catalogue::CatalogueRow& r) { r.Cell(catalogue::Column::kTitle) = "Alias"; });
  platform::PosixFileAccess files;
  ColourEditor editor;
  OpenForCatalogueRow(editor, cat.Entry(0), files);
  EXPECT_EQ(editor.headerTitle.rfind("HEADER NAME", 0), 0u);
  EXPECT_EQ(editor.crc, cat.Entry(0).Cell(catalogue::Column::kCrc));
  std::filesystem::remove(file);
  try {
    OpenForCatalogueRow(editor, cat.Entry(0), files);
    ADD_FAILURE() << "no error for a file that is gone";
  } catch (const base::FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read the header of " + file.string() + ": No such file or directory.");
  }
}

}  // namespace
}  // namespace veltor::coled
