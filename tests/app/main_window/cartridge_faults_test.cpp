// What the cartridge windows do when the cartridge changes under them: the dumper's bank count
// after another MultiROM was flashed, the dumper closed while it dumps, the SRAM page after the
// linker went away.
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/dumper/dumper_window.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::LogText;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::TempDir;

void FlashGames(DemoDesktop& demo, ScriptedDialogs& dialogs, std::vector<const char*> files) {
  demo.window.MultiRom().ClearMultiRomList();
  for (const char* f : files) demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
  demo.window.MultiRom().FlashMultiRom();
  QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
  QVERIFY(LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
}

}  // namespace

class CartridgeFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  // Both MultiROMs carry the menu's title: the flash itself tells the dumper to look again.
  void theDumperProposesTheNewMultiRomsBankCount() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    FlashGames(demo, dialogs, {"tiny_chess.gb"});
    Child<QToolButton>(&demo.window, "SpeedButton19")->click();
    veltor::app::DumperWindow& form5 = *demo.window.DumperBox();
    const int small = form5.BankCountBox()->value();
    form5.hide();
    FlashGames(demo, dialogs, {"cave_runner.gb", "tetro_drop.gb", "moon_farm.gbc"});
    Child<QToolButton>(&demo.window, "SpeedButton19")->click();
    QVERIFY2(
        form5.BankCountBox()->value() > small,
        qPrintable(
            QStringLiteral("%1 banks, then %2").arg(small).arg(form5.BankCountBox()->value())));
    form5.hide();
  }

  // The title bar's close button and Esc during a dump do what the stop button does: the dump
  // ends after its bank and the window goes (the main window's controls come back with it).
  void closingTheDumperWhileItDumpsStopsTheDump() {
    for (const bool byEscape : {false, true}) {
      fixture_.Fresh();
      TempDir out;
      veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
      DemoDesktop& demo =
          fixture_.Make("rom:" + (fixture_.Home() / "roms" / "cave_runner.gb").string());
      ShowReadyToFlash(demo);
      ScriptedDialogs dialogs;
      dialogs.saveFile = QString::fromStdString((out.Path() / "dump.gb").string());
      Child<QToolButton>(&demo.window, "SpeedButton19")->click();
      veltor::app::DumperWindow& form5 = *demo.window.DumperBox();
      QMetaObject::invokeMethod(
          &form5,
          [&] {
            if (byEscape) {
              QTest::keyClick(&form5, Qt::Key_Escape);
            } else {
              QCloseEvent close;
              QApplication::sendEvent(&form5, &close);
            }
          },
          Qt::QueuedConnection);
      QTest::qSleep(20);  // the dump's first look at the window's events is not skipped
      form5.DumpButton()->click();
      QVERIFY2(LogText(demo).contains(
                   QStringLiteral("Dumping-process aborted by user (virtual cartridge).")),
               qPrintable(LogText(demo)));
      QVERIFY(!form5.isVisible());
      QVERIFY(!form5.Dumping());
      QVERIFY(Child<QToolButton>(&demo.window, "SpeedButton1")->isEnabled());
    }
  }

  // The next poll without a linker empties the SRAM page: the last cartridge's games go, the
  // memo says why, and the transfers refuse until a cartridge is analysed again.
  void theSramPageForgetsTheCartridgeWhenTheLinkerGoes() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    FlashGames(demo, dialogs, {"cave_runner.gb", "tiny_chess.gb"});
    demo.window.UpperTabs()->setCurrentIndex(1);
    demo.window.PollLinker();
    QAbstractItemModel* grid = demo.window.SramTab()->Grid()->model();
    QCOMPARE(grid->rowCount(), 2);
    auto* device = demo.desktop.Stack().Virtual();
    device->faults.vanishAfter = device->counters.Total() + 1;
    demo.window.PollLinker();
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(demo.window.SramTab()->Memo()->toPlainText(),
             QStringLiteral("\u2022 Paravox not enabled."));
    QVERIFY(!demo.desktop.Linker()->sramAnalysed);
    dialogs.saveFile = QString::fromStdString((fixture_.Home() / "x.sav").string());
    demo.window.Sram().SaveSram(1);
    QVERIFY(!std::filesystem::exists(fixture_.Home() / "x.sav"));
    QVERIFY(dialogs.pickerCaptions.isEmpty());
  }

  // StringGrid2 is the third grid of the scroll-bar switch and of the proportional resize.
  void theSramGridFollowsTheScrollBarSwitchAndTheResize() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    QTableView* grid = demo.window.SramTab()->Grid();
    for (const bool bars : {false, true}) {
      demo.session().settings.record.horzBars = bars;
      demo.window.ApplyGridScrollBars();
      QCOMPARE(grid->horizontalScrollBarPolicy(),
               bars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    demo.window.UpperTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    const int before = grid->columnWidth(0);
    const int gridBefore = grid->width();
    demo.window.resize(demo.window.width() + 300, demo.window.height());
    QApplication::processEvents();
    QTRY_VERIFY(grid->width() > gridBefore);
    QVERIFY2(grid->columnWidth(0) > before,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(grid->columnWidth(0))));

    // Resized while its page is not shown (its width then is a stale one), the grid's columns
    // still fit it once the page is shown again.
    demo.window.UpperTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    demo.window.resize(640, 430);
    QApplication::processEvents();
    demo.window.resize(700, 460);
    QApplication::processEvents();
    demo.window.UpperTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    const int columns = grid->columnWidth(0) + grid->columnWidth(1);
    QVERIFY2(columns <= grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 in %2").arg(columns).arg(grid->viewport()->width())));
  }

  // The cartridge panel's stop button does to a running flash what Ctrl+C does.
  void theStopButtonBesideTheGaugeStopsAFlash() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    auto* stop = Child<QToolButton>(&demo.window, "SpeedButtonStopFlash");
    QVERIFY(!stop->text().isEmpty() && !stop->toolTip().isEmpty());
    demo.session().settings.sramBackup = false;  // the button is for the flash, not the backup
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "star_courier.gb"), false);
    QMetaObject::invokeMethod(
        stop, [stop] { stop->click(); }, Qt::QueuedConnection);
    QTest::qSleep(20);  // the flash's first look at the window's events is not skipped
    demo.window.MultiRom().FlashMultiRom();
    QVERIFY2(LogText(demo).contains(QStringLiteral("Flash-process aborted by user")),
             qPrintable(LogText(demo)));
    QVERIFY(!LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(CartridgeFaultsTest)
#include "cartridge_faults_test.moc"
