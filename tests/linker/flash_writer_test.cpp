/*
 * Runs FlashImageFile against an emulated linker and a virtual flash cartridge and checks what a
 * flash leaves behind. A test typically writes a ROM file into a temporary directory, inserts a
 * cartridge, flashes, and then reads the outcome from Last(), the log lines, the indicators and
 * flags, and sometimes the chip's bytes. Callbacks for the title, the progress, the event pump and
 * the moment before writing let a test step in while a flash is running. A refused call, a failed
 * flash and an abort each leave a different mix of label, log lines and error boxes, and the tests
 * pin these down.
 */
#include "linker/flash_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "platform/posix_file_access.h"
#include "rom/menu_table.h"
#include "support/linker_fixture.h"
#include "support/progress_recorder.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::linker {
namespace {

// Collects error boxes instead of showing them. The text arrives as a view, so it is copied into a
// string that can be checked after the call.
class Box : public base::ErrorBox {
 public:
  void ShowError(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// The base is built first, so the linker exists when the flasher is made, and box is declared
// before flasher for the same reason. titles and timersOn come after flasher, but the callbacks
// using them are only set in the constructor body, when the members are complete. The callbacks
// capture this, so a fixture must stay where it was built.
struct WriterFixture : LinkerFixture {
  WriterFixture() : flasher(linker, box) {
    flasher.setTitle = [this](const std::string& t) { titles.push_back(t); };
    flasher.setTimers = [this](bool on) { timersOn = on; };
  }
  // The path is the same for each call, so a second image takes the place of the first. size is
  // the length of the file, content the offset where its content ends; a test sets content below
  // size to give the flasher filler to strip.
  std::filesystem::path Image(std::size_t size, std::size_t content) {
    testing::RomSpec spec;
    spec.title = "GAME";
    spec.size = size;
    spec.contentEnd = content;
    const auto path = dir / "GAME.GB";
    testing::WriteRom(path, spec);
    return path;
  }
  testing::TempDir dir;
  Box box;
  platform::PosixFileAccess files;
  ImageFlasher flasher;
  std::vector<std::string> titles;
  bool timersOn = true;
};

TEST(FlashImageFile, WritesTheStrippedImageWithProgress) {
  WriterFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(16, PortMode::kEpp);
  const auto path = f.Image(131072, 40000);  // strips to 64 KiB: 4 banks... of 16 KiB
  // The log is compared as a whole list below, so lines from before the flash must go.
  f.lines.texts.clear();
  f.flasher.FlashImageFile(path);
  EXPECT_TRUE(f.flasher.Last().ok);
  EXPECT_EQ(f.flasher.Last().banks, 4);
  EXPECT_EQ(f.lines.texts,
            (std::vector<std::string>{"", "Flashing \"GAME.GB\" : 65536 bytes (4 banks)",
                                      "MultiROM flashed OK", ""}));
  // One title for each bank as it begins, from the banks already done: 0/4, 1/4, 2/4 and 3/4 give
  // 0, 25, 50 and 75 %. The plain title at the end replaces the percentage.
  EXPECT_EQ(f.titles, (std::vector<std::string>{
                          "Flashing ... 0 % - VELTOR", "Flashing ... 25 % - VELTOR",
                          "Flashing ... 50 % - VELTOR", "Flashing ... 75 % - VELTOR", "VELTOR"}));
  EXPECT_EQ(f.linker.indicators.gaugeCaption, "100 %");
  // The gauge runs one ahead of the zero-based bank number, so after 4 banks it ends at 5.
  EXPECT_EQ(f.linker.indicators.gaugeProgress, 5);
  EXPECT_EQ(f.linker.indicators.statusText, "MultiROM flashed OK");
  EXPECT_FALSE(f.linker.flags.flashInProgress || f.linker.flags.linkerBusy);
  EXPECT_TRUE(f.timersOn);
  const std::string file = base::ReadFileBytes(path, veltor::testing::kReadAll);
  // The file is read as char, which may be signed: without the cast a 0xFF byte would be -1 on one
  // side and 255 on the other, and equal bytes would differ.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 65536, cart.Chip().Data().begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  EXPECT_EQ(cart.Chip().Data()[65536], 0xFF);  // the trailing filler is not written
}

// A MultiROM whose menu is the bundled one (its mark at 0x68) is followed by a note, once per
// run, that the menu starts no games on a cartridge; only a flash that went through says it.
TEST(FlashImageFile, TheBundledMenusMarkIsNamedOnceAfterTheOutcome) {
  WriterFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(16, PortMode::kEpp);
  testing::RomSpec spec;
  spec.menuSignature = "VELTOR v2";
  spec.size = 65536;
  spec.contentEnd = 40000;
  std::vector<std::uint8_t> image = testing::BuildRom(spec);
  // Written before the mark is copied in, so the two files differ in nothing but the mark.
  testing::WriteBytes(f.dir / "plain.gbc", image);
  const std::string_view mark = rom::menu_table::kPreviewOnlyMark;
  std::copy(mark.begin(), mark.end(), image.begin() + rom::menu_table::kPreviewOnlyMarkOffset);
  testing::WriteBytes(f.dir / "multi.gbc", image);
  const std::string note(rom::menu_table::kPreviewOnlyNote);

  f.flasher.FlashImageFile(f.dir / "plain.gbc");
  ASSERT_TRUE(f.flasher.Last().ok);
  EXPECT_EQ(std::count(f.lines.texts.begin(), f.lines.texts.end(), note), 0);
  // Makes the next flash fail, to show that a failed run neither prints the note nor uses up its
  // one showing. The -1 below ends the fault.
  cart.Chip().faults.brokenPage = 3;
  f.flasher.FlashImageFile(f.dir / "multi.gbc");
  ASSERT_FALSE(f.flasher.Last().ok);
  EXPECT_EQ(std::count(f.lines.texts.begin(), f.lines.texts.end(), note), 0);
  cart.Chip().faults.brokenPage = -1;
  f.lines.texts.clear();
  f.flasher.FlashImageFile(f.dir / "multi.gbc");
  ASSERT_TRUE(f.flasher.Last().ok);
  EXPECT_EQ(f.lines.texts,
            (std::vector<std::string>{"", "Flashing \"multi.gbc\" : 65536 bytes (4 banks)",
                                      "MultiROM flashed OK", note, ""}));
  f.flasher.FlashImageFile(f.dir / "multi.gbc");
  // The log was not cleared after the previous flash, so the count covers both: one note from the
  // earlier run and none from this one.
  EXPECT_EQ(std::count(f.lines.texts.begin(), f.lines.texts.end(), note), 1);
}

// A window lets its events run between banks: a second flash asked for then is refused, and
// the running flash's outcome is still its own.
TEST(FlashImageFile, ASecondFlashRefusedMidwayLeavesTheRunningOutcomeAlone) {
  WriterFixture f;
  f.InsertFlash(16, PortMode::kEpp);
  const auto path = f.Image(131072, 40000);
  // Asks for the second flash from inside the first one's progress call, after one bank is done.
  // asked is set before the nested call, so a call that did get through could not nest further.
  struct Nested final : base::ProgressObserver {
    WriterFixture& f;
    std::filesystem::path path;
    bool asked = false;
    Nested(WriterFixture& fixture, std::filesystem::path p) : f(fixture), path(std::move(p)) {}
    void OnProgress(std::int64_t done, std::int64_t, std::string_view) override {
      if (done == 1 && !asked) {
        asked = true;
        f.flasher.FlashImageFile(path);
      }
    }
  } nested(f, path);
  f.flasher.SetProgress(&nested);
  f.flasher.FlashImageFile(path);
  EXPECT_TRUE(nested.asked);
  EXPECT_EQ(f.box.shown, std::vector<std::string>{"ERROR: Paravox busy."});
  // A refused call normally leaves started false, as the tests below show; here the nested refusal
  // must not overwrite the result of the flash still running.
  EXPECT_TRUE(f.flasher.Last().started);
  EXPECT_TRUE(f.flasher.Last().ok);
  EXPECT_EQ(f.flasher.Last().banks, 4);
  EXPECT_EQ(f.flasher.Last().label, "MultiROM flashed OK");
}

TEST(FlashImageFile, TheHookBeforeWritingRunsAfterTheChecksAndMayStopIt) {
  WriterFixture f;
  const auto path = f.Image(131072, 40000);
  int asked = 0;
  f.flasher.beforeWrite = [&] {
    ++asked;
    return false;
  };
  // Gets past the check for an enabled linker, so that the missing cartridge is what refuses the
  // flash.
  f.linker.ShowLinkerEnabled();
  f.flasher.FlashImageFile(path);  // no cartridge: refused before the hook
  EXPECT_EQ(asked, 0);
  virt::FlashCartridge& cart = f.InsertFlash(16, PortMode::kEpp);
  f.lines.texts.clear();
  f.flasher.FlashImageFile(path);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(f.flasher.Last().started);
  EXPECT_TRUE(f.lines.texts.empty());  // nothing flashed, nothing logged
  // The cartridge title in a Game Boy header starts at 0x134. Had the first bank been written, the
  // G of GAME would stand here instead of the erased 0xFF.
  EXPECT_EQ(cart.Chip().Data()[0x134], 0xFF);
  // asked goes from 1 to 2, so the hook returns true and the flash goes ahead.
  f.flasher.beforeWrite = [&] { return ++asked > 0; };
  f.flasher.FlashImageFile(path);
  EXPECT_TRUE(f.flasher.Last().ok);
}

// Each step removes the obstacle that stopped the one before, so the next check is reached: busy
// and enabled, then cartridge, file, validity and size.
TEST(FlashImageFile, ChecksInOrder) {
  WriterFixture f;
  const auto path = f.Image(32768, 0x2000);
  // No linker: busy and not enabled both reported (the second check always runs).
  f.linker.flags.flashInProgress = true;
  f.flasher.FlashImageFile(path);
  EXPECT_EQ(f.box.shown,
            (std::vector<std::string>{"ERROR: Paravox busy.", "ERROR: Paravot not enabled."}));
  f.linker.flags.flashInProgress = false;
  f.linker.ShowLinkerEnabled();
  f.box.shown.clear();
  f.flasher.FlashImageFile(path);
  EXPECT_EQ(f.lines.texts.back(), "FLASH ERROR: No Flashcart inserted.");
  f.InsertFlash(4, PortMode::kSpp);
  f.flasher.FlashImageFile(f.dir / "none.gb");
  EXPECT_EQ(f.lines.texts.back(), "FLASH ERROR: File does not exist.");
  base::WriteFileAtomically(f.dir / "tiny.gb", "not a rom");
  f.flasher.FlashImageFile(f.dir / "tiny.gb");
  EXPECT_EQ(f.lines.texts.back(), "FLASH ERROR: This is not a valid GB-File.");
  // 4 Mbit is 524288 bytes or 32 banks, and 557056 bytes are 34. The content reaches the end of
  // the file, so stripping cannot make it fit.
  f.flasher.FlashImageFile(f.Image(557056, 557056));  // 544 KiB on a 4 Mbit cartridge
  EXPECT_EQ(f.lines.texts.back(), "FLASH ERROR: ROM doesn't fit on cart");
  EXPECT_EQ(f.box.shown.back(), "ERROR: ROM doesn't fit.");
  EXPECT_FALSE(f.flasher.Last().started);
}

TEST(FlashImageFile, CtrlCBetweenBanksAndALinkerThatVanishes) {
  {
    WriterFixture f;
    f.InsertFlash(16, PortMode::kEpp);
    const auto path = f.Image(163840, 163840);  // 10 banks
    int banksSeen = 0;
    // Replaces the fixture's recorder, so titles stays empty in this block. The sixth "Flashing"
    // title belongs to bank 5, and the abort is asked for there; the prefix test keeps the closing
    // title out of the count.
    f.flasher.setTitle = [&](const std::string& t) {
      if (t.rfind("Flashing", 0) == 0 && ++banksSeen == 6) f.linker.Session().ctrlC.RequestAbort();
    };
    f.flasher.FlashImageFile(path);
    EXPECT_EQ(f.flasher.Last().label, "Abort by user");
    // The log closes with an empty line, so the outcome is the last but one.
    EXPECT_EQ(f.lines.texts[f.lines.texts.size() - 2], "Flash-process aborted by user.");
    EXPECT_EQ(f.linker.indicators.gaugeProgress, 6);  // stays at the last bank's progress
    EXPECT_FALSE(f.linker.Session().ctrlC.OperationRunning());
  }
  {
    WriterFixture f;
    f.InsertFlash(16, PortMode::kEpp);
    const auto path = f.Image(163840, 163840);
    // Counted from the accesses already made, so those spent on inserting and probing do not shift
    // the moment the linker goes away. It falls inside the flash.
    f.device.faults.vanishAfter = f.device.counters.Total() + 300000;
    f.flasher.FlashImageFile(path);
    // Named as the linker gone, not as a fault of the chip.
    ASSERT_TRUE(f.flasher.Last().failedBank.has_value());
    EXPECT_TRUE(f.flasher.Last().linkerGone);
    EXPECT_EQ(f.flasher.Last().label, "Paravox not answering");
    // Which bank is reached depends on the number of port accesses, so the expected line takes it
    // from the result instead of fixing it.
    const std::string line = "Flashing failed at bank " +
                             std::to_string(*f.flasher.Last().failedBank) +
                             ": Paravox not answering.";
    EXPECT_EQ(f.lines.texts[f.lines.texts.size() - 2], line);
    EXPECT_EQ(f.flasher.Last().failure, line);
    EXPECT_EQ(f.linker.indicators.statusText, "Paravox not answering");
    EXPECT_FALSE(f.flasher.Last().ok);
    EXPECT_FALSE(f.linker.flags.flashInProgress || f.linker.flags.linkerBusy);
    EXPECT_EQ(f.titles.back(), "VELTOR");

    // The polls that find no linker keep the outcome on the panel...
    f.linker.Session().pollAllowed = true;
    for (int poll = 0; poll < 2; ++poll) {
      const PollOutcome out = f.linker.PollLinker(false, true, false);
      EXPECT_FALSE(out.panel.linkerFound);
      EXPECT_EQ(out.panel.statusText, "Paravox not answering");
      EXPECT_TRUE(f.linker.indicators.statusVisible);
    }
    // ...until the next cartridge operation, after which a poll without a linker clears it.
    {
      // Taking the claim is enough to end the hold on the old outcome; no dump has to run. The
      // block releases it before the next poll.
      const LinkerClaim claim(f.linker, CartOperation::kDump);
      ASSERT_TRUE(claim.Held());
    }
    EXPECT_EQ(f.linker.PollLinker(false, true, false).panel.statusText, "");
    EXPECT_FALSE(f.linker.indicators.statusVisible);
  }
}

TEST(FlashImageFile, OneAbortAndOneProgressConventionAndNoPollInBetween) {
  WriterFixture f;
  f.InsertFlash(16, PortMode::kEpp);
  const auto path = f.Image(65536, 65536);  // 4 banks
  testing::ProgressRecorder progress;
  f.flasher.SetProgress(&progress);
  f.linker.Session().pollAllowed = true;
  // Gives the panel its cartridge picture before the flash, which the polls during the flash must
  // then still report.
  EXPECT_EQ(f.linker.PollLinker(false, true, false).panel.picture, CartPicture::kFlash16);
  // Ctrl+C with nothing running is forgotten: the flash after it is not stopped.
  f.linker.Session().ctrlC.RequestAbort();
  // A poll while the banks are written returns at once, touching no port.
  std::uint64_t accessesInPoll = 1;
  f.onPump = [&] {
    // Polls only while a flash is running and has put up its status; pumps outside that would
    // really reach the port.
    if (!f.linker.flags.flashInProgress || f.linker.indicators.statusText.empty()) return;
    const auto before = f.device.counters.Total();
    f.linker.Session().pollAllowed = true;
    const PollOutcome out = f.linker.PollLinker(false, true, false);
    accessesInPoll = f.device.counters.Total() - before;
    EXPECT_EQ(out.panel.picture, CartPicture::kFlash16);
    EXPECT_EQ(out.panel.statusText, f.linker.indicators.statusText);  // as it stands
  };
  f.flasher.FlashImageFile(path);
  EXPECT_TRUE(f.flasher.Last().ok);
  // It started at 1, so 0 also proves that a poll took place during the flash.
  EXPECT_EQ(accessesInPoll, 0u);
  // Five reports for four banks: one before the first, then one after each, the last carrying the
  // outcome's label.
  EXPECT_EQ(progress.seen,
            (std::vector<std::string>{"0/4 Flashing ...", "1/4 Flashing ...", "2/4 Flashing ...",
                                      "3/4 Flashing ...", "4/4 MultiROM flashed OK"}));
  EXPECT_EQ(f.linker.Panel().statusText, "MultiROM flashed OK");
}

TEST(FlashImageFile, AFileThatEndsInsideItsLastBank) {
  WriterFixture f;
  virt::FlashCartridge& cart = f.InsertFlash(4, PortMode::kEpp);
  const auto path = f.Image(49152, 49152);  // strips to 64 KiB: the fourth bank is not there
  f.flasher.FlashImageFile(path);
  EXPECT_TRUE(f.flasher.Last().ok);
  EXPECT_EQ(f.flasher.Last().banks, 4);
  // Bytes 49152 to 65535 are bank 3, which lies wholly past the end of the file and must read as
  // erased flash.
  EXPECT_TRUE(std::all_of(cart.Chip().Data().begin() + 49152, cart.Chip().Data().begin() + 65536,
                          [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(FlashImageFile, AFileCutShortWhileFlashingIsAWriteError) {
  WriterFixture f;
  f.InsertFlash(16, PortMode::kEpp);
  const auto path = f.Image(131072, 120000);  // 8 banks
  // A gauge of 3 means bank 2 is in hand. Cut to 20000 bytes, the file no longer reaches bank 3 at
  // offset 49152, so that is where the flash fails. In the test above the file was short from the
  // start, which is no error.
  f.onPump = [&] {
    if (f.linker.indicators.gaugeProgress == 3) std::filesystem::resize_file(path, 20000);
  };
  f.lines.texts.clear();
  f.flasher.FlashImageFile(path);
  EXPECT_FALSE(f.flasher.Last().ok);
  EXPECT_EQ(f.flasher.Last().failedBank, 3);
  EXPECT_FALSE(f.flasher.Last().linkerGone);  // the linker still answers
  EXPECT_EQ(f.lines.texts[2], "EEPROM write Error at bank 3");
  EXPECT_EQ(f.flasher.Last().failure, "EEPROM write Error at bank 3");
  EXPECT_EQ(f.linker.indicators.statusText, "Write Error");
}

// "MultiROM flashed OK" covers the cartridge's own file under the virtual linker: with a full
// disk (its file on /dev/full) the flash fails, naming the file and the reason.
TEST(FlashImageFile, TheOkLineComesOnlyOnceTheCartridgeIsSaved) {
  WriterFixture f;
  const auto chipFile = f.dir / "flash16.gbc";
  // On Linux, writes to /dev/full fail with "No space left on device", so saving through this link
  // fails without filling a real disk.
  std::filesystem::create_symlink("/dev/full", chipFile);
  // Inserted by hand because the cartridge needs its own file, so the probing, enabling and
  // identifying must be done here too.
  f.device.Insert(std::make_unique<virt::FlashCartridge>(16, chipFile));
  ASSERT_TRUE(f.linker.ProbeLinker(0x378, PortMode::kEpp));
  f.linker.ShowLinkerEnabled();
  ASSERT_EQ(f.linker.IdentifyFlashCart(), 16);
  const auto path = f.Image(65536, 65536);
  f.lines.texts.clear();
  f.flasher.FlashImageFile(path);
  EXPECT_FALSE(f.flasher.Last().ok);
  EXPECT_EQ(f.flasher.Last().label, "Write Error");
  // The fault lies in saving the cartridge's file, so no bank is named.
  EXPECT_EQ(f.flasher.Last().failedBank, std::nullopt);
  EXPECT_EQ(f.lines.texts,
            (std::vector<std::string>{
                "", "Flashing \"GAME.GB\" : 65536 bytes (4 banks)",
                "Flashing failed: Cannot write " + chipFile.string() + ": No space left on device.",
                ""}));
  EXPECT_FALSE(f.linker.flags.flashInProgress || f.linker.flags.linkerBusy);
  // Once the file can be written, the same flash is OK (and its file holds it).
  std::filesystem::remove(chipFile);
  // Removing the path took away the link and not its target, so the next save creates an ordinary
  // file there.
  f.lines.texts.clear();
  f.flasher.FlashImageFile(path);
  EXPECT_TRUE(f.flasher.Last().ok);
  EXPECT_EQ(f.lines.texts[2], "MultiROM flashed OK");
  // 16 Mbit are 2097152 bytes: the file holds the whole chip, not just the 65536 bytes flashed.
  EXPECT_EQ(std::filesystem::file_size(chipFile), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace veltor::linker
