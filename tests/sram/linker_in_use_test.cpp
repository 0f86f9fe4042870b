// One "linker in use" rule for every cartridge operation: whatever a click starts inside a running
// operation's pump is refused at once, and the running one ends as it would have.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "dumper/rom_dumper.h"
#include "linker/flash_writer.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"
#include "support/linker_fixture.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::sram {
namespace {

using linker::CartOperation;
using linker::PortMode;

class Box : public base::ErrorBox {
 public:
  // Stores a copy, so the text may go away once the call returns.
  void ShowError(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// A linker with a cartridge, the three objects that work on it, and input files in a temporary
// folder. Each test or pair of operations builds its own, so no claim or log line carries over.
struct BusyFixture : linker::LinkerFixture {
  BusyFixture() : flasher(linker, box), dumper(linker, titles, log), manager(linker, titles, log) {
    cart = &InsertFlash(16, PortMode::kEpp);
    testing::RomSpec spec;
    spec.title = "GAME";
    spec.size = 65536;
    spec.contentEnd = 65536;
    testing::WriteRom(dir / "GAME.GB", spec);
    // 8192 bytes are 64 kbit, the size of the one save that Analysed() lists.
    base::WriteFileAtomically(dir / "in.sav", std::string(8192, '\x5A'));
    base::WriteFileAtomically(dir / "whole.sram", std::string(16 * 8192, '\x33'));
    // Notes the holder at every change, so a claim and its release leave at least two entries, the
    // last being kNone.
    linker.operationChanged = [this] { holders.push_back(linker.flags.operation); };
  }
  // The SRAM page as an analysis leaves it: one 64 kbit save in bank 3.
  void Analysed() {
    linker.sramAnalysed = true;
    manager.rows = {{"GAME", "64 kBit", rom::SaveKind::kBank64Kbit, 3, 0}};
  }
  // Matches a whole line anywhere in the log. Where the newest line or just its beginning matters,
  // the checks use lines.texts.back() and rfind(..., 0) instead.
  bool Contains(const std::string& line) const {
    for (const auto& t : lines.texts) {
      if (t == line) return true;
    }
    return false;
  }

  // Members are built in the order they are declared, so box and titles must stay above flasher,
  // dumper and manager, whose constructors are handed them.
  testing::TempDir dir;
  Box box;
  catalogue::TitleDatabase titles;
  linker::ImageFlasher flasher;
  dumper::RomDumper dumper;
  SramManager manager;
  // Points at the cartridge InsertFlash returned by reference, so that tests can set faults on it;
  // not owned here.
  linker::virt::FlashCartridge* cart = nullptr;
  std::vector<CartOperation> holders;
};

// The operations a click can start, each answering whether it was refused with its reason.
struct Second {
  const char* name;
  // Must be called while another operation holds the linker. It looks for the busy text as well as
  // the failure, so an operation that fails for another reason does not count as refused.
  std::function<bool(BusyFixture&)> refused;
};

const Second kSeconds[] = {
    {"flash",
     [](BusyFixture& f) {
       f.flasher.FlashImageFile(f.dir / "GAME.GB");
       // FlashImageFile's outcome is read from the log and the error box. Its wording ends in a
       // full stop, without the holder's name that the other refusals give after a colon. The
       // empty check has to come before back().
       return f.Contains("FLASH ERROR: Paravox busy.") && !f.box.shown.empty() &&
              f.box.shown.back() == "ERROR: Paravox busy.";
     }},
    {"dump",
     [](BusyFixture& f) {
       const auto out = f.dumper.DumpCartridge(f.dir / "second.gb");
       // A refused dump must not leave even an empty file behind. The name differs from the outer
       // dump's dump.gb, so a file found here could only come from the inner call.
       return out.refused && !out.Ok() && !std::filesystem::exists(f.dir / "second.gb") &&
              out.caption.rfind("Paravox busy: ", 0) == 0;
     }},
    {"SRAM save",
     [](BusyFixture& f) {
       f.Analysed();
       // && runs left to right, so back() is read after the save has written its refusal to the
       // log.
       return !f.manager.SaveSelectedSram(1, f.dir / "out.sav") &&
              !std::filesystem::exists(f.dir / "out.sav") &&
              f.lines.texts.back().rfind("Paravox busy: ", 0) == 0;
     }},
    {"SRAM load",
     [](BusyFixture& f) {
       f.Analysed();
       return !f.manager.LoadSelectedSram(1, f.dir / "in.sav") &&
              f.lines.texts.back().rfind("Paravox busy: ", 0) == 0;
     }},
    {"backup",
     [](BusyFixture& f) {
       const BackupOutcome b =
           BackUpCartSram(f.linker, f.titles, f.log, f.dir.Path(), std::time_t{1700000000});
       return !b.ok && b.error.rfind("Paravox busy: ", 0) == 0;
     }},
    {"restore",
     [](BusyFixture& f) {
       // RestoreSramBackup answers with the error text, or with nothing on success, hence the test
       // of why before its prefix.
       const auto why = RestoreSramBackup(f.linker, f.dir / "whole.sram", f.log);
       return why && why->rfind("Paravox busy: ", 0) == 0;
     }},
    {"analysis",
     [](BusyFixture& f) {
       // The analysis returns nothing to check, so a marker is put in the memo; its survival shows
       // that the analysis never got as far as replacing it.
       f.manager.memo = {"kept"};
       f.manager.AnalyseCartSram();
       return f.manager.memo == std::vector<std::string>{"kept"};
     }},
};

struct First {
  const char* name;
  // The operation expected in flags.operation while run is under way.
  CartOperation holder;
  // Runs the operation; answers whether it ended as it would have on its own.
  std::function<bool(BusyFixture&)> run;
};

const First kFirsts[] = {
    {"flash", CartOperation::kFlash,
     [](BusyFixture& f) {
       // With a flash as the second operation the same flasher is called again from the pump, so
       // Last().ok also shows that the refused call did not overwrite the running one's result.
       f.flasher.FlashImageFile(f.dir / "GAME.GB");
       return f.flasher.Last().ok && f.Contains("MultiROM flashed OK");
     }},
    {"dump", CartOperation::kDump,
     [](BusyFixture& f) {
       // Checking that all 4 banks were counted shows that the click in the pump did not cut the
       // dump short.
       f.dumper.bankCount = 4;
       const auto out = f.dumper.DumpCartridge(f.dir / "dump.gb");
       return out.Ok() && out.banks == 4 && f.Contains("Dump OK.");
     }},
    {"SRAM save", CartOperation::kSramTransfer,
     [](BusyFixture& f) {
       f.Analysed();
       return f.manager.SaveSelectedSram(1, f.dir / "first.sav");
     }},
    {"backup", CartOperation::kSramBackup,
     [](BusyFixture& f) {
       return BackUpCartSram(f.linker, f.titles, f.log, f.dir.Path(), std::time_t{1700000000}).ok;
     }},
};

// Runs 4 first operations against 7 second ones, 28 pairs, including an operation against itself.
TEST(LinkerInUse, EveryOperationRefusesEveryOtherFromItsPump) {
  for (const First& first : kFirsts) {
    for (const Second& second : kSeconds) {
      BusyFixture f;
      bool ran = false, refused = false;
      CartOperation heldThen = CartOperation::kNone;
      // Pumps before the claim are let pass, since nothing would be refused yet. ran is set before
      // the second operation starts, so a pump from inside that one returns at once instead of
      // starting it again.
      f.onPump = [&] {
        if (ran || f.linker.flags.operation == CartOperation::kNone) return;
        ran = true;
        heldThen = f.linker.flags.operation;
        refused = second.refused(f);
      };
      EXPECT_TRUE(first.run(f)) << first.name << " with " << second.name << " in its pump";
      EXPECT_TRUE(ran) << first.name << " never let a click through";
      EXPECT_EQ(heldThen, first.holder) << first.name;
      EXPECT_TRUE(refused) << second.name << " inside " << first.name;
      EXPECT_EQ(f.linker.flags.operation, CartOperation::kNone) << first.name;
      // An ASSERT, because front() and back() need a filled vector.
      ASSERT_GE(f.holders.size(), 2u) << first.name;
      EXPECT_EQ(f.holders.front(), first.holder) << first.name;
      EXPECT_EQ(f.holders.back(), CartOperation::kNone) << first.name;
    }
  }
}

TEST(LinkerInUse, APollRunningInThePumpIsWaitedForAndTheOperationGoesOn) {
  BusyFixture f;
  // A poll whose message handling starts a flash: the flash waits for the poll to end.
  int waited = 0;
  // Counts pumps during the pretended poll alone: once the flash has its claim, operation is no
  // longer kNone. The third pump clears the flag, so waited stays at 3 if the flash really pumped
  // while waiting and then went on.
  f.onPump = [&] {
    if (f.linker.flags.linkerBusy && f.linker.flags.operation == CartOperation::kNone) {
      if (++waited == 3) f.linker.flags.linkerBusy = false;  // the poll ends
    }
  };
  f.linker.flags.linkerBusy = true;
  f.flasher.FlashImageFile(f.dir / "GAME.GB");
  EXPECT_EQ(waited, 3);
  EXPECT_TRUE(f.flasher.Last().ok);
  EXPECT_FALSE(f.Contains("FLASH ERROR: Paravox busy."));
}

TEST(LinkerInUse, NoPollBetweenTheBanksOfADump) {
  BusyFixture f;
  // Polling is allowed here, so this switch is not what keeps the poll off the device.
  f.linker.Session().pollAllowed = true;
  int polls = 0;
  std::uint64_t accessesInPoll = 0;
  f.onPump = [&] {
    // Polls once, in the first pump that finds the dump holding the linker. The dump makes
    // accesses of its own, so the counter is compared just before and just after the poll.
    if (f.linker.flags.operation != CartOperation::kDump || polls > 0) return;
    ++polls;
    const std::uint64_t before = f.device.counters.Total();
    const linker::PollOutcome out = f.linker.PollLinker(true, true, true);
    accessesInPoll = f.device.counters.Total() - before;
    EXPECT_FALSE(out.refreshSramPage);
    EXPECT_FALSE(out.refreshDumper);
  };
  f.dumper.bankCount = 2;
  EXPECT_TRUE(f.dumper.DumpCartridge(f.dir / "dump.gb").Ok());
  // Without this check the zero accesses would also hold if no poll had been made.
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(accessesInPoll, 0u);
}

TEST(LinkerInUse, TheRefusalNamesWhatHoldsTheLinker) {
  const struct {
    CartOperation holder;
    const char* text;
  } cases[] = {{CartOperation::kFlash, "Paravox busy: a flash is running."},
               {CartOperation::kDump, "Paravox busy: a dump is running."},
               {CartOperation::kSramTransfer, "Paravox busy: an SRAM transfer is running."},
               {CartOperation::kSramBackup, "Paravox busy: an SRAM backup is running."},
               {CartOperation::kSramRestore, "Paravox busy: an SRAM restore is running."},
               {CartOperation::kSramAnalysis, "Paravox busy: the SRAM analysis is running."}};
  // All six begin with the "Paravox busy: " that the refusal checks above look for.
  for (const auto& c : cases) EXPECT_EQ(linker::LinkerInUseText(c.holder), c.text);
}

}  // namespace
}  // namespace veltor::sram

namespace veltor::sram {
namespace {

// The backup before a write, for both front ends: skipped, done, or refused with the whole text.
TEST(BackUpBeforeWrite, SkippedDoneOrRefusedWithItsText) {
  // The steps share one fixture and build on each other, so their order matters. The first passes
  // false for the backup and is skipped although the linker is usable.
  BusyFixture f;
  const std::time_t now = 1700000000;
  EXPECT_EQ(BackUpBeforeWrite(f.linker, f.titles, f.log, f.dir.Path(), now, false, "X").result,
            BackupStep::Result::kSkipped);
  const BackupStep done =
      BackUpBeforeWrite(f.linker, f.titles, f.log, f.dir.Path(), now, true, "X");
  EXPECT_EQ(done.result, BackupStep::Result::kDone);
  EXPECT_TRUE(done.MayWrite());
  EXPECT_EQ(f.lines.texts.back().rfind("SRAM backed up to ", 0), 0u);
  // The bank set here is the one named in the refusal, and the caller's last argument, "Give
  // --x.", closes the text unchanged.
  f.cart->sramFaults.unstableBank = 2;
  const BackupStep refused =
      BackUpBeforeWrite(f.linker, f.titles, f.log, f.dir.Path(), now, true, "Give --x.");
  EXPECT_FALSE(refused.MayWrite());
  EXPECT_EQ(refused.text,
            "ERROR: The cartridge's SRAM could not be backed up (bank 2 does not read the same "
            "twice); nothing was written. Give --x.");
  // No linker: nothing to back up from, nothing refused.
  f.linker.flags.linkerUsable = false;
  // The bank fault is still set, so kSkipped instead of a refusal shows that an unusable linker is
  // noticed before any bank is compared.
  EXPECT_EQ(BackUpBeforeWrite(f.linker, f.titles, f.log, f.dir.Path(), now, true, "X").result,
            BackupStep::Result::kSkipped);
}

TEST(RestoreWithBackup, WhatIsThereIsKeptFirstAndARefusedBackupRestoresNothing) {
  BusyFixture f;
  const std::time_t now = 1700000000;
  EXPECT_EQ(RestoreWithBackup(f.linker, f.titles, f.log, f.dir.Path(), now, true, "X",
                              f.dir / "whole.sram"),
            std::nullopt);
  // whole.sram lies in the same folder but is not listed; the one entry is the backup made before
  // the restore.
  EXPECT_EQ(ListSramBackups(f.dir.Path()).size(), 1u);
  EXPECT_EQ(f.lines.texts.back(), "SRAM restored from " + (f.dir / "whole.sram").string() + ".");
  // The bank that does not read the same twice: no backup, so nothing restored.
  f.cart->sramFaults.unstableBank = 0;
  const auto why = RestoreWithBackup(f.linker, f.titles, f.log, f.dir.Path(), now + 1, true, "X",
                                     f.dir / "whole.sram");
  ASSERT_TRUE(why);
  EXPECT_EQ(why->rfind("ERROR: The cartridge's SRAM could not be backed up", 0), 0u);
  // The log holds the lines of both attempts, so a count of 1 is the first restore and shows that
  // the refused one never reported success.
  int restores = 0;
  for (const auto& t : f.lines.texts) restores += t.rfind("SRAM restored from ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(restores, 1);
}

}  // namespace
}  // namespace veltor::sram
