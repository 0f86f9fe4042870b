// The SRAM page on a flashed MultiROM and on an ordinary cartridge (save and load a game's
// save, a refused row), the backups and their restore, the options' SramBackup switch.
#include "cartridge_test_support.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::Cart;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::FlashGamesWithSaves;
using veltor::testing::LogText;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::Slurp;
using veltor::testing::SramRows;
using veltor::testing::TempDir;

}  // namespace

class SramPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theSramPageListsTheMultiRomsSavesAndMovesThem() {
    TempDir saves;
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    FlashGamesWithSaves(demo, dialogs);
    const QStringList rows = SramRows(demo);
    QCOMPARE(rows.size(), 3);  // the game without a save is not listed
    QCOMPARE(rows[0], QStringLiteral("CAVE RUNNER|64 kBit"));
    QCOMPARE(rows[1], QStringLiteral("TINY CHESS|16 kBit"));
    // The menu entry's 18 characters: the colour game's title ends in its CGB flag byte.
    QVERIFY(rows[2].startsWith(QStringLiteral("MOON FARM")));
    QVERIFY(rows[2].endsWith(QStringLiteral("|256 kBit")));
    QVERIFY(demo.window.SramTab()->Memo()->toPlainText().contains(
        QStringLiteral("VELTOR - cart found.")));
    const auto* header = demo.window.SramTab()->Grid()->model();
    QCOMPARE(header->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ROM Title"));
    QCOMPARE(header->headerData(1, Qt::Horizontal).toString(), QStringLiteral("SRAM"));

    // Save the first game's save (a whole bank) as the cartridge holds it.
    const veltor::sram::SramRow first = demo.window.SramManagerOrNull()->rows[0];
    std::vector<std::uint8_t>& sram = Cart(demo).Sram();
    for (std::size_t i = 0; i < 8192; ++i)
      sram[first.startBank * 8192u + i] = static_cast<std::uint8_t>(i * 7);
    const auto file = saves.Path() / "cave.sav";
    dialogs.saveFile = QString::fromStdString(file.string());
    demo.window.SramTab()->SelectRow(1);
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton11"))->click();
    QCOMPARE(dialogs.filters.back(),
             QStringLiteral(
                 "Gameboy SRAM-files (*.SAV)|*.sav|Musicbox Songs (*.1x; *.2x; *.4x)|*.1x;*.2x;"
                 "*.4x|All files (*.*)|*.*"));
    // The dialog proposes the game's alias in the SRAM folder as the file's name.
    QVERIFY2(dialogs.pickerStarts.back().endsWith(QStringLiteral("/CAVE RUNNER.sav")),
             qPrintable(dialogs.pickerStarts.back()));
    const std::string saved = Slurp(file);
    QCOMPARE(saved.size(), std::size_t{8192});
    QVERIFY(std::equal(saved.begin(), saved.end(), sram.begin() + first.startBank * 8192,
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    QVERIFY(demo.window.SramTab()->Memo()->toPlainText().contains(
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
    QVERIFY2(dialogs.pickerStarts.back() ==
                 QString::fromStdString((saves.Path() / "CAVE RUNNER.sav").string()),
             qPrintable(dialogs.pickerStarts.back()));
    QCOMPARE(Slurp(file), saved);
    QCOMPARE(Slurp(saves.Path() / "cave (failed).sav").size(), std::size_t{8192});
    QVERIFY2(demo.window.SramTab()->Memo()->toPlainText().contains(
                 QStringLiteral("went to \"%1\"; \"%2\" was left as it was.")
                     .arg(QString::fromStdString((saves.Path() / "cave (failed).sav").string()),
                          QString::fromStdString(file.string()))),
             qPrintable(demo.window.SramTab()->Memo()->toPlainText()));

    // Loaded back over a changed save: the cartridge holds the file again, and its SRAM was
    // kept first.
    std::fill_n(sram.begin() + first.startBank * 8192, 8192, 0);
    dialogs.openFile = dialogs.saveFile;
    const int backupsBefore = LogText(demo).count(QStringLiteral("SRAM backed up to "));
    QMenu* menu = demo.window.SramTab()->Menu();
    const auto load = [menu] {
      for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("Loadmarked1")) a->trigger();
      }
    };
    // Not without a yes to the question naming the game, the file and both sizes.
    dialogs.answerYes = false;
    const auto questionsBefore = dialogs.questions.size();
    load();
    QCOMPARE(dialogs.questions.size(), questionsBefore + 1);
    QCOMPARE(dialogs.questions.back(),
             QStringLiteral("%1: Load \"%2\" (8192 bytes) into the save of \"CAVE RUNNER\" "
                            "(8192 bytes) on the cartridge? Its present save is overwritten.")
                 .arg(dialogs.pickerCaptions.back(), dialogs.openFile));
    QVERIFY(std::all_of(sram.begin() + first.startBank * 8192,
                        sram.begin() + (first.startBank + 1) * 8192,
                        [](std::uint8_t b) { return b == 0; }));
    QCOMPARE(LogText(demo).count(QStringLiteral("SRAM backed up to ")), backupsBefore);
    // A file of another size is named as such in the question.
    const auto shortFile = saves.Path() / "short.sav";
    {
      std::ofstream out(shortFile, std::ios::binary);
      out << std::string(2048, '\x11');
    }
    dialogs.openFile = QString::fromStdString(shortFile.string());
    load();
    QVERIFY2(dialogs.questions.back().contains(
                 QStringLiteral("(2048 bytes) into the save of \"CAVE RUNNER\" (8192 bytes)")),
             qPrintable(dialogs.questions.back()));
    QVERIFY2(dialogs.questions.back().endsWith(
                 QStringLiteral("The sizes differ: the file is 2048 bytes, the save 8192.")),
             qPrintable(dialogs.questions.back()));
    dialogs.openFile = dialogs.saveFile;
    dialogs.answerYes = true;
    load();
    QVERIFY(std::equal(saved.begin(), saved.end(), sram.begin() + first.startBank * 8192,
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    QCOMPARE(LogText(demo).count(QStringLiteral("SRAM backed up to ")), backupsBefore + 1);

    // A row whose bank lies beyond the cartridge's SRAM is refused before any dialog.
    demo.window.SramManagerOrNull()->rows[0].startBank = 16;
    const auto asked = dialogs.pickerCaptions.size();
    demo.window.Sram().SaveSram(1);
    QCOMPARE(dialogs.pickerCaptions.size(), asked);
    QVERIFY(demo.window.SramTab()->Memo()->toPlainText().contains(
        QStringLiteral("SRAM read error: Invalid Bank (16).")));
    QVERIFY(demo.session().state.flags.pollAllowed);
  }

  void theBackupsAreListedNewestFirstAndRestored() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    FlashGamesWithSaves(demo, dialogs);  // the flash kept the SRAM as it was before
    std::vector<std::uint8_t>& sram = Cart(demo).Sram();
    const std::vector<std::uint8_t> before = sram;
    std::fill(sram.begin(), sram.end(), 0x5A);

    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButtonBackups"))->click();
    veltor::app::BackupsDialog& backups = *demo.window.Backups();
    QVERIFY(backups.isVisible());
    QCOMPARE(backups.Model().rowCount(), 1);
    // The headings speak the program's language.
    const QStringList headings = {QString::fromUtf8("日付"), QString::fromUtf8("カートリッジ"),
                                  QString::fromUtf8("ゲーム")};
    for (int c = 0; c < 3; ++c)
      QCOMPARE(backups.Model().headerData(c, Qt::Horizontal).toString(), headings[c]);
    // A backup of a still blank cartridge is asked about as one, not as "".
    dialogs.answerYes = false;
    veltor::sram::SramBackup blank;
    blank.stamp = "20261222-084512";
    QVERIFY(!demo.window.Sram().RestoreBackup(blank));
    QVERIFY2(!dialogs.questions.back().contains(QStringLiteral("\"\"")),
             qPrintable(dialogs.questions.back()));
    QVERIFY2(
        dialogs.questions.back().contains(QStringLiteral("a blank cartridge (20261222-084512)")),
        qPrintable(dialogs.questions.back()));
    backups.RestoreButton()->click();
    QCOMPARE(sram, std::vector<std::uint8_t>(sram.size(), 0x5A));  // not without a yes
    QVERIFY(dialogs.questions.back().contains(QStringLiteral("Write the SRAM backup of")));
    dialogs.answerYes = true;
    backups.RestoreButton()->click();
    QCOMPARE(sram, before);
    QVERIFY(LogText(demo).contains(QStringLiteral("SRAM restored from ")));
    // What was on the cartridge before the restore is a backup of its own, listed first.
    QCOMPARE(backups.Model().rowCount(), 2);
    // No text is cut: every line of every cell fits its column's width and its row's height,
    // one game to a line.
    const QTableView* grid = backups.findChild<QTableView*>(QStringLiteral("BackupsGrid"));
    QVERIFY(grid != nullptr);
    const QFontMetrics metrics(grid->font());
    int longest = 0;
    for (int r = 0; r < backups.Model().rowCount(); ++r) {
      for (int c = 0; c < 3; ++c) {
        const QStringList lines =
            backups.Model().index(r, c).data().toString().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
          QVERIFY2(metrics.horizontalAdvance(line) < grid->columnWidth(c), qPrintable(line));
        }
        if (c == 2) longest = std::max(longest, static_cast<int>(lines.size()));
        QVERIFY2(lines.size() * metrics.lineSpacing() <= grid->rowHeight(r),
                 qPrintable(lines.join(QLatin1Char('|'))));
      }
    }
    QVERIFY(longest >= 2);  // the cartridge's games with saves, one to a line
  }

  void aFlashWhoseBackupCannotBeMadeIsRefused() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "cave_runner.gb"), true);
    Cart(demo).sramFaults.unstableBank = 3;  // reads back differently every time
    demo.window.MultiRom().FlashMultiRom();
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY(dialogs.errors.front().contains(QStringLiteral("could not be backed up")));
    QVERIFY(dialogs.errors.front().contains(QStringLiteral("SramBackup")));
    QVERIFY(!LogText(demo).contains(QStringLiteral("Flashing ")));  // nothing was written
    QVERIFY(demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton7"))->isEnabled());
  }

  void anOrdinaryCartridgeShowsItsOneGame() {
    veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
    DemoDesktop& demo =
        fixture_.Make("rom:" + (fixture_.Home() / "roms" / "cave_runner.gb").string());
    ShowReadyToFlash(demo);
    demo.window.UpperTabs()->setCurrentIndex(1);
    demo.window.PollLinker();
    QCOMPARE(SramRows(demo), QStringList({"CAVE RUNNER|64 kBit"}));
    QVERIFY(demo.window.SramTab()->Memo()->toPlainText().contains(
        QStringLiteral("Cart \"CAVE RUNNER\" found.")));
  }

  void theOptionsSramBackupSwitchIsAppliedOnOk() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    demo.window.OpenOptions();
    auto* box = demo.window.Options()->findChild<QCheckBox*>(QStringLiteral("CheckBoxSramBackup"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QString::fromUtf8("書込む前にSRAMをバックアップ"));
    QVERIFY(box->isChecked());
    box->setChecked(false);
    QVERIFY(demo.session().settings.sramBackup);  // not before OK
    demo.window.Options()->Ok();
    QVERIFY(!demo.session().settings.sramBackup);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(SramPageTest)
#include "sram_page_test.moc"
