// The DAT files in the options dialog, the catalogue's check against them and the dumper's
// report line, and the SRAM page's save for emulators.
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/catalogue/catalogue_grid.h"
#include "app/options/options_dialog.h"
#include "app/sram/sram_page.h"
#include "base/atomic_file.h"
#include "base/crc32.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "scripted_dialogs.h"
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
using veltor::testing::TempDir;

// Gives the CRC-32 as eight lowercase hex digits, padded with zeros on the left, so 0xABC becomes
// "00000abc". The view covers the whole string, zero bytes included, so ROM data is not cut short.
QString CrcOf(const std::string& bytes) {
  return QStringLiteral("%1").arg(veltor::base::Crc32(std::string_view(bytes)), 8, 16,
                                  QLatin1Char('0'));
}

}  // namespace

// Both tests work on the demo desktop from fixture_ and drive the real widgets, found by object
// name. ScriptedDialogs supplies the file names and collects the errors.
class FormatsDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init() before each test slot and cleanup() after it, by these exact names; the
  // other private slots run as tests.
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void datFilesAreSetInTheOptionsAndTheCatalogueChecksAgainstThem() {
    ScriptedDialogs dialogs;
    fixture_.Fresh();
    TempDir dats;
    DemoDesktop& demo = fixture_.Shown();
    // The size and CRC in the DAT are taken from the ROM in the fixture's home, so the entry still
    // matches if that ROM changes.
    const std::string tetro = Slurp(fixture_.Home() / "roms" / "tetro_drop.gb");
    const auto gb = dats.Path() / "gb.dat";
    veltor::base::WriteFileAtomically(
        gb,
        "<datafile><header><name>Handheld</name></header><game name=\"Tetro Drop (World)\">"
        "<rom name=\"t.gb\" size=\"" +
            std::to_string(tetro.size()) + "\" crc=\"" + CrcOf(tetro).toStdString() +
            "\"/></game></datafile>");
    // The element is never closed. This file only serves as the entry that is removed before OK.
    veltor::base::WriteFileAtomically(dats.Path() / "broken.dat", "<datafile>");

    // Two added with the file dialog, one removed again; OK takes them over.
    auto& form1 = demo.window;
    form1.OpenOptions();
    QWidget* form4 = form1.Options();
    auto* list = Child<QListWidget>(form4, "ListBoxDatFiles");
    dialogs.openFile = QString::fromStdString((dats.Path() / "broken.dat").string());
    QTest::mouseClick(Child<QPushButton>(form4, "ButtonAddDat"), Qt::LeftButton);
    dialogs.openFile = QString::fromStdString(gb.string());
    QTest::mouseClick(Child<QPushButton>(form4, "ButtonAddDat"), Qt::LeftButton);
    // openFile still holds gb.dat, so this click offers the same path again and the list must stay
    // at two.
    QTest::mouseClick(Child<QPushButton>(form4, "ButtonAddDat"), Qt::LeftButton);  // no twice
    QCOMPARE(list->count(), 2);
    // Row 0 is broken.dat, the first one added; the settings checked after OK must hold gb.dat
    // alone.
    list->setCurrentRow(0);
    list->item(0)->setSelected(true);
    QTest::mouseClick(Child<QPushButton>(form4, "ButtonRemoveDat"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(form4, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(demo.session().settings.datFiles, std::vector<std::string>{gb.string()});
    form1.OpenOptions();
    // list is still the pointer from the first opening, so this relies on the dialog and its
    // widgets living on while hidden.
    QCOMPARE(list->count(), 1);  // shown again as set
    QTest::mouseClick(Child<QPushButton>(form4, "BitBtn1"), Qt::LeftButton);

    // The pop-up item logs a line per selected row and DAT.
    auto* catalogue = demo.window.CatalogueView();
    // One line is logged per selected row, so an earlier selection has to go first.
    catalogue->clearSelection();
    catalogue->selectRow(CatalogueRowOf(demo, "tetro_drop.gb"));
    MenuItem(catalogue->PopupMenu(), "CheckagainstDATs1")->trigger();
    QVERIFY2(LogText(demo).contains(
                 QStringLiteral("tetro_drop.gb: DAT: \"Tetro Drop (World)\" in Handheld")),
             qPrintable(LogText(demo)));
    catalogue->clearSelection();
    catalogue->selectRow(CatalogueRowOf(demo, "cave_runner.gb"));
    MenuItem(catalogue->PopupMenu(), "CheckagainstDATs1")->trigger();
    QVERIFY(LogText(demo).contains(QStringLiteral("cave_runner.gb: DAT: not in Handheld")));
    QVERIFY(!MenuItem(catalogue->PopupMenu(), "CheckagainstDATs1")->text().isEmpty());
    demo.window.close();
  }

  void aSaveForEmulatorsIsExactlyTheGamesRam() {
    TempDir saves;
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    // A game with a 16 kbit save: our own form fills it up to 8192 bytes.
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "tiny_chess.gb"), true);
    demo.window.MultiRom().FlashMultiRom();
    QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
    // The SRAM tab and a poll come before the rows are read; rows.at(0) throws if the list is
    // empty.
    demo.window.UpperTabs()->setCurrentIndex(1);
    demo.window.PollLinker();
    const veltor::sram::SramRow row = demo.window.SramManagerOrNull()->rows.at(0);
    QCOMPARE(row.sizeText, std::string("16 kBit"));
    auto* cart = dynamic_cast<veltor::linker::virt::FlashCartridge*>(
        demo.desktop.Stack().Virtual()->Cartridge());
    QVERIFY(cart != nullptr);
    // Banks are 8192 bytes and slots 256, so bank 1, slot 8 starts at 8192 + 2048 = 10240.
    const std::size_t at = row.startBank * 8192u + row.slot * 256u;
    // 16 kbit are 2048 bytes. The pattern wraps at a byte, 85 giving 255 and 86 giving 2, and
    // repeats only after 256 bytes, so a save shifted by a slot's fraction shows.
    for (std::size_t i = 0; i < 2048; ++i) cart->Sram()[at + i] = static_cast<std::uint8_t>(i * 3);
    const std::string ram(cart->Sram().begin() + static_cast<std::ptrdiff_t>(at),
                          cart->Sram().begin() + static_cast<std::ptrdiff_t>(at + 2048));
    auto* forEmulator = demo.window.SramTab()->ForEmulator();
    QVERIFY(!forEmulator->toolTip().isEmpty());
    // The grid counts from one here: its row 1 is rows.at(0).
    demo.window.SramTab()->SelectRow(1);
    dialogs.saveFile = QString::fromStdString((saves.Path() / "ours.sav").string());
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton11"))->click();
    // Without the emulator switch, 6144 zero bytes follow the game's 2048.
    QCOMPARE(Slurp(saves.Path() / "ours.sav"), ram + std::string(8192 - 2048, '\0'));
    forEmulator->setChecked(true);
    dialogs.saveFile = QString::fromStdString((saves.Path() / "emu.sav").string());
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton11"))->click();
    // The same button now writes the 2048 bytes with no padding.
    QCOMPARE(Slurp(saves.Path() / "emu.sav"), ram);
    demo.window.close();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(FormatsDesktopTest)
#include "formats_desktop_test.moc"
