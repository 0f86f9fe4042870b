// The MultiROM page as a user drives it: catalogue rows dragged onto the list (one, several, at a
// row, onto the compact bar), rows reordered and removed, Share toggled in either grid with its
// warning, the capacity display against 4 and 16 Mbit cartridges, list files, the image saved,
// the list flashed onto the virtual cartridge with its progress, refusals and Ctrl+C.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalogue_grid.h"
#include "app/common/drag_data.h"
#include "app/common/grad_gauge.h"
#include "app/common/led_label.h"
#include "app/main_window/cart_panel.h"
#include "app/main_window/log_page.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_page.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/patches/patch_page.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "font.h"
#include "linker/virtual/cartridges.h"
#include "multirom/kept_list.h"
#include "multirom/list_files.h"
#include "platform/posix_file_access.h"
#include "scripted_dialogs.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::Drop;
using veltor::testing::DropFiles;
using veltor::testing::LogText;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::Slurp;
using veltor::testing::TempDir;

// The catalogue row of a demo file.
// The list's files by name, in menu order.
QStringList ListFiles(DemoDesktop& demo) {
  QStringList names;
  for (const auto& e : demo.session().list.Entries()) {
    names << QString::fromStdString(
        std::filesystem::path(e.Cell(Column::kFile)).filename().string());
  }
  return names;
}

// A drag that enters, moves and drops on `target` at `at`; answers whether the drop was taken.
// A point on list entry `entry` (or below the rows for -1).
QPoint OnEntry(veltor::app::MultiRomGrid* grid, int entry) {
  if (entry < 0) return {10, grid->viewport()->height() - 3};
  return {10, grid->rowViewportPosition(entry) + 5};
}

bool DropRows(DemoDesktop& demo, const std::vector<int>& rows, int onEntry) {
  veltor::app::MultiRomGrid* grid = demo.window.ListGrid();
  QMimeData* mime = veltor::app::MakeDragData(veltor::app::DragKind::kCatalogueRows, rows);
  const bool taken = Drop(grid->viewport(), mime, OnEntry(grid, onEntry));
  delete mime;
  return taken;
}

// The characters of one 8-pixel text row of a Game Boy screen, in the menu's font.
std::string ScreenRow(const QImage& screen, int row, int from, int count) {
  const QRgb paper = screen.pixel(0, 0);
  std::string text;
  for (int col = from; col < from + count; ++col) {
    unsigned char cell[8] = {};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (screen.pixel(col * 8 + x, row * 8 + y) != paper) {
          cell[y] = static_cast<unsigned char>(cell[y] | (0x80 >> x));
        }
      }
    }
    char found = '?';
    for (int g = 0; kGlyphChars[g] != 0; ++g) {
      if (std::equal(cell, cell + 8, kFont[g])) found = kGlyphChars[g];
    }
    text += found;
  }
  return text;
}

// A double-click on a cell of a grid, by logical column.
void DoubleClickCell(QTableView* grid, int row, Column column) {
  const QModelIndex at = grid->model()->index(row, static_cast<int>(column));
  const QPoint p = grid->visualRect(at).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

}  // namespace

class MultiRomPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void catalogueRowsDroppedOntoTheListGoWhereThePartSays() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QAbstractItemModelTester tester(demo.window.ListGrid()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int pixel = CatalogueRowOf(demo, "pixel_garden.gb"),
              tetro = CatalogueRowOf(demo, "tetro_drop.gb"),
              cave = CatalogueRowOf(demo, "cave_runner.gb"),
              star = CatalogueRowOf(demo, "star_courier.gb"),
              golf = CatalogueRowOf(demo, "rumble_golf.gb");

    // Onto an empty list, then onto its last row: appended.
    QVERIFY(DropRows(demo, {pixel}, -1));
    QVERIFY(DropRows(demo, {tetro}, 0));
    QCOMPARE(ListFiles(demo), QStringList({"pixel_garden.gb", "tetro_drop.gb"}));
    // Onto the first of two rows: inserted below it, and the new row is the current one.
    QVERIFY(DropRows(demo, {cave}, 0));
    QCOMPARE(ListFiles(demo), QStringList({"pixel_garden.gb", "cave_runner.gb", "tetro_drop.gb"}));
    QCOMPARE(demo.session().list.Current(), 1);
    QCOMPARE(demo.window.ListGrid()->currentIndex().row(), 1);
    // Several rows at once go to the end, top to bottom, wherever they land; a listed game is
    // not added twice.
    QVERIFY(DropRows(demo, {pixel, golf, star}, 0));
    QCOMPARE(ListFiles(demo), QStringList({"pixel_garden.gb", "cave_runner.gb", "tetro_drop.gb",
                                           "rumble_golf.gb", "star_courier.gb"}));
    // Both counters and the catalogue's marks follow.
    QCOMPARE(demo.window.ListPage()->Counter()->Value(), 5);
    QCOMPARE(demo.window.CompactListBar()->Counter()->Value(), 5);
    QCOMPARE(
        demo.session().state.catalogue.Entry(star).Data(veltor::catalogue::RowData::kInMultiRom),
        "1");

    // A row of this list dragged onto another moves there.
    QMimeData* move = veltor::app::MakeDragData(veltor::app::DragKind::kListRow, {4});
    QVERIFY(Drop(demo.window.ListGrid()->viewport(), move, OnEntry(demo.window.ListGrid(), 0)));
    delete move;
    QCOMPARE(ListFiles(demo).front(), QStringLiteral("star_courier.gb"));

    // The compact bar takes catalogue rows on its texts, and files anywhere.
    auto* bar = demo.window.CompactListBar();
    demo.window.SetUpperTabsHeight(demo.window.Splitter()->height() - 40);
    demo.window.ApplySplitterRule();
    QVERIFY(bar->isVisible());
    QMimeData* rows = veltor::app::MakeDragData(veltor::app::DragKind::kCatalogueRows,
                                                {CatalogueRowOf(demo, "tiny_chess.gb")});
    QVERIFY(!Drop(bar, rows, {2, 2}));  // the frame around the panel takes files only
    QVERIFY(Drop(bar->RomUsageLabel(), rows, {2, 2}));
    delete rows;
    QCOMPARE(demo.session().list.Count(), 6);
    QMimeData* files = veltor::app::MakeFileDropData({fixture_.Home() / "roms" / "snap_cam.gb"});
    QVERIFY(Drop(bar, files, {2, 2}));
    QCOMPARE(ListFiles(demo).back(), QStringLiteral("snap_cam.gb"));

    // While the main controls are locked no drop is taken.
    demo.window.LockMainControls();
    QVERIFY(!Drop(bar, files, {2, 2}));
    QVERIFY(!DropRows(demo, {CatalogueRowOf(demo, "moon_farm.gbc")}, -1));
    demo.window.UnlockMainControls();
    delete files;
  }

  void filesAndFoldersFromTheFileManagerAreAddedWithTheirDatabaseTitles() {
    TempDir more;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    // A folder gives the files directly in it; what is no Game Boy image is passed over.
    veltor::testing::WriteDemoRomSet(more.Path());
    std::filesystem::create_directories(more.Path() / "sub");
    veltor::testing::WriteRom(more.Path() / "sub" / "deeper.gb", {});
    QMimeData* mime =
        veltor::app::MakeFileDropData({more.Path(), fixture_.Home() / "roms" / "tiny_chess.gb"});
    QVERIFY(Drop(demo.window.ListPage(), mime, {5, 5}));
    delete mime;
    // Twelve good images, each once: the folder's copies have the same keys as the catalogue's.
    QCOMPARE(demo.session().list.Count(), 12);
    QVERIFY(!ListFiles(demo).contains(QStringLiteral("broken_logo.gb")));
    QVERIFY(!ListFiles(demo).contains(QStringLiteral("deeper.gb")));
    QCOMPARE(demo.session().list.Current(), 11);
    QCOMPARE(demo.window.ListGrid()->model()->rowCount(), 12);
  }

  void removingByKeyDoubleClickAndButtonAndClearing() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    for (const char* f : {"pixel_garden.gb", "tetro_drop.gb", "cave_runner.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
    }
    auto* grid = demo.window.ListGrid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(ListFiles(demo), QStringList({"tetro_drop.gb", "cave_runner.gb"}));
    QCOMPARE(demo.session()
                 .state.catalogue.Entry(CatalogueRowOf(demo, "pixel_garden.gb"))
                 .Data(veltor::catalogue::RowData::kInMultiRom),
             "");
    // A double-click outside the Share cell removes that row.
    DoubleClickCell(grid, 1, Column::kTitle);
    QCOMPARE(ListFiles(demo), QStringList({"tetro_drop.gb"}));
    Child<QToolButton>(&demo.window, "SpeedButton18")->click();
    QVERIFY(demo.session().list.Empty());
    QCOMPARE(demo.window.ListPage()->Counter()->Value(), 0);

    // The list's menu clears it all, switched-on patches included.
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "pixel_garden.gb"), true);
    const std::string id =
        demo.session().patches.NewPatch(demo.session().list.Entry(0).RomKey(), "Game Genie");
    QVERIFY(!demo.session().patches.SwitchOn(demo.session().list.Entry(0).RomKey(), id,
                                             "Game Genie", "00A-17B-C49"));
    QCOMPARE(demo.session().patches.activeSet.size(), std::size_t{1});
    MenuItem(grid->PopupMenu(), "ClearList1")->trigger();
    QVERIFY(demo.session().list.Empty());
    QVERIFY(demo.session().patches.activeSet.empty());
  }

  void catalogueDoubleClicksAddOnceAndSelectWhatIsListed() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    auto* catalogue = demo.window.CatalogueView();
    const int tetro = CatalogueRowOf(demo, "tetro_drop.gb"),
              cave = CatalogueRowOf(demo, "cave_runner.gb");
    DoubleClickCell(catalogue, tetro, Column::kTitle);
    DoubleClickCell(catalogue, cave, Column::kFile);
    QCOMPARE(ListFiles(demo), QStringList({"tetro_drop.gb", "cave_runner.gb"}));
    DoubleClickCell(catalogue, tetro, Column::kTitle);  // listed: its row is shown instead
    QCOMPARE(demo.session().list.Count(), 2);
    QCOMPARE(demo.session().list.Current(), 0);
    // The Share cell of a game without SRAM adds it too.
    DoubleClickCell(catalogue, CatalogueRowOf(demo, "pixel_garden.gb"), Column::kShare);
    QCOMPARE(demo.session().list.Count(), 3);
    // The menu's two add items.
    catalogue->selectRow(CatalogueRowOf(demo, "star_courier.gb"));
    MenuItem(catalogue->PopupMenu(), "AddfiletoMultiROMwithoutstripping1")->trigger();
    QCOMPARE(demo.session().list.Entries().back().sizeBytes, "262144");  // the whole file
  }

  void shareToggledInEitherGridWarnsUntilToldNotTo() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    const int cave = CatalogueRowOf(demo, "cave_runner.gb");  // 64 kbit of SRAM
    demo.window.MultiRom().AddCatalogueRow(cave, true);
    auto* warning = demo.window.ShareWarningBox();
    QCOMPARE(warning->windowTitle(), QString::fromUtf8("VELTOR -警告"));

    DoubleClickCell(demo.window.CatalogueView(), cave, Column::kShare);
    QCOMPARE(demo.session().state.catalogue.Entry(cave).Cell(Column::kShare), "Yes");
    QCOMPARE(demo.session().list.Entry(0).Cell(Column::kShare), "Yes");
    QVERIFY(warning->isVisible());
    QVERIFY(warning->AgainBox()->isChecked());
    QVERIFY(!Child<QToolButton>(&demo.window, "SpeedButton7")->isEnabled());  // locked
    // Told not to warn again, then OK.
    warning->AgainBox()->setChecked(false);
    warning->OkButton()->click();
    QVERIFY(!warning->isVisible());
    QVERIFY(Child<QToolButton>(&demo.window, "SpeedButton7")->isEnabled());
    QVERIFY(!demo.session().settings.record.shareWarning);

    // From the list grid: "Yes" back to "No" and again "Yes", now without a warning.
    DoubleClickCell(demo.window.ListGrid(), 0, Column::kShare);
    QCOMPARE(demo.session().state.catalogue.Entry(cave).Cell(Column::kShare), "No");
    DoubleClickCell(demo.window.ListGrid(), 0, Column::kShare);
    QCOMPARE(demo.session().list.Entry(0).Cell(Column::kShare), "Yes");
    QVERIFY(!warning->isVisible());
    QCOMPARE(demo.session().list.Count(), 1);  // the Share cell never removes the row
  }

  void theCapacityDisplay_data() {
    QTest::addColumn<QString>("cart");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("romLine");
    QTest::addColumn<QString>("ramLine");
    QTest::addColumn<bool>("romRed");
    QTest::addColumn<bool>("ramRed");
    QTest::addColumn<int>("gauge");
    QTest::addColumn<QColor>("gaugeEnd");
    const QColor green(0x00, 0x80, 0x00), orange(0xFF, 0x80, 0x40), maroon(0x80, 0x00, 0x00);
    // Whole files (no stripping) so the sizes are the files' own.
    QTest::newRow("no cartridge") << "none" << QStringList{} << "ROM: 0.25 Mbit used."
                                  << "RAM: 0 kbit SRAM used." << false << false << 0 << green;
    QTest::newRow("4 Mbit, fits") << "flash4" << QStringList{"pixel_garden.gb"}
                                  << "ROM: 0.5 Mbit used. 3.5 MBit free."
                                  << "RAM: 0 kbit SRAM used." << false << false << 12 << green;
    QTest::newRow("4 Mbit, exactly full")
        << "flash4"
        << QStringList{"pixel_garden.gb", "tetro_drop.gb", "cave_runner.gb", "star_courier.gb"}
        << "ROM: 4 Mbit used. 0 MBit free."
        << "RAM: 128 kbit SRAM used." << false << false << 100 << orange;
    QTest::newRow("4 Mbit, too big, too much SRAM")
        << "flash4" << QStringList{"moon_farm.gbc", "deep_reef.gb"}
        << "ROM: 12.25 Mbit used. 8.25 MBit too much."
        << "RAM: 512 kbit SRAM used. 256 kbit too much" << true << true << 100 << maroon;
    QTest::newRow("16 Mbit, fits") << "flash16" << QStringList{"moon_farm.gbc", "deep_reef.gb"}
                                   << "ROM: 12.25 Mbit used. 3.75 MBit free."
                                   << "RAM: 512 kbit SRAM used." << false << false << 76 << green;
  }
  void theCapacityDisplay() {
    QFETCH(QString, cart);
    QFETCH(QStringList, files);
    fixture_.Fresh();
    DemoDesktop& demo =
        fixture_.Make(cart == QLatin1String("none") ? "flash4" : cart.toStdString());
    if (cart == QLatin1String("none")) demo.desktop.Stack().Virtual()->Insert(nullptr);
    ShowReadyToFlash(demo);
    for (const QString& f : files)
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, qPrintable(f)), false);
    auto* page = demo.window.ListPage();
    auto* bar = demo.window.CompactListBar();
    QTEST(page->RomUsageLabel()->text(), "romLine");
    QTEST(page->RamUsageLabel()->text(), "ramLine");
    QTEST(bar->RomUsageLabel()->text(), "romLine");
    QTEST(bar->RamUsageLabel()->text(), "ramLine");
    const QColor red(0xFF, 0x00, 0x00);
    QFETCH(bool, romRed);
    QFETCH(bool, ramRed);
    QCOMPARE(page->RomUsageLabel()->palette().color(QPalette::WindowText) == red, romRed);
    QCOMPARE(page->RamUsageLabel()->palette().color(QPalette::WindowText) == red, ramRed);
    QCOMPARE(bar->RomUsageLabel()->palette().color(QPalette::WindowText) == red, romRed);
    QTEST(bar->Gauge()->Progress(), "gauge");
    QCOMPARE(demo.window.MultiRom().LastCapacity().gauge, bar->Gauge()->Progress());
    QFETCH(QColor, gaugeEnd);
    QCOMPARE(veltor::app::GaugeEndColour(demo.window.MultiRom().LastCapacity().gaugeColour),
             gaugeEnd);
    QCOMPARE(page->Counter()->Value(), static_cast<int>(files.size()));
  }

  void theUsageTextsStayWholeInTheSmallestWindow() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash4");
    for (const char* f : {"moon_farm.gbc", "deep_reef.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), false);
    }
    for (const QSize size : {QSize(640, 430), QSize(1000, 700)}) {
      demo.window.resize(size);
      QApplication::processEvents();
      for (QLabel* l :
           {demo.window.ListPage()->RomUsageLabel(), demo.window.ListPage()->RamUsageLabel()}) {
        QVERIFY(l->isVisible());
        QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()),
                 qPrintable(QStringLiteral("%1 px for %2").arg(l->width()).arg(l->text())));
      }
    }
  }

  void listFilesSavedLoadedAndImported() {
    TempDir lists;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    // An empty list is not saved: no dialog at all.
    Child<QToolButton>(&demo.window, "SpeedButton9")->click();
    QVERIFY(dialogs.pickerCaptions.isEmpty());

    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "cave_runner.gb"), true);
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "tetro_drop.gb"), true);
    const auto saved = lists.Path() / "two.vxl";
    dialogs.saveFile = QString::fromStdString(saved.string());
    Child<QToolButton>(&demo.window, "SpeedButton9")->click();
    QCOMPARE(dialogs.filters.back(),
             QStringLiteral("VELTOR MultiROM (*.VXL)|*.vxl|All files (*.*)|*.*"));
    const std::string text = Slurp(saved);
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 33);
    QCOMPARE(demo.session().settings.romListDir, lists.Path().string());

    MenuItem(demo.window.ListGrid()->PopupMenu(), "ClearList1")->trigger();
    dialogs.openFile = dialogs.saveFile;
    Child<QToolButton>(&demo.window, "SpeedButton4")->click();
    QCOMPARE(dialogs.pickerStarts.back(), QString::fromStdString(lists.Path().string()));
    QCOMPARE(ListFiles(demo), QStringList({"cave_runner.gb", "tetro_drop.gb"}));
    QVERIFY(LogText(demo).contains(QStringLiteral("MultiROM-list \"two.vxl\" loaded.")));
    QCOMPARE(demo.window.ListPage()->Counter()->Value(), 2);

    // The other tool's list names only the files, in its fifth line of five.
    const auto qnf = lists.Path() / "old.QNF";
    std::ofstream(qnf) << "2\r\na\r\nb\r\nc\r\nd\r\n"
                       << (fixture_.Home() / "roms" / "pixel_garden.gb").string()
                       << "\r\na\r\nb\r\nc\r\nd\r\n"
                       << (fixture_.Home() / "roms" / "snap_cam.gb").string() << "\r\n";
    dialogs.openFile = QString::fromStdString(qnf.string());
    MenuItem(demo.window.ListGrid()->PopupMenu(), "DeleteROMfromList1")->trigger();
    QCOMPARE(ListFiles(demo), QStringList({"pixel_garden.gb", "snap_cam.gb"}));
  }

  // Nothing lost at exit: the title names the list's file and marks unsaved changes, a load over
  // unsaved changes and "リスト消去" on more than one game ask first, and the list, its order
  // and its switched-on patches come back at the next start.
  void theListIsADocumentKeptAcrossAClose() {
    TempDir out;
    const auto kept = fixture_.Home() / std::string(veltor::multirom::kKeptListName);
    std::string patchKey;
    {
      DemoDesktop& demo = fixture_.ReadyToFlash();
      ScriptedDialogs dialogs;
      QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR"));
      for (const char* f : {"tetro_drop.gb", "cave_runner.gb"}) {
        demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), false);
      }
      QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR *"));
      const QString mine = QString::fromStdString((out.Path() / "mine.vxl").string());
      dialogs.saveFile = mine;
      demo.window.MultiRom().SaveListWithDialog();
      QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR - mine.vxl"));
      demo.window.MultiRom().MoveListEntry(1, 0);
      QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR - mine.vxl *"));

      // Loading over unsaved changes asks, naming the file; No keeps the list as it is.
      demo.window.MultiRom().OpenListFile(mine);
      QCOMPARE(dialogs.questions.size(), 1);
      QVERIFY2(dialogs.questions[0].contains(QStringLiteral("「mine.vxl」")),
               qPrintable(dialogs.questions[0]));
      QCOMPARE(ListFiles(demo), QStringList({"cave_runner.gb", "tetro_drop.gb"}));
      dialogs.answerYes = true;
      demo.window.MultiRom().OpenListFile(mine);
      QCOMPARE(ListFiles(demo), QStringList({"tetro_drop.gb", "cave_runner.gb"}));
      QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR - mine.vxl"));
      // A saved list loads again without a question.
      demo.window.MultiRom().OpenListFile(mine);
      QCOMPARE(dialogs.questions.size(), 2);

      // "リスト消去" on two games asks; No leaves them.
      dialogs.answerYes = false;
      MenuItem(demo.window.ListGrid()->PopupMenu(), "ClearList1")->trigger();
      QCOMPARE(dialogs.questions.size(), 3);
      QVERIFY2(dialogs.questions[2].startsWith(QString::fromUtf8("リスト消去: ")) &&
                   dialogs.questions[2].contains(QStringLiteral("2")),
               qPrintable(dialogs.questions[2]));
      QCOMPARE(demo.session().list.Count(), 2);
      patchKey = demo.session().list.Entry(1).RomKey();
      demo.session().patches.activeSet = {{patchKey, "4"}};
      demo.window.close();
    }
    QVERIFY(std::filesystem::exists(kept));
    {
      DemoDesktop& demo = fixture_.ReadyToFlash();
      ScriptedDialogs dialogs;
      QCOMPARE(ListFiles(demo), QStringList({"tetro_drop.gb", "cave_runner.gb"}));
      QCOMPARE(demo.session().patches.activeSet,
               (std::vector<veltor::patches::PatchPair>{{patchKey, "4"}}));
      QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR *"));
      demo.window.MultiRom().RemoveListEntry();
      // One game: cleared without a question; the close then leaves no kept list.
      MenuItem(demo.window.ListGrid()->PopupMenu(), "ClearList1")->trigger();
      QVERIFY(dialogs.questions.isEmpty());
      QVERIFY(demo.session().list.Empty());
      demo.window.close();
    }
    QVERIFY(!std::filesystem::exists(kept));
  }

  // A list file dropped on the list page opens that list, asking first over unsaved changes;
  // the files a drop of games leaves out are counted in one log line.
  void droppedListFilesOpenAndSkippedFilesAreCounted() {
    TempDir more;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    veltor::testing::WriteBytes(more.Path() / "notes.txt", {1, 2, 3});
    veltor::testing::WriteBytes(more.Path() / "random.gb", std::vector<std::uint8_t>(0x8000, 7));
    const auto roms = fixture_.Home() / "roms";
    const auto drop = [&](const std::vector<std::filesystem::path>& files) {
      QMimeData* mime = veltor::app::MakeFileDropData(files);
      const bool taken = Drop(demo.window.ListPage(), mime, {5, 5});
      delete mime;
      return taken;
    };
    QVERIFY(drop({roms / "pixel_garden.gb", roms / "tetro_drop.gb"}));
    QVERIFY(!LogText(demo).contains(QStringLiteral("skipped")));
    QVERIFY(drop({roms / "pixel_garden.gb", more.Path() / "notes.txt", roms / "tetro_drop.gb",
                  more.Path() / "random.gb", roms / "cave_runner.gb", roms / "broken_logo.gb"}));
    QVERIFY2(LogText(demo).contains(QStringLiteral(
                 "5 files skipped: 3 are no Game Boy images, 2 are already in the list")),
             qPrintable(LogText(demo)));
    QCOMPARE(ListFiles(demo), QStringList({"pixel_garden.gb", "tetro_drop.gb", "cave_runner.gb"}));

    // A saved list of one game, dropped over the unsaved three: asked, No keeps them.
    veltor::multirom::MultiRomList one;
    veltor::catalogue::RomCatalogue cat;
    veltor::patches::PatchStore store;
    veltor::platform::PosixFileAccess files;
    one.AddFile(roms / "star_courier.gb", true, &cat, files);
    const auto saved = more.Path() / "ONE.VXL";
    QVERIFY(veltor::multirom::SaveListFile(one, store, saved, demo.desktop.Log()));
    QVERIFY(drop({saved, roms / "snap_cam.gb"}));
    QCOMPARE(dialogs.questions.size(), 1);
    QVERIFY2(dialogs.questions[0].contains(QStringLiteral("「ONE.VXL」")),
             qPrintable(dialogs.questions[0]));
    QCOMPARE(demo.session().list.Count(), 3);
    dialogs.answerYes = true;
    QVERIFY(drop({saved}));
    QCOMPARE(ListFiles(demo), QStringList({"star_courier.gb"}));
    QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR - ONE.VXL"));
  }

  // A list file dropped on any page of the window opens that list, asking first over unsaved
  // changes: the catalogue, the SRAM page, the log, the folder list (which takes folders), the
  // window's own frame. A drop without a list file is for the widget under it, as before.
  void aListFileDroppedOnAnyPageOpensIt() {
    TempDir more;
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    for (const char* f : {"pixel_garden.gb", "tetro_drop.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), false);
    }
    veltor::multirom::MultiRomList one;
    veltor::catalogue::RomCatalogue cat;
    veltor::patches::PatchStore store;
    veltor::platform::PosixFileAccess files;
    one.AddFile(fixture_.Home() / "roms" / "star_courier.gb", true, &cat, files);
    const auto saved = more.Path() / "ONE.VXL";
    QVERIFY(veltor::multirom::SaveListFile(one, store, saved, demo.desktop.Log()));
    const auto folders = demo.session().state.folders.Folders();
    QVERIFY(demo.window.acceptDrops());  // where no widget under the mouse takes drops

    struct Page {
      const char* name;
      QTabWidget* tabs;
      int index;
      QWidget* target;
    };
    const Page pages[] = {
        {"catalogue", demo.window.UpperTabs(), 0, demo.window.CatalogueView()->viewport()},
        {"SRAM", demo.window.UpperTabs(), 1, demo.window.SramTab()->Grid()->viewport()},
        {"log", demo.window.UpperTabs(), 2, demo.window.LogView()->viewport()},
        {"folders", demo.window.UpperTabs(), 3, Child<QWidget>(&demo.window, "ListBox1")},
        {"patches", demo.window.LowerTabs(), 1, demo.window.Patches()->PatchList()->viewport()},
        {"window", demo.window.UpperTabs(), 0, &demo.window},
    };
    for (const Page& page : pages) {
      page.tabs->setCurrentIndex(page.index);
      const qsizetype asked = dialogs.questions.size();
      QVERIFY2(DropFiles(page.target, {saved, fixture_.Home() / "roms" / "snap_cam.gb"}),
               page.name);
      QVERIFY2(dialogs.questions.size() == asked + 1, page.name);
      QVERIFY2(dialogs.questions.back().contains(QStringLiteral("「ONE.VXL」")),
               qPrintable(dialogs.questions.back()));
      QVERIFY2(demo.session().list.Count() == 2, page.name);  // No keeps the list
    }
    // A ROM alone is still no drop for the catalogue.
    QVERIFY(!DropFiles(demo.window.CatalogueView()->viewport(),
                       {fixture_.Home() / "roms" / "snap_cam.gb"}));
    dialogs.answerYes = true;
    demo.window.UpperTabs()->setCurrentIndex(3);
    QVERIFY(DropFiles(Child<QWidget>(&demo.window, "ListBox1"), {saved}));
    QCOMPARE(ListFiles(demo), QStringList({"star_courier.gb"}));
    QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR - ONE.VXL"));
    QVERIFY(demo.session().state.folders.Folders() == folders);  // not taken as a folder
  }

  // The capacity lines have one place under the tool bar: neither their text growing to a
  // "too much" line nor the window's width moves them, or the grid under them.
  void theCapacityLinesKeepTheirPlaceUnderTheToolBar() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash4");
    auto* page = demo.window.ListPage();
    QLabel* rom = page->RomUsageLabel();
    QLabel* ram = page->RamUsageLabel();
    QWidget* grid = page->Grid();
    QWidget* flash = Child<QToolButton>(page, "SpeedButton7");
    const auto top = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).y(); };
    const auto where = [&] { return QList<int>{top(rom), top(ram), top(grid)}; };
    QTRY_VERIFY(rom->isVisible());
    const QList<int> first = where();
    QVERIFY2(first[0] >= top(flash) + flash->height(), "under the tool bar");
    QVERIFY(first[1] >= first[0] + rom->height());
    const QString shortText = rom->text();
    for (const char* f : {"moon_farm.gbc", "neon_racer.gbc", "deep_reef.gb", "snap_cam.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), false);
    }
    QVERIFY2(rom->text().contains(QStringLiteral("too much")), qPrintable(rom->text()));
    QVERIFY(rom->text().size() > shortText.size());
    QCoreApplication::processEvents();
    QCOMPARE(where(), first);
    for (const int width : {640, 1600}) {
      demo.window.resize(width, demo.window.height());
      QTRY_COMPARE(demo.window.width(), width);
      QCoreApplication::processEvents();
      QCOMPARE(where(), first);
    }
  }

  void theListIsFlashedOntoTheCartridgeWithItsProgress() {
    TempDir out;
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    for (const char* f : {"tetro_drop.gb", "cave_runner.gb", "rumble_golf.gb", "deep_reef.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
    }
    // The same list saved as an image, to compare the cartridge with.
    dialogs.saveFile = QString::fromStdString((out.Path() / "multi.gbc").string());
    Child<QToolButton>(&demo.window, "SpeedButton12")->click();
    QVERIFY2(LogText(demo).contains(QStringLiteral("MultiROM saved to ")),
             qPrintable(LogText(demo)));
    const std::string image = Slurp(out.Path() / "multi.gbc");
    QVERIFY(image.size() > 0x8000);

    QSignalSpy titles(&demo.window, &QWidget::windowTitleChanged);
    // What our status line under the gauge says while the banks go out.
    QStringList statusLines;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* line = demo.window.CartridgePanel()->findChild<QLabel*>(QStringLiteral("RateLabel"));
      if (line->isVisible() && !line->text().isEmpty()) statusLines << line->text();
    });
    watch.start(0);
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    watch.stop();
    QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
    QVERIFY2(LogText(demo).contains(QStringLiteral("MultiROM flashed OK")),
             qPrintable(LogText(demo)));
    // The cartridge's saves were kept before the image went over them.
    QVERIFY(LogText(demo).contains(QStringLiteral("SRAM backed up to ")));
    QCOMPARE(Child<QLabel>(&demo.window, "Label4")->text(),
             QStringLiteral("MultiROM flashed OK (virtual cartridge)"));
    QCOMPARE(demo.window.CartridgePanel()->Gauge()->Caption(), QStringLiteral("100 %"));
    // Speed and time left while it ran; after the flash's own closing lines, one line of ours.
    QVERIFY(!statusLines.isEmpty());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ KiB/s, .+ left$"))
                 .match(statusLines.back())
                 .hasMatch(),
             qPrintable(statusLines.back()));
    const QStringList lines = LogText(demo).split(QLatin1Char('\n'));
    const qsizetype ok = lines.lastIndexOf(
        QRegularExpression(QStringLiteral(".*MultiROM flashed OK \\(virtual cartridge\\)$")));
    QVERIFY(ok >= 0 && ok + 2 < lines.size());
    QVERIFY2(QRegularExpression(QStringLiteral("\\d\\.\\d MiB in \\S+ s, \\d+ KiB/s$"))
                 .match(lines[ok + 2])
                 .hasMatch(),
             qPrintable(lines[ok + 2]));
    QVERIFY(titles.count() >= 2);
    QCOMPARE(titles.first().first().toString(), QStringLiteral("Flashing ... 0 % - VELTOR"));
    // The flash gives the list's title back: never saved, so marked.
    QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR *"));
    auto* cart = dynamic_cast<veltor::linker::virt::FlashCartridge*>(
        demo.desktop.Stack().Virtual()->Cartridge());
    QVERIFY(cart != nullptr);
    const std::vector<std::uint8_t>& chip = cart->Chip().Data();
    QVERIFY(std::equal(image.begin(), image.end(), chip.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    QVERIFY(!demo.desktop.Linker()->flags.flashInProgress);
  }

  void theFlashButtonsRefusalsAreErrorBoxes() {
    struct Case {
      const char* cart;
      std::vector<const char*> files;
      const char* box;
    };
    const Case cases[] = {
        {"flash16", {}, "ERROR: No ROMs selected."},
        {"flash4", {"moon_farm.gbc"}, "ERROR: MultiROM is too big."},
        {"none", {"pixel_garden.gb"}, "ERROR: No Flashcart inserted."},
        {"gone", {"pixel_garden.gb"}, "ERROR: Paravot not enabled."},
    };
    for (const Case& c : cases) {
      fixture_.Fresh();
      const bool special = std::string(c.cart) == "none" || std::string(c.cart) == "gone";
      DemoDesktop& demo = fixture_.Make(special ? "flash16" : c.cart);
      auto* device = demo.desktop.Stack().Virtual();
      if (std::string(c.cart) == "none") device->Insert(nullptr);
      if (std::string(c.cart) == "gone") device->faults.vanishAfter = 1;
      ShowReadyToFlash(demo);
      for (const char* f : c.files)
        demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), false);
      ScriptedDialogs dialogs;
      Child<QToolButton>(demo.window.CompactListBar(), "SpeedButton13")->click();
      QCOMPARE(dialogs.errors, QStringList{QString::fromLatin1(c.box)});
      QVERIFY(!LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
    }
    // Too much SRAM for a 4 Mbit cartridge that holds the ROM.
    fixture_.Fresh();
    DemoDesktop& demo = fixture_.ReadyToFlash("flash4");
    for (const char* f : {"cave_runner.gb", "tiny_chess.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
    }
    for (int r : {CatalogueRowOf(demo, "cave_runner.gb"), CatalogueRowOf(demo, "tiny_chess.gb")}) {
      demo.session().list.UpdateEntry(
          demo.session().list.FindFile(
              std::string(demo.session().state.catalogue.Entry(r).Cell(Column::kFile))),
          [](auto& e) { e.sramKbit = "256"; });
    }
    ScriptedDialogs dialogs;
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("ERROR: Too much SRAM used.")});
    QVERIFY(LogText(demo).contains(QStringLiteral("FLASH ERROR: Too much SRAM used.")));
  }

  void ctrlCStopsTheFlashAfterTheBankBeingWritten() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    demo.session().settings.sramBackup = false;  // the key is for the flash, not the backup
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "star_courier.gb"), false);
    // Ctrl+C waits in the queue: the flash's first pump delivers it.
    QCoreApplication::postEvent(demo.window.ListGrid(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier));
    QTest::qSleep(20);  // the flash's first look at the window's events is not skipped
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    QVERIFY2(LogText(demo).contains(
                 QStringLiteral("Flash-process aborted by user (virtual cartridge).")),
             qPrintable(LogText(demo)));
    QVERIFY(!LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
    QCOMPARE(Child<QLabel>(&demo.window, "Label4")->text(),
             QStringLiteral("Abort by user (virtual cartridge)"));
    QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR *"));
    QVERIFY(demo.window.PollTimer().isActive());  // the poll is back
  }

  void aWriteErrorSaysWhichBankAndNeverOk() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "star_courier.gb"), false);
    auto* cart = dynamic_cast<veltor::linker::virt::FlashCartridge*>(
        demo.desktop.Stack().Virtual()->Cartridge());
    QVERIFY(cart != nullptr);
    cart->Chip().faults.brokenPage = 0x4000 * 3 / 256;  // the fourth bank's first page
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    QVERIFY2(LogText(demo).contains(QStringLiteral("EEPROM write Error at bank 4")),
             qPrintable(LogText(demo)));
    QVERIFY(!LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
    // One box once the flash has ended, saying what happened.
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY2(dialogs.errors.back().startsWith(
                 QStringLiteral("ERROR: EEPROM write Error at bank 4 (virtual cartridge).")),
             qPrintable(dialogs.errors.back()));
    QCOMPARE(Child<QLabel>(&demo.window, "Label4")->text(),
             QStringLiteral("Write Error (virtual cartridge)"));
    QCOMPARE(demo.window.windowTitle(), QStringLiteral("VELTOR *"));
  }

  // A linker unplugged during the flash: named as gone, in the log, on the panel and in one box
  // after the flash; the polls that then find no linker leave the outcome on the panel until
  // the next operation.
  void aLinkerThatVanishesMidFlashIsNamedAndStaysOnThePanel() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    demo.session().settings.sramBackup = false;
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "star_courier.gb"), false);
    auto* device = demo.desktop.Stack().Virtual();
    QVERIFY(device != nullptr);
    device->faults.vanishAfter = device->counters.Total() + 150000;
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    const QString log = LogText(demo);
    QVERIFY2(
        QRegularExpression(
            QStringLiteral(
                "Flashing failed at bank \\d+: Paravox not answering \\(virtual cartridge\\)\\."))
            .match(log)
            .hasMatch(),
        qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("EEPROM write Error")));
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY2(dialogs.errors[0].startsWith(QStringLiteral("ERROR: Flashing failed at bank ")) &&
                 dialogs.errors[0].contains(
                     QStringLiteral(": Paravox not answering (virtual cartridge). ")) &&
                 dialogs.errors[0].contains(QStringLiteral("cable and power")),
             qPrintable(dialogs.errors[0]));
    auto* label = Child<QLabel>(&demo.window, "Label4");
    const QString gone = QStringLiteral("Paravox not answering (virtual cartridge)");
    QCOMPARE(label->text(), gone);
    for (int poll = 0; poll < 2; ++poll) {
      demo.window.PollLinker();
      QVERIFY(!label->isHidden());
      QCOMPARE(label->text(), gone);
    }
    QVERIFY(LogText(demo).contains(QStringLiteral("Paravox disabled.")));
    // The linker back and the next flash: the panel follows that one.
    device->faults.vanishAfter = 0;
    demo.window.PollLinker();
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    QCOMPARE(label->text(), QStringLiteral("MultiROM flashed OK (virtual cartridge)"));
    QCOMPARE(dialogs.errors.size(), 1);
    device->faults.vanishAfter = device->counters.Total() + 1;
    demo.window.PollLinker();
    QVERIFY(label->isHidden());
  }

  void aSecondFlashWhileOneRunsIsRefusedAsBusy() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    ScriptedDialogs dialogs;
    demo.session().settings.sramBackup = false;  // the flash itself is what the presses meet
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "tetro_drop.gb"), false);
    const auto file = fixture_.Home() / "roms" / "pixel_garden.gb";
    bool dropTaken = true;
    // While the list is being flashed: the buttons and the menu item the lock leaves alone, and a
    // file dropped on the cartridge panel.
    QMetaObject::invokeMethod(
        &demo.window,
        [&] {
          QVERIFY(demo.desktop.Linker()->flags.flashInProgress);
          Child<QToolButton>(demo.window.CompactListBar(), "SpeedButton13")->click();
          MenuItem(demo.window.ListGrid()->PopupMenu(), "FlashMultiROM1")->trigger();
          demo.window.MultiRom().FlashFile(file);
          QMimeData* mime = veltor::app::MakeFileDropData({file});
          dropTaken =
              Drop(demo.window.CartridgePanel()->findChild<QWidget*>(QStringLiteral("DropTarget3")),
                   mime, {5, 5});
          delete mime;
        },
        Qt::QueuedConnection);
    QTest::qSleep(20);
    Child<QToolButton>(&demo.window, "SpeedButton7")->click();
    // The refusals' lines, and no box: a modal box inside the pump would hold the flash still.
    QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
    QCOMPARE(LogText(demo).count(QStringLiteral("FLASH ERROR: Paravox busy.")), 3);
    QVERIFY(!dropTaken);  // the cartridge panel takes no drop while the controls are locked
    QVERIFY(LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
    QCOMPARE(LogText(demo).count(QStringLiteral("Flashing \"")), 1);

    // Afterwards a catalogue row dropped on the cartridge picture is flashed on its own, once
    // the question naming the file and the cartridge is answered yes.
    QMimeData* rows = veltor::app::MakeDragData(veltor::app::DragKind::kCatalogueRows,
                                                {CatalogueRowOf(demo, "pixel_garden.gb")});
    const QString question =
        QStringLiteral(
            "Flash \"%1\" onto the 16 Mbit flash cartridge (%2)? The MultiROM on it "
            "is replaced.")
            .arg(QString::fromStdString(file.string()),
                 QString::fromStdString(demo.desktop.Linker()->indicators.portText));
    dialogs.answerYes = false;
    const auto asked = dialogs.questions.size();
    QVERIFY(Drop(Child<QLabel>(&demo.window, "Image5"), rows, {5, 5}));
    QCOMPARE(dialogs.questions.size(), asked + 1);
    QVERIFY2(dialogs.questions.back().endsWith(question), qPrintable(dialogs.questions.back()));
    QCOMPARE(LogText(demo).count(QStringLiteral("Flashing \"")), 1);
    // A file dropped on the panel is asked about the same way.
    QMimeData* files = veltor::app::MakeFileDropData({file});
    QVERIFY(Drop(demo.window.CartridgePanel()->findChild<QWidget*>(QStringLiteral("DropTarget3")),
                 files, {5, 5}));
    delete files;
    QCOMPARE(dialogs.questions.size(), asked + 2);
    QVERIFY2(dialogs.questions.back().endsWith(question), qPrintable(dialogs.questions.back()));
    QCOMPARE(LogText(demo).count(QStringLiteral("Flashing \"")), 1);
    dialogs.answerYes = true;
    QVERIFY(Drop(Child<QLabel>(&demo.window, "Image5"), rows, {5, 5}));
    delete rows;
    QVERIFY(LogText(demo).contains(
        QStringLiteral("Flashing \"pixel_garden.gb\" : 32768 bytes (2 banks)")));
  }

  void thePreviewRunsTheListsMenuAndTheKeysReachIt() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    for (const char* f : {"tetro_drop.gb", "cave_runner.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
    }
    Child<QToolButton>(&demo.window, "SpeedButtonPreview")->click();
    veltor::app::PreviewWindow* preview = demo.window.Preview();
    QVERIFY(preview != nullptr && preview->isVisible());
    QVERIFY(preview->FrameTimer().isActive());
    preview->FrameTimer().stop();
    preview->RunFrames(60);
    QCOMPARE(ScreenRow(preview->Frame(), 4, 1, 9), "GAMES: 2 ");
    QCOMPARE(ScreenRow(preview->Frame(), 6, 1, 10), "TETRO DROP");
    QCOMPARE(ScreenRow(preview->Frame(), 7, 1, 11), "CAVE RUNNER");
    // The arrow keys are the pad: Down chooses the second game, Z (the A button) starts it in
    // the menu's place.
    QTest::keyPress(preview, Qt::Key_Down);
    QVERIFY(preview->KeysHeld() != 0);
    preview->RunFrames(3);
    QTest::keyRelease(preview, Qt::Key_Down);
    QCOMPARE(preview->KeysHeld(), std::uint16_t{0});
    preview->RunFrames(5);
    QCOMPARE(ScreenRow(preview->Frame(), 7, 0, 12), ">CAVE RUNNER");
    QTest::keyPress(preview, Qt::Key_Z);
    preview->RunFrames(3);
    QTest::keyRelease(preview, Qt::Key_Z);
    preview->RunFrames(20);
    QVERIFY(preview->InGame());
    QVERIFY(ScreenRow(preview->Frame(), 4, 1, 9) != "GAMES: 2 ");
    // The first Esc goes back to the menu, where the game was chosen; the second closes the
    // window and stops the emulator.
    QTest::keyClick(preview, Qt::Key_Escape);
    QVERIFY(preview->isVisible());
    QVERIFY(!preview->InGame());
    preview->RunFrames(40);
    QCOMPARE(ScreenRow(preview->Frame(), 4, 1, 9), "GAMES: 2 ");
    QCOMPARE(ScreenRow(preview->Frame(), 7, 0, 12), ">CAVE RUNNER");
    QTest::keyClick(preview, Qt::Key_Escape);
    QVERIFY(!preview->isVisible());
    QVERIFY(!preview->FrameTimer().isActive());
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(MultiRomPageTest)
#include "multirom_page_test.moc"
