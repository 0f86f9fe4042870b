// The windows over the cartridge's contents: the SRAM page on a flashed MultiROM and on an
// ordinary cartridge (save and load a game's save, a refused row, the backups and their
// restore), the ROM dumper (labels, the bank count, a dump, a stop, a verify error) and the
// colour editor (monochrome and colour games, the mixer both ways, the clamps, USER.INI).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/grad_gauge.h"
#include "app/dumper/dumper_window.h"
#include "app/options/options_dialog.h"
#include "app/sram/backups_dialog.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "scripted_dialogs.h"
#include "sram/sram_manager.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::LogText;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::Slurp;
using veltor::testing::TempDir;

// The keyboard moves from one field to another, as the window sees it (an offscreen test
// window need not be the active one, so the focus events are sent).
void Focus(QWidget* from, QWidget* to) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(from, &out);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(to, &in);
}

veltor::linker::virt::FlashCartridge& Cart(DemoDesktop& demo) {
  auto* cart = dynamic_cast<veltor::linker::virt::FlashCartridge*>(
      demo.desktop.Stack().Virtual()->Cartridge());
  if (cart == nullptr) qFatal("no flash cartridge");
  return *cart;
}

// The SRAM page's rows as "TITLE|SIZE".
QStringList SramRows(DemoDesktop& demo) {
  QStringList rows;
  const QAbstractItemModel* m = demo.window.Sram()->StringGrid2()->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    rows << m->index(r, 0).data().toString().trimmed() + QLatin1Char('|') +
                m->index(r, 1).data().toString();
  }
  return rows;
}

// A MultiROM with saves flashed onto the 16 Mbit cartridge, then the SRAM page shown and polled.
void FlashGamesWithSaves(DemoDesktop& demo, ScriptedDialogs& dialogs) {
  for (const char* f : {"cave_runner.gb", "tetro_drop.gb", "tiny_chess.gb", "moon_farm.gbc"}) {
    demo.window.AddCatalogueRow(CatalogueRowOf(demo, f), true);
  }
  demo.window.FlashMultiRom();
  QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
  QVERIFY(LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
  demo.window.PageControl1()->setCurrentIndex(1);
  demo.window.PollLinker();
}

}  // namespace

class CartridgeWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    xdg_ = std::make_unique<TempDir>();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(xdg_->Path().string()));
  }

  void theSramPageListsTheMultiRomsSavesAndMovesThem() {
    TempDir home, saves;
    DemoDesktop demo(home.Path(), "flash16");
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    FlashGamesWithSaves(demo, dialogs);
    const QStringList rows = SramRows(demo);
    QCOMPARE(rows.size(), 3);  // the game without a save is not listed
    QCOMPARE(rows[0], QStringLiteral("CAVE RUNNER|64 kBit"));
    QCOMPARE(rows[1], QStringLiteral("TINY CHESS|16 kBit"));
    // The menu entry's 18 characters: the colour game's title ends in its CGB flag byte.
    QVERIFY(rows[2].startsWith(QStringLiteral("MOON FARM")));
    QVERIFY(rows[2].endsWith(QStringLiteral("|256 kBit")));
    QVERIFY(demo.window.Sram()->Memo1()->toPlainText().contains(
        QStringLiteral("VELTOR - cart found.")));
    const auto* header = demo.window.Sram()->StringGrid2()->model();
    QCOMPARE(header->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ROM Title"));
    QCOMPARE(header->headerData(1, Qt::Horizontal).toString(), QStringLiteral("SRAM"));

    // Save the first game's save (a whole bank) as the cartridge holds it.
    const veltor::sram::SramRow first = demo.window.SramManagerOrNull()->rows[0];
    std::vector<std::uint8_t>& sram = Cart(demo).Sram();
    for (std::size_t i = 0; i < 8192; ++i)
      sram[first.startBank * 8192u + i] = static_cast<std::uint8_t>(i * 7);
    const auto file = saves.Path() / "cave.sav";
    dialogs.saveFile = QString::fromStdString(file.string());
    demo.window.Sram()->SelectRow(1);
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton11"))->click();
    QCOMPARE(dialogs.filters.back(),
             veltor::app::QtFilter(QStringLiteral(
                 "Gameboy SRAM-files (*.SAV)|*.sav|Musicbox Songs (*.1x; *.2x; *.4x)|*.1x;*.2x;"
                 "*.4x|All files (*.*)|*.*")));
    const std::string saved = Slurp(file);
    QCOMPARE(saved.size(), std::size_t{8192});
    QVERIFY(std::equal(saved.begin(), saved.end(), sram.begin() + first.startBank * 8192,
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    QVERIFY(demo.window.Sram()->Memo1()->toPlainText().contains(
        QStringLiteral("64 kbit SRAM transferred from \"CAVE RUNNER\" to \"cave.sav\" (virtual "
                       "cartridge).")));
    QVERIFY2(QRegularExpression(
                 QStringLiteral("to \"cave\\.sav\" \\(virtual cartridge\\)\\.\n.*8 KiB in \\S+ s"))
                 .match(LogText(demo))
                 .hasMatch(),
             qPrintable(LogText(demo)));
    QCOMPARE(demo.session().settings.sramDir, saves.Path().string());
    QVERIFY(demo.session().state.flags.pollAllowed);

    // Saved again while its bank reads back unstable: the good file stays byte for byte and the
    // memo names the copy beside it.
    Cart(demo).sramFaults.unstableBank = first.startBank;
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton11"))->click();
    Cart(demo).sramFaults.unstableBank = -1;
    QCOMPARE(Slurp(file), saved);
    QCOMPARE(Slurp(saves.Path() / "cave (failed).sav").size(), std::size_t{8192});
    QVERIFY2(demo.window.Sram()->Memo1()->toPlainText().contains(
                 QStringLiteral("went to \"%1\"; \"%2\" was left as it was.")
                     .arg(QString::fromStdString((saves.Path() / "cave (failed).sav").string()),
                          QString::fromStdString(file.string()))),
             qPrintable(demo.window.Sram()->Memo1()->toPlainText()));

    // Loaded back over a changed save: the cartridge holds the file again, and its SRAM was
    // kept first.
    std::fill_n(sram.begin() + first.startBank * 8192, 8192, 0);
    dialogs.openFile = dialogs.saveFile;
    const int backupsBefore = LogText(demo).count(QStringLiteral("SRAM backed up to "));
    QMenu* menu = demo.window.Sram()->PopupMenu4();
    for (QAction* a : menu->actions()) {
      if (a->objectName() == QLatin1String("Loadmarked1")) a->trigger();
    }
    QVERIFY(std::equal(saved.begin(), saved.end(), sram.begin() + first.startBank * 8192,
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    QCOMPARE(LogText(demo).count(QStringLiteral("SRAM backed up to ")), backupsBefore + 1);

    // A row whose bank lies beyond the cartridge's SRAM is refused before any dialog.
    demo.window.SramManagerOrNull()->rows[0].startBank = 16;
    const auto asked = dialogs.pickerCaptions.size();
    demo.window.SaveSram(1);
    QCOMPARE(dialogs.pickerCaptions.size(), asked);
    QVERIFY(demo.window.Sram()->Memo1()->toPlainText().contains(
        QStringLiteral("SRAM read error: Invalid Bank (16).")));
    QVERIFY(demo.session().state.flags.pollAllowed);
  }

  void theBackupsAreListedNewestFirstAndRestored() {
    TempDir home;
    DemoDesktop demo(home.Path(), "flash16");
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    FlashGamesWithSaves(demo, dialogs);  // the flash kept the SRAM as it was before
    std::vector<std::uint8_t>& sram = Cart(demo).Sram();
    const std::vector<std::uint8_t> before = sram;
    std::fill(sram.begin(), sram.end(), 0x5A);

    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButtonBackups"))->click();
    veltor::app::BackupsDialog& backups = *demo.window.Backups();
    QVERIFY(backups.isVisible());
    QCOMPARE(backups.Model().rowCount(), 1);
    dialogs.answerYes = false;
    backups.RestoreButton()->click();
    QCOMPARE(sram, std::vector<std::uint8_t>(sram.size(), 0x5A));  // not without a yes
    QVERIFY(dialogs.questions.back().contains(QStringLiteral("Write the SRAM backup of")));
    dialogs.answerYes = true;
    backups.RestoreButton()->click();
    QCOMPARE(sram, before);
    QVERIFY(LogText(demo).contains(QStringLiteral("SRAM restored from ")));
    // What was on the cartridge before the restore is a backup of its own, listed first.
    QCOMPARE(backups.Model().rowCount(), 2);
  }

  void aFlashWhoseBackupCannotBeMadeIsRefused() {
    TempDir home;
    DemoDesktop demo(home.Path(), "flash16");
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    demo.window.AddCatalogueRow(CatalogueRowOf(demo, "cave_runner.gb"), true);
    Cart(demo).sramFaults.unstableBank = 3;  // reads back differently every time
    demo.window.FlashMultiRom();
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY(dialogs.errors.front().contains(QStringLiteral("could not be backed up")));
    QVERIFY(dialogs.errors.front().contains(QStringLiteral("SramBackup")));
    QVERIFY(!LogText(demo).contains(QStringLiteral("Flashing ")));  // nothing was written
    QVERIFY(demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton7"))->isEnabled());
  }

  void anOrdinaryCartridgeShowsItsOneGame() {
    TempDir home;
    veltor::testing::WriteDemoRomSet(home.Path() / "roms");
    DemoDesktop demo(home.Path(), "rom:" + (home.Path() / "roms" / "cave_runner.gb").string());
    ShowReadyToFlash(demo);
    demo.window.PageControl1()->setCurrentIndex(1);
    demo.window.PollLinker();
    QCOMPARE(SramRows(demo), QStringList({"CAVE RUNNER|64 kBit"}));
    QVERIFY(demo.window.Sram()->Memo1()->toPlainText().contains(
        QStringLiteral("Cart \"CAVE RUNNER\" found.")));
  }

  void theDumperShowsTheHeaderAndDumpsStopsAndFailsVerify() {
    TempDir home, out;
    veltor::testing::WriteDemoRomSet(home.Path() / "roms");
    const auto game = home.Path() / "roms" / "cave_runner.gb";  // 128 KiB: 8 banks
    DemoDesktop demo(home.Path(), "rom:" + game.string());
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton19"))->click();
    veltor::app::DumperWindow& form5 = *demo.window.Form5();
    QVERIFY(form5.isVisible());
    QVERIFY(!demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
    QCOMPARE(form5.LabelNamed(3)->text(), QStringLiteral("Nintendo Logo valid"));
    QCOMPARE(form5.LabelNamed(1)->text().trimmed(), QStringLiteral("Title: CAVE RUNNER"));
    QCOMPARE(form5.SpinEdit1()->value(), 8);  // the whole cartridge is proposed
    form5.SpinEdit1()->setValue(4);
    QCOMPARE(form5.LabelNamed(10)->text(), QStringLiteral("(= 0.5 Mbit)"));

    const auto dumped = out.Path() / "dump.gb";
    dialogs.saveFile = QString::fromStdString(dumped.string());
    form5.BitBtn1()->click();
    QCOMPARE(Slurp(dumped), Slurp(game).substr(0, 4 * 16384));
    QVERIFY(LogText(demo).contains(QStringLiteral("Dump OK (virtual cartridge).")));
    // Our line after the dumper's own: how much, how long, how fast.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("Dump OK \\(virtual cartridge\\)\\.\n.*64 KiB in \\S+ s, \\d+ KiB/s"))
            .match(LogText(demo))
            .hasMatch(),
        qPrintable(LogText(demo)));
    QVERIFY(form5.Report()->isVisible());
    QVERIFY(form5.Report()->toPlainText().contains(QStringLiteral("CRC32")));

    // The stop button during a dump: it ends after the bank, and the window goes.
    QMetaObject::invokeMethod(
        &form5, [&] { form5.BitBtn2()->click(); }, Qt::QueuedConnection);
    QTest::qSleep(20);  // the dump's first look at the window's events is not skipped
    form5.BitBtn1()->click();
    QVERIFY2(LogText(demo).contains(
                 QStringLiteral("Dumping-process aborted by user (virtual cartridge).")),
             qPrintable(LogText(demo)));
    QVERIFY(!form5.isVisible());
    QVERIFY(demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
    // Whole banks as read, up to the one being read when the button came, beside the good
    // dump, which a dump cut short does not replace.
    const std::string good = Slurp(dumped);
    QCOMPARE(good, Slurp(game).substr(0, 4 * 16384));
    const auto failed = out.Path() / "dump (failed).gb";
    // (The stop may come before the first bank: then nothing was read and nothing is written.)
    const std::string stopped = std::filesystem::exists(failed) ? Slurp(failed) : std::string();
    QVERIFY(stopped.size() % 16384 == 0 && stopped.size() <= 4 * 16384);
    QCOMPARE(stopped, Slurp(game).substr(0, stopped.size()));

    // A line that flips bits: no bank reads the same twice. The good dump stays byte for byte,
    // and the log says where what was read went.
    form5.show();
    demo.desktop.Stack().Virtual()->faults.readFlipProbability = 0.01;
    form5.BitBtn1()->click();
    QVERIFY(LogText(demo).contains(
        QStringLiteral("Dumping failed, verify error (virtual cartridge).")));
    QCOMPARE(form5.Gauge()->Caption(), QStringLiteral("Verify error"));
    QCOMPARE(Slurp(dumped), good);
    QCOMPARE(Slurp(failed).size(), good.size());
    QVERIFY2(LogText(demo).contains(QStringLiteral("What was read went to \"%1\"; \"%2\" was left "
                                                   "as it was.")
                                        .arg(QString::fromStdString(failed.string()),
                                             QString::fromStdString(dumped.string()))),
             qPrintable(LogText(demo)));
    demo.desktop.Stack().Virtual()->faults.readFlipProbability = 0;
    form5.hide();
  }

  void theDumperOnACartridgeWithoutAValidHeader() {
    TempDir home;
    veltor::testing::WriteDemoRomSet(home.Path() / "roms");
    DemoDesktop demo(home.Path(), "rom:" + (home.Path() / "roms" / "broken_logo.gb").string());
    ShowReadyToFlash(demo);
    demo.window.ShowDumper();
    veltor::app::DumperWindow& form5 = *demo.window.Form5();
    QCOMPARE(form5.LabelNamed(3)->text(), QStringLiteral("Nintendo Logo invalid"));
    QCOMPARE(form5.LabelNamed(11)->text(), QStringLiteral("INI Title: -"));
    QCOMPARE(form5.LabelNamed(5)->text(), QString());
    form5.hide();
  }

  void theColourEditorOnAMonochromeGame() {
    TempDir home;
    DemoDesktop demo(home.Path());
    ShowReadyToFlash(demo);
    auto* catalogue = demo.window.SortGrid1();
    const int tetro = CatalogueRowOf(demo, "tetro_drop.gb");
    catalogue->setCurrentIndex(catalogue->model()->index(tetro, 0));
    for (QAction* a : catalogue->PopupMenu2()->actions()) {
      if (a->objectName() == QLatin1String("Edit3")) a->trigger();
    }
    veltor::app::ColourEditorWindow& form6 = *demo.window.Form6();
    QVERIFY(form6.isVisible());
    QCOMPARE(form6.windowTitle(), QString::fromUtf8("VELTORカラーエディタ"));
    QCOMPARE(form6.Field(15)->text().trimmed(), QStringLiteral("TETRO DROP"));
    QCOMPARE(form6.Field(19)->text(), QStringLiteral("No"));
    QCOMPARE(form6.Field(4)->text(), QStringLiteral("313131"));
    QCOMPARE(form6.Field(5)->text(), QStringLiteral("003100"));
    QCOMPARE(form6.Field(7)->text(), QStringLiteral("000000"));
    // The swatch is the colour as the Game Boy Color shows it: 31 becomes 248.
    QCOMPARE(form6.Shape(4)->palette().color(QPalette::Window), QColor(248, 248, 248));

    // The mixer follows a field, and the field follows the mixer.
    Focus(form6.Field(16), form6.Field(5));
    QCOMPARE(form6.Field(12)->text(), QStringLiteral("00"));
    QCOMPARE(form6.Field(13)->text(), QStringLiteral("31"));
    QCOMPARE(form6.ScrollBar(1)->value(), 0);  // the top is 31
    form6.ScrollBar(0)->setValue(0);
    QCOMPARE(form6.Field(12)->text(), QStringLiteral("31"));
    QCOMPARE(form6.Field(5)->text(), QStringLiteral("313100"));
    QCOMPARE(form6.Shape(12)->palette().color(QPalette::Window), QColor(248, 248, 0));
    // Typed components are kept to 31; letters never get in.
    Focus(form6.Field(5), form6.Field(14));
    form6.Field(14)->selectAll();
    QTest::keyClicks(form6.Field(14), QStringLiteral("4x5"));
    QCOMPARE(form6.Field(14)->text(), QStringLiteral("31"));
    QCOMPARE(form6.Field(5)->text(), QStringLiteral("313131"));
    // A short colour is padded when the field is left.
    Focus(form6.Field(14), form6.Field(6));
    form6.Field(6)->selectAll();
    QTest::keyClicks(form6.Field(6), QStringLiteral("3"));
    Focus(form6.Field(6), form6.Field(16));
    QCOMPARE(form6.Field(6)->text(), QStringLiteral("300000"));

    // Written: USER.INI holds the entry and the catalogue shows the alias.
    form6.Field(16)->setText(QStringLiteral("Tetro Deluxe"));
    form6.BitBtn1()->click();
    const std::string ini = Slurp(home.Path() / "USER.INI");
    QVERIFY(ini.find("Tetro Deluxe") != std::string::npos);
    QVERIFY(ini.find("BGPalette: #313131 #313131 #300000 #000000") != std::string::npos);
    QCOMPARE(std::string(demo.session()
                             .state.catalogue.Entry(CatalogueRowOf(demo, "tetro_drop.gb"))
                             .Cell(Column::kTitle)),
             std::string("Tetro Deluxe"));
    QVERIFY(form6.isVisible());  // the editor stays open
    form6.BitBtn2()->click();
    QVERIFY(!form6.isVisible());
  }

  void theColourEditorOnAColourGameEditsTheAliasOnly() {
    TempDir home;
    DemoDesktop demo(home.Path());
    ShowReadyToFlash(demo);
    auto* catalogue = demo.window.SortGrid1();
    catalogue->setCurrentIndex(
        catalogue->model()->index(CatalogueRowOf(demo, "neon_racer.gbc"), 0));
    demo.window.OpenColourEditor();
    veltor::app::ColourEditorWindow& form6 = *demo.window.Form6();
    QCOMPARE(form6.Field(19)->text(), QStringLiteral("Yes"));
    for (int n : {1, 4, 11}) {
      QCOMPARE(form6.Field(n)->text(), QStringLiteral("N/A"));
      QVERIFY(!form6.Field(n)->isEnabled());
    }
    QVERIFY(!form6.ScrollBar(0)->isEnabled());
    form6.BitBtn1()->click();
    const std::string ini = Slurp(home.Path() / "USER.INI");
    QVERIFY(ini.find("CRC: 0x") != std::string::npos);
    QVERIFY(ini.find("Palette") == std::string::npos);
  }

  void theOptionsSramBackupSwitchIsAppliedOnOk() {
    TempDir home;
    DemoDesktop demo(home.Path());
    ShowReadyToFlash(demo);
    demo.window.OpenOptions();
    auto* box = demo.window.Form4()->findChild<QCheckBox*>(QStringLiteral("CheckBoxSramBackup"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QString::fromUtf8("書込む前にSRAMをバックアップ"));
    QVERIFY(box->isChecked());
    box->setChecked(false);
    QVERIFY(demo.session().settings.sramBackup);  // not before OK
    demo.window.Form4()->Ok();
    QVERIFY(!demo.session().settings.sramBackup);
  }

 private:
  std::unique_ptr<TempDir> xdg_;
};

QTEST_MAIN(CartridgeWindowsTest)
#include "cartridge_windows_test.moc"
