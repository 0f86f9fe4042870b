// One busy state: whatever a user's click starts inside a running flash or dump (it arrives
// through the operation's pump) is refused, and closing the window while one runs asks, stops it
// or waits for it, and shuts down only once nothing is on the stack.
#include <QAbstractButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/coled/colour_editor_window.h"
#include "app/dumper/dumper_window.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_page.h"
#include "app/options/options_dialog.h"
#include "base/atomic_file.h"
#include "base/text_file.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "multirom/list_files.h"
#include "scripted_dialogs.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::LogText;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;
using veltor::testing::Slurp;

// What one action left behind, to compare before and after.
struct Snapshot {
  int listCount = 0;
  int catalogueCount = 0;
  int titles = 0;
  // Counted from the log because a rescan that finds the same files again would leave the
  // catalogue's size as it was.
  int scans = 0;
  int busyLines = 0;
  // Pickers and questions are counted too: an action that opened a box and then gave up has still
  // not been refused at the door.
  int pickers = 0;
  int questions = 0;
  bool userIni = false;
  bool operator==(const Snapshot&) const = default;
};

// The demo window ready to flash, with a list of two games, a saved list of one, a USER.INI
// entry written after start (a re-read would find it) and the colour editor opened.
// Over the test program's demo window.
class Fixture {
 public:
  // Leaves the list at two games and the saved list at one, so a list that was loaded, cleared or
  // shortened shows up in the count.
  explicit Fixture(veltor::testing::DemoFixture& fixture)
      : home_(fixture.Home()), demo(fixture.ReadyToFlash()) {
    // With the backup off, the flash itself is the operation the queued click lands in.
    demo.session().settings.sramBackup = false;
    for (const char* f : {"tetro_drop.gb", "cave_runner.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), false);
    }
    listFile = home_ / "one.vxl";
    veltor::multirom::MultiRomList one;
    one.AddFromCatalogue(demo.session().state.catalogue, CatalogueRowOf(demo, "pixel_garden.gb"),
                         false);
    veltor::multirom::SaveListFile(one, demo.session().patches, listFile, demo.desktop.Log());
    veltor::base::WriteTextLines(home_ / "VELTOR.INI", {"Nobody's Game", "CRC: 0x1234/0x56", "-"});
  }

  // The log counts and the dialogs' records only add up over a test, so one snapshot means little
  // alone. The tests take one directly before and one directly after the action, inside the same
  // queued call, and compare the two.
  Snapshot Take() {
    Snapshot s;
    s.listCount = demo.session().list.Count();
    s.catalogueCount = demo.session().state.catalogue.Count();
    s.titles = demo.session().state.titles.Count();
    s.scans = static_cast<int>(LogText(demo).count(QStringLiteral("Scanning Search-directories")));
    // Counted, not just looked for, since three of the attempts must add exactly one such line.
    s.busyLines =
        static_cast<int>(LogText(demo).count(QStringLiteral("FLASH ERROR: Paravox busy.")));
    s.pickers = static_cast<int>(dialogs.pickerCaptions.size());
    s.questions = static_cast<int>(dialogs.questions.size());
    s.userIni = std::filesystem::exists(home_ / "USER.INI");
    return s;
  }

  std::filesystem::path home_;
  // A reference: the window is not owned here and outlives this object.
  DemoDesktop& demo;
  ScriptedDialogs dialogs;
  std::filesystem::path listFile;
};

// One row of the refusal tests. The action runs inside the operation, but the extra check runs
// from Refused() after the operation has ended, so it also catches something that was merely put
// off until then.
struct Attempt {
  const char* name;
  // Sets up whatever the action would need to succeed (a file for the picker, an analysed
  // cartridge) before starting it, so that the busy state is what turns it away.
  std::function<void(Fixture&)> act;
  // Besides the snapshot staying as it was.
  std::function<bool(Fixture&)> refused = [](Fixture&) { return true; };
  // Added to the earlier count before comparing. It stays 0 for actions that are turned away
  // without the flash's own message.
  int busyLines = 0;  // the flash's own refusal lines it adds
};

// Built once and never changed, so the indexes handed out by Rows() and the references the tests
// take stay valid for the whole run.
const std::vector<Attempt>& Attempts() {
  static const std::vector<Attempt> attempts = {
      {"rescan", [](Fixture& f) { f.demo.window.RescanSearchFolders(); }},
      {"INI reload", [](Fixture& f) { f.demo.window.ReloadTitleDatabase(); }},
      {"load a list",
       [](Fixture& f) {
         f.demo.window.MultiRom().OpenListFile(QString::fromStdString(f.listFile.string()));
       }},
      {"the list's load button",
       [](Fixture& f) {
         // The picker has an answer ready, so an unrefused load would go through and change the
         // list as well as the picker count.
         f.dialogs.openFile = QString::fromStdString(f.listFile.string());
         f.demo.window.MultiRom().LoadListWithDialog();
       }},
      {"clear the list", [](Fixture& f) { f.demo.window.MultiRom().ClearMultiRomList(); }},
      {"the list menu's clear",
       [](Fixture& f) {
         MenuItem(f.demo.window.ListGrid()->PopupMenu(), "ClearList1")->trigger();
       }},
      {"remove from the list", [](Fixture& f) { f.demo.window.MultiRom().RemoveListEntry(); }},
      {"files dropped on the list",
       [](Fixture& f) {
         // This game is not one of the two in the list, so an accepted drop would show as a third
         // entry.
         f.demo.window.MultiRom().DropFilesOnList({f.home_ / "roms" / "pixel_garden.gb"});
       }},
      {"catalogue rows dropped on the list",
       [](Fixture& f) {
         f.demo.window.MultiRom().DropCatalogueRows({CatalogueRowOf(f.demo, "pixel_garden.gb")},
                                                    {});
       }},
      {"the options", [](Fixture& f) { f.demo.window.OpenOptions(); },
       [](Fixture& f) { return !f.demo.window.Options()->isVisible(); }},
      {"the colour editor's write",
       [](Fixture& f) { f.demo.window.ColourEditorBox()->WriteButton()->click(); }},
      {"the preview", [](Fixture& f) { f.demo.window.MultiRom().ShowPreview(); },
       [](Fixture& f) { return f.demo.window.Preview() == nullptr; }},
      {"save the MultiROM image",
       [](Fixture& f) {
         f.dialogs.saveFile = QString::fromStdString((f.home_ / "image.gbc").string());
         f.demo.window.MultiRom().SaveMultiRomImage();
       },
       [](Fixture& f) { return !std::filesystem::exists(f.home_ / "image.gbc"); }},
      {"SRAM save",
       [](Fixture& f) {
         // SRAM transfers also refuse when no cartridge has been analysed. Setting the flag rules
         // that reason out.
         f.demo.desktop.Linker()->sramAnalysed = true;
         f.demo.window.Sram().SaveSram(1);
       }},
      {"SRAM load",
       [](Fixture& f) {
         f.demo.desktop.Linker()->sramAnalysed = true;
         f.demo.window.Sram().LoadSram(1);
       }},
      {"restore a backup",
       [](Fixture& f) {
         veltor::sram::SramBackup b;
         b.file = f.home_ / "none.sram";
         // Inside this lambda a failed check returns from the lambda only: the failure is recorded
         // and the operation carries on.
         QVERIFY(!f.demo.window.Sram().RestoreBackup(b));
       }},
      {"the SRAM analysis",
       [](Fixture& f) {
         // A marker text: if the analysis replaced, cleared or added to the memo, the comparison
         // below fails.
         f.demo.window.SramManagerOrNull()->memo = {"kept"};
         f.demo.window.Sram().AnalyseSram();
       },
       [](Fixture& f) {
         return f.demo.window.SramManagerOrNull()->memo == std::vector<std::string>{"kept"};
       }},
      {"the compact bar's flash button",
       [](Fixture& f) {
         // The button has to stay enabled during the operation: click() does nothing on a disabled
         // button, and the one expected busy line would be missing.
         Child<QToolButton>(f.demo.window.CompactListBar(), "SpeedButton13")->click();
       },
       [](Fixture&) { return true; }, 1},
      {"the list menu's flash item",
       [](Fixture& f) {
         MenuItem(f.demo.window.ListGrid()->PopupMenu(), "FlashMultiROM1")->trigger();
       },
       [](Fixture&) { return true; }, 1},
      {"a file flashed from the cartridge panel",
       [](Fixture& f) { f.demo.window.MultiRom().FlashFile(f.home_ / "roms" / "pixel_garden.gb"); },
       [](Fixture&) { return true; }, 1},
  };
  return attempts;
}

}  // namespace

// The tests share one trick: post a call to the window's event queue, then start the operation
// directly. The operation blocks the test until it ends, so the posted call can only be delivered
// by the operation's own event pump, which is where a user's click would arrive.
class BusyWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each data row as well, so no attempt sees what an earlier one left
  // behind.
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void everyActionIsRefusedInsideAFlash_data() { Rows(); }
  void everyActionIsRefusedInsideAFlash() {
    QFETCH(int, attempt);
    const Attempt& a = Attempts()[static_cast<std::size_t>(attempt)];
    Fixture f(fixture_);
    // Checked before the two snapshots are dereferenced: if the call never came, or stopped at its
    // first check, they are empty.
    bool ran = false;
    std::optional<Snapshot> before, after;
    // Must be posted before the button is clicked, and queued: a direct call would run the action
    // before there is a flash to refuse it.
    QMetaObject::invokeMethod(
        &f.demo.window,
        [&] {
          // Proves the call came during the flash. If it fails, the lambda returns early, ran
          // stays false and the test stops below.
          QVERIFY(f.demo.desktop.Linker()->flags.flashInProgress);
          before = f.Take();
          a.act(f);
          after = f.Take();
          ran = true;
        },
        Qt::QueuedConnection);
    // Sleeps without handling events, so the posted call stays in the queue. The pause makes sure
    // the flash's first look at the events is not skipped.
    QTest::qSleep(20);
    // Returns only when the flash is over, so the lines below see its final log.
    Child<QToolButton>(&f.demo.window, "SpeedButton7")->click();
    QVERIFY2(ran, "the click never arrived inside the flash");
    Refused(f, a, *before, *after);
    QVERIFY2(LogText(f.demo).contains(QStringLiteral("MultiROM flashed OK")),
             qPrintable(LogText(f.demo)));
    // Checked again after the flash, in case a refused action was carried out late.
    QCOMPARE(f.demo.session().list.Count(), 2);
  }

  void everyActionIsRefusedInsideADump_data() { Rows(); }
  void everyActionIsRefusedInsideADump() {
    QFETCH(int, attempt);
    const Attempt& a = Attempts()[static_cast<std::size_t>(attempt)];
    Fixture f(fixture_);
    f.demo.window.Dumper()->ShowDumper();
    auto* dumper = f.demo.window.DumperBox();
    QVERIFY(dumper->isVisible());
    // Four banks of 16384 bytes: the file must be 65536 bytes at the end, which shows the refused
    // action did not cut the dump short.
    dumper->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->setValue(4);
    // One attempt points this answer at another file while the dump runs. The dump has to keep the
    // path it was given at its start.
    f.dialogs.saveFile = QString::fromStdString((f.home_ / "dump.gb").string());
    bool ran = false;
    std::optional<Snapshot> before, after;
    QMetaObject::invokeMethod(
        &f.demo.window,
        [&] {
          QCOMPARE(f.demo.desktop.Linker()->flags.operation, veltor::linker::CartOperation::kDump);
          before = f.Take();
          a.act(f);
          after = f.Take();
          ran = true;
        },
        Qt::QueuedConnection);
    QTest::qSleep(20);
    dumper->DumpButton()->click();
    QVERIFY2(ran, "the click never arrived inside the dump");
    Refused(f, a, *before, *after);
    QVERIFY2(LogText(f.demo).contains(QStringLiteral("Dump OK")), qPrintable(LogText(f.demo)));
    QCOMPARE(std::filesystem::file_size(f.home_ / "dump.gb"), 4u * 16384);
  }

  // Closing mid-flash asks; yes stops the flash after its bank and closes once it has stopped
  // (settings, cache and patches written), no keeps flashing. The session is shut down (cache.dat
  // written) only once the flash is off the stack, and nothing is logged after that.
  void closingMidFlashAsks_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: stop and close") << true;
    QTest::newRow("no: go on") << false;
  }
  void closingMidFlashAsks() {
    QFETCH(bool, yes);
    Fixture f(fixture_);
    f.dialogs.answerYes = yes;
    // Gives the session a patch, so that patch.dat has something to hold when it is looked for
    // below.
    f.demo.session().patches.NewPatch("0x1234ab", "GG");
    // Has to go before the watch starts: the watch takes the file's presence as the shutdown, and
    // an old one would trigger it at once.
    std::filesystem::remove(f.home_ / "cache.dat");
    std::filesystem::remove(f.home_ / "settings.ini");
    ShutDownWatch watch(f);
    QMetaObject::invokeMethod(
        &f.demo.window, [&] { f.demo.window.close(); }, Qt::QueuedConnection);
    QTest::qSleep(20);
    Child<QToolButton>(&f.demo.window, "SpeedButton7")->click();
    QCOMPARE(f.dialogs.questions.size(), 1);
    QVERIFY(f.dialogs.questions.front().contains(QStringLiteral("A flash is running")));
    if (yes) {
      QVERIFY(LogText(f.demo).contains(QStringLiteral("Flash-process aborted by user")));
      QVERIFY(!LogText(f.demo).contains(QStringLiteral("MultiROM flashed OK")));
      // Waits while running the event loop, because the window may close only after the flash has
      // returned to it.
      QTRY_VERIFY(!f.demo.window.isVisible());
      QTRY_VERIFY(watch.shutDown);
      QVERIFY2(!watch.underAnOperation, "shut down while the flash was on the stack");
      QVERIFY(std::filesystem::exists(f.home_ / "settings.ini"));
      QVERIFY(std::filesystem::exists(f.home_ / "patch.dat"));
      // Handles events for a moment, so that a line logged late has the chance to appear before
      // the logs are compared.
      QTest::qWait(20);
      QCOMPARE(LogText(f.demo), watch.logAtShutDown);
    } else {
      QVERIFY(LogText(f.demo).contains(QStringLiteral("MultiROM flashed OK")));
      // Gives a close that was wrongly put off the time to happen before the window is found still
      // open.
      QTest::qWait(20);
      QVERIFY(f.demo.window.isVisible());
      QVERIFY(!watch.shutDown);
      // With no flash running any more, the same call closes the window at once.
      f.demo.window.close();
      QVERIFY(!f.demo.window.isVisible());
      QTRY_VERIFY(watch.shutDown);
    }
  }

  // The same question stops a dump through its own stop request (after the attempt it is on).
  void closingMidDumpStopsIt() {
    Fixture f(fixture_);
    f.dialogs.answerYes = true;
    f.demo.window.Dumper()->ShowDumper();
    auto* dumper = f.demo.window.DumperBox();
    dumper->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->setValue(8);
    f.dialogs.saveFile = QString::fromStdString((f.home_ / "dump.gb").string());
    std::filesystem::remove(f.home_ / "cache.dat");
    ShutDownWatch watch(f);
    QMetaObject::invokeMethod(
        &f.demo.window, [&] { f.demo.window.close(); }, Qt::QueuedConnection);
    QTest::qSleep(20);
    dumper->DumpButton()->click();
    QVERIFY(f.dialogs.questions.front().contains(QStringLiteral("A dump is running")));
    QVERIFY(LogText(f.demo).contains(QStringLiteral("Dumping-process aborted by user")));
    QVERIFY(!LogText(f.demo).contains(QStringLiteral("Dump OK")));
    // What was read before the stop is kept (nothing at all, no file).
    QVERIFY(!std::filesystem::exists(f.home_ / "dump.gb") ||
            std::filesystem::file_size(f.home_ / "dump.gb") < 8u * 16384);
    QTRY_VERIFY(!f.demo.window.isVisible());
    QTRY_VERIFY(watch.shutDown);
    QVERIFY(!watch.underAnOperation);
  }

  // An SRAM transfer is never stopped midway: the window says it closes when it ends, and does.
  void closingDuringAnSramSaveWaitsForItsEnd() {
    Fixture f(fixture_);
    auto* linker = f.demo.desktop.Linker();
    linker->sramAnalysed = true;
    // 64 kBit is 65536 bits, or 8192 bytes, the file size expected below. A transfer cut off
    // midway would leave it short.
    f.demo.window.SramManagerOrNull()->rows = {
        {"GAME", "64 kBit", veltor::rom::SaveKind::kBank64Kbit, 2, 0}};
    f.dialogs.saveFile = QString::fromStdString((f.home_ / "game.sav").string());
    std::filesystem::remove(f.home_ / "cache.dat");
    ShutDownWatch watch(f);
    QMetaObject::invokeMethod(
        &f.demo.window, [&] { f.demo.window.close(); }, Qt::QueuedConnection);
    QTest::qSleep(20);
    // Called directly, so it returns only after the transfer, with the close request already
    // handled inside it.
    f.demo.window.Sram().SaveSram(1);
    QVERIFY(f.dialogs.questions.isEmpty());
    QCOMPARE(f.dialogs.notices.size(), 1);
    QVERIFY(f.dialogs.notices.front().contains(QStringLiteral("closes when that ends")));
    QCOMPARE(std::filesystem::file_size(f.home_ / "game.sav"), 8192u);
    QTRY_VERIFY(!f.demo.window.isVisible());
    QTRY_VERIFY(watch.shutDown);
    QVERIFY(!watch.underAnOperation);
  }

  // Closing during a scan stops the scan after the file it is on, and closes.
  void closingDuringARescanStopsItAndCloses() {
    Fixture f(fixture_);
    std::filesystem::remove(f.home_ / "settings.ini");
    QMetaObject::invokeMethod(
        &f.demo.window, [&] { f.demo.window.close(); }, Qt::QueuedConnection);
    QTest::qSleep(20);
    f.demo.window.RescanSearchFolders();
    QVERIFY(f.dialogs.questions.isEmpty());
    QVERIFY2(LogText(f.demo).contains(QStringLiteral("Scanning stopped ... ")),
             qPrintable(LogText(f.demo)));
    QTRY_VERIFY(!f.demo.window.isVisible());
    QVERIFY(std::filesystem::exists(f.home_ / "settings.ini"));
    QVERIFY(!f.demo.session().state.flags.scanInProgress);
  }

  // The virtual cartridge is on disk after each operation that changed it, as a real one keeps
  // what was flashed: a window killed afterwards loses nothing.
  void theVirtualCartridgeIsWrittenAfterEachOperation() {
    Fixture f(fixture_);
    const auto chipFile = f.home_ / "virtual" / "flash16.gbc";
    const auto sramFile = f.home_ / "virtual" / "flash16.sram";
    // Both files are removed first, so what is found later was written by the operations of this
    // test.
    std::filesystem::remove(chipFile);
    std::filesystem::remove(sramFile);
    auto* cart = dynamic_cast<veltor::linker::virt::FlashCartridge*>(
        f.demo.desktop.Stack().Virtual()->Cartridge());
    QVERIFY(cart != nullptr);
    Child<QToolButton>(&f.demo.window, "SpeedButton7")->click();
    QVERIFY(LogText(f.demo).contains(QStringLiteral("MultiROM flashed OK")));
    // The window is still open, so the file was written by the flash and not on closing.
    QVERIFY(f.demo.window.isVisible());
    const std::vector<std::uint8_t>& chip = cart->Chip().Data();
    QCOMPARE(Slurp(chipFile), std::string(chip.begin(), chip.end()));

    // A save file loaded onto the cartridge's SRAM.
    std::string save(8192, '\0');
    // The cast keeps the low byte, so i = 37 gives 259 - 256 = 3. The pattern repeats only every
    // 256 bytes, which makes a save shifted by a few bytes differ.
    for (std::size_t i = 0; i < save.size(); ++i) save[i] = static_cast<char>(i * 7);
    veltor::base::WriteFileAtomically(f.home_ / "game.sav", save);
    f.demo.desktop.Linker()->sramAnalysed = true;
    f.demo.window.SramManagerOrNull()->rows = {
        {"GAME", "64 kBit", veltor::rom::SaveKind::kBank64Kbit, 1, 0}};
    f.dialogs.openFile = QString::fromStdString((f.home_ / "game.sav").string());
    f.dialogs.answerYes = true;  // the question before a save goes over the game's
    f.demo.window.Sram().LoadSram(1);
    QVERIFY2(std::filesystem::exists(sramFile), qPrintable(LogText(f.demo)));
    // The save must sit in the second 8192 bytes of the file. A file of exactly 8192 bytes would
    // give an empty string here and fail, and a shorter one would throw.
    QCOMPARE(Slurp(sramFile).substr(8192, 8192), save);
  }

 private:
  // Watches, at every turn of the event loop (the operations' pumps included), for the moment
  // the session is shut down (cache.dat written).
  struct ShutDownWatch {
    // A timer of 0 ms fires whenever events are handled, also inside an operation's pump, so a
    // shutdown made too early is seen while the operation is still marked as running. The fixture
    // must outlive the watch. The timer is a member, so the lambda's hold on this object ends with
    // it.
    explicit ShutDownWatch(Fixture& fixture) : f(fixture) {
      QObject::connect(&timer, &QTimer::timeout, [this] {
        // Only the first sighting counts; later turns must not overwrite the operation state and
        // log recorded then.
        if (shutDown || !std::filesystem::exists(f.home_ / "cache.dat")) return;
        shutDown = true;
        underAnOperation =
            f.demo.desktop.Linker()->flags.operation != veltor::linker::CartOperation::kNone;
        logAtShutDown = LogText(f.demo);
      });
      timer.start(0);
    }
    Fixture& f;
    QTimer timer;
    bool shutDown = false;
    bool underAnOperation = false;
    QString logAtShutDown;
  };

  // The column holds an index, since a plain int needs no type registration with Qt Test. The
  // row's name tells which attempt failed.
  static void Rows() {
    QTest::addColumn<int>("attempt");
    for (std::size_t i = 0; i < Attempts().size(); ++i) {
      QTest::newRow(Attempts()[i].name) << static_cast<int>(i);
    }
  }

  // Takes the earlier snapshot by value to add the expected busy lines: with 0 before and 1
  // expected, exactly 1 must be there after. Comparing field by field makes a failure name the
  // value that changed. A failed check leaves this function only, and the calling test goes on.
  static void Refused(Fixture& f, const Attempt& a, Snapshot before, const Snapshot& after) {
    before.busyLines += a.busyLines;
    QCOMPARE(after.listCount, before.listCount);
    QCOMPARE(after.catalogueCount, before.catalogueCount);
    QCOMPARE(after.titles, before.titles);
    QCOMPARE(after.scans, before.scans);
    QCOMPARE(after.busyLines, before.busyLines);
    QCOMPARE(after.pickers, before.pickers);
    QCOMPARE(after.questions, before.questions);
    QCOMPARE(after.userIni, before.userIni);
    QVERIFY(a.refused(f));
    // No box inside the operation's pump.
    QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join('\n')));
  }

  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(BusyWindowTest)
#include "busy_window_test.moc"
