// The catalogue's search field in the window: Ctrl+F goes to it from any page, typing filters
// the grid's rows (the core's catalogue and its order stay), every row taken from the grid is
// the core's row of the game shown (Enter, a double-click, the pop-up menu, a drag, the colour
// editor), Esc clears it and goes back to the grid, and the text holds across a rescan and a
// sort. The number of rows shown is on the screen and for a screen reader.
#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "app/catalogue/catalogue_controller.h"
#include "app/catalogue/catalogue_filter.h"
#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_search.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/drag_data.h"
#include "app/common/texts.h"
#include "app/multirom/multirom_controller.h"
#include "app/multirom/multirom_grid.h"
#include "desktop_test_support.h"
#include "emulator/emulator_launch.h"
#include "scripted_dialogs.h"

namespace {

using veltor::app::CatalogueGrid;
using veltor::app::CatalogueSearch;
using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The file names of the rows the grid shows, top to bottom.
QStringList ShownFiles(CatalogueGrid* grid) {
  QStringList files;
  for (int r = 0; r < grid->model()->rowCount(); ++r) {
    files << FileNameOf(grid->model()->index(r, static_cast<int>(Column::kFile)).data().toString());
  }
  return files;
}

QStringList CoreFiles(DemoDesktop& demo) {
  QStringList files;
  const auto& cat = demo.session().state.catalogue;
  for (int r = 0; r < cat.Count(); ++r) {
    files << FileNameOf(QString::fromStdString(std::string(cat.Entry(r).Cell(Column::kFile))));
  }
  return files;
}

QStringList ListFiles(DemoDesktop& demo) {
  QStringList files;
  for (int i = 0; i < demo.session().list.Count(); ++i) {
    files << FileNameOf(
        QString::fromStdString(std::string(demo.session().list.Entry(i).Cell(Column::kFile))));
  }
  return files;
}

// The emulator's starts, instead of starting it.
class RecordingLauncher final : public veltor::emulator::ProgramLauncher {
 public:
  void Start(const std::vector<std::string>& arguments) override { started.push_back(arguments); }
  std::vector<std::vector<std::string>> started;
};

CatalogueSearch* Search(DemoDesktop& demo) {
  auto* search = demo.window.findChild<CatalogueSearch*>();
  if (search == nullptr) qFatal("no search field");
  return search;
}

// Ctrl+F, then the text typed key by key, as a user does.
void TypeSearch(DemoDesktop& demo, const QString& text) {
  QTest::keyClick(demo.window.CatalogueView(), Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(Search(demo)->Field(), text);
}

// The window active, as the application sees it (focus goes where it is asked only then).
bool Activate(DemoDesktop& demo) {
  demo.window.activateWindow();
  return QTest::qWaitFor([&] { return demo.window.isActiveWindow(); });
}

}  // namespace

class CatalogueSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void typingFiltersTheRowsAUserSeesNotTheCatalogue() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    auto* grid = demo.window.CatalogueView();
    const QStringList core = CoreFiles(demo);
    QCOMPARE(core.size(), 12);
    QCOMPARE(Search(demo)->CountLabel()->text(), veltor::app::T("%1 件").arg(12));
    // The clear button (with its icon from the theme) is not made before there is text.
    QVERIFY(Search(demo)->Field()->findChild<QToolButton*>() == nullptr);
    const QRect fieldBefore = Search(demo)->Field()->geometry();
    const QSize countBefore = Search(demo)->CountLabel()->size();
    // The count is measured in the page's own font, which the page had from the start: it makes
    // the search row no taller than the field.
    QVERIFY2(countBefore.height() <= Search(demo)->Field()->height(),
             qPrintable(QStringLiteral("count %1 px, field %2 px")
                            .arg(countBefore.height())
                            .arg(Search(demo)->Field()->height())));

    TypeSearch(demo, QStringLiteral("R"));
    QVERIFY(Search(demo)->Field()->hasFocus());
    QStringList withR;
    for (const QString& f : core) {
      if (f.contains(QLatin1Char('r'), Qt::CaseInsensitive)) withR << f;
    }
    QCOMPARE(ShownFiles(grid), withR);
    QTest::keyClicks(Search(demo)->Field(), QStringLiteral("Un"));  // "RUn": Cave Runner, Rumble
    QCOMPARE(ShownFiles(grid), (QStringList{"cave_runner.gb"}));
    QTest::keyClick(Search(demo)->Field(), Qt::Key_Backspace);
    QCOMPARE(ShownFiles(grid), (QStringList{"cave_runner.gb", "rumble_golf.gb"}));
    QCOMPARE(Search(demo)->CountLabel()->text(), veltor::app::T("%1 / %2 件").arg(2).arg(12));
    // The longer count takes no room from the field: nothing moves as it changes, and the
    // largest count there can be fits.
    QApplication::processEvents();
    QCOMPARE(Search(demo)->CountLabel()->size(), countBefore);
    QCOMPARE(Search(demo)->Field()->geometry(), fieldBefore);
    const QLabel* count = Search(demo)->CountLabel();
    QVERIFY(count->fontMetrics().horizontalAdvance(
                veltor::app::T("%1 / %2 件").arg(65535).arg(65535)) <=
            count->contentsRect().width());
    // A screen reader counts the rows shown too.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table != nullptr && table->tableInterface() != nullptr);
    QCOMPARE(table->tableInterface()->rowCount(), 2);
    // The core's catalogue is as it was.
    QCOMPARE(CoreFiles(demo), core);
    QCOMPARE(demo.session().state.catalogue.Count(), 12);
    // The field says what it is, for a screen reader too, and clears with its button.
    QVERIFY(!Search(demo)->Field()->placeholderText().isEmpty());
    QCOMPARE(Search(demo)->Field()->accessibleName(), veltor::app::T("ロムを検索"));
    QVERIFY(Search(demo)->Field()->isClearButtonEnabled());
    auto* clear = Search(demo)->Field()->findChild<QToolButton*>();
    QVERIFY(clear != nullptr);
    QTRY_VERIFY(clear->isVisible());
    QCOMPARE(clear->accessibleName(), veltor::app::T("検索を消去"));
    QTest::mouseClick(clear, Qt::LeftButton, Qt::NoModifier, clear->rect().center());
    QVERIFY(Search(demo)->Field()->text().isEmpty());
    QCOMPARE(grid->model()->rowCount(), 12);
    demo.window.close();
  }

  // Each way of taking rows from the grid, on a filtered grid whose first row is not the core's
  // first: what reaches the list (or the colour editor) is the game that was shown.
  void aRowTakenFromAFilteredGridIsTheCoresRow_data() {
    QTest::addColumn<QString>("way");
    for (const char* way : {"Enter", "double-click", "menu add", "menu add unstripped", "drag",
                            "colour editor", "emulator"}) {
      QTest::newRow(way) << QString::fromLatin1(way);
    }
  }

  void aRowTakenFromAFilteredGridIsTheCoresRow() {
    QFETCH(QString, way);
    ScriptedDialogs dialogs;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    auto* grid = demo.window.CatalogueView();
    QVERIFY(CatalogueRowOf(demo, "tetro_drop.gb") > 0);
    TypeSearch(demo, QStringLiteral("tetro"));
    QCOMPARE(ShownFiles(grid), (QStringList{"tetro_drop.gb"}));
    // Down goes on to the rows found, the first one current.
    QTest::keyClick(Search(demo)->Field(), Qt::Key_Down);
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex().row(), 0);
    grid->selectRow(0);
    QCOMPARE(grid->CurrentRow(), CatalogueRowOf(demo, "tetro_drop.gb"));
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));

    if (way == QLatin1String("Enter")) {
      QTest::keyClick(grid, Qt::Key_Return);
    } else if (way == QLatin1String("double-click")) {
      QTest::mouseMove(grid->viewport(), cell.center());
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else if (way == QLatin1String("menu add")) {
      MenuItem(grid->PopupMenu(), "AddfiletoMultiROM1")->trigger();
    } else if (way == QLatin1String("menu add unstripped")) {
      MenuItem(grid->PopupMenu(), "AddfiletoMultiROMwithoutstripping1")->trigger();
    } else if (way == QLatin1String("drag")) {
      QMimeData* mime =
          veltor::app::MakeDragData(veltor::app::DragKind::kCatalogueRows, grid->DraggedRows());
      QVERIFY(veltor::testing::Drop(demo.window.ListGrid()->viewport(), mime, {20, 20}));
      delete mime;
    } else if (way == QLatin1String("emulator")) {
      RecordingLauncher launcher;
      demo.window.MultiRom().SetProgramLauncher(&launcher);
      const auto emulator = fixture_.Home() / "emulator";
      std::ofstream(emulator) << "#!/bin/sh\n";
      demo.session().settings.record.emulator = emulator.string();
      MenuItem(grid->PopupMenu(), "RuninEmulator1")->trigger();
      QCOMPARE(launcher.started.size(), std::size_t{1});
      QCOMPARE(FileNameOf(QString::fromStdString(launcher.started.front().back())),
               QStringLiteral("tetro_drop.gb"));
      return;
    } else {
      emit grid->EditRequested();
      QCOMPARE(demo.window.ColourEditorBox()->Field(15)->text().trimmed(),
               QStringLiteral("TETRO DROP"));
      return;
    }
    QCOMPARE(ListFiles(demo), QStringList{"tetro_drop.gb"});
  }

  void escClearsTheFieldAndGoesBackToTheGridOnTheSameGame() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    auto* grid = demo.window.CatalogueView();
    TypeSearch(demo, QStringLiteral("reef"));
    QTest::keyClick(Search(demo)->Field(), Qt::Key_Return);  // to the rows found
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->CurrentRow(), CatalogueRowOf(demo, "deep_reef.gb"));
    // Ctrl+F again: the field with its text selected, to be typed over; Esc empties it.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Search(demo)->Field()->hasFocus());
    QCOMPARE(Search(demo)->Field()->selectedText(), QStringLiteral("reef"));
    QTest::keyClick(Search(demo)->Field(), Qt::Key_Escape);
    QVERIFY(Search(demo)->Field()->text().isEmpty());
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->model()->rowCount(), 12);
    QCOMPARE(grid->CurrentRow(), CatalogueRowOf(demo, "deep_reef.gb"));
    QCOMPARE(grid->currentIndex().row(), CatalogueRowOf(demo, "deep_reef.gb"));
    demo.window.close();
  }

  void ctrlFFromAnotherPageShowsTheCatalogueAndItsField() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    demo.window.UpperTabs()->setCurrentIndex(2);  // the log
    QTest::keyClick(demo.window.UpperTabs()->currentWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(demo.window.UpperTabs()->currentIndex(), 0);
    QTRY_VERIFY(Search(demo)->Field()->hasFocus());
    // Tab goes from the field to the grid.
    QTest::keyClick(Search(demo)->Field(), Qt::Key_Tab);
    QVERIFY(demo.window.CatalogueView()->hasFocus());
    demo.window.close();
  }

  // Fitting a column takes every row's text, those the filter hides too: the fitted width stays
  // right when the field is cleared.
  void aColumnFittedWhileFilteredFitsEveryRow() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    const int file = static_cast<int>(Column::kFile);
    demo.window.Catalogue().AutoFitColumn(file);
    const int fitted = demo.window.CatalogueWidths()[static_cast<std::size_t>(file)];
    TypeSearch(demo, QStringLiteral("cam"));  // snap_cam.gb, the shortest path
    QCOMPARE(ShownFiles(demo.window.CatalogueView()), QStringList{"snap_cam.gb"});
    demo.window.Catalogue().RestoreDefaultWidths();
    demo.window.Catalogue().AutoFitColumn(file);
    QCOMPARE(demo.window.CatalogueWidths()[static_cast<std::size_t>(file)], fitted);
    demo.window.close();
  }

  // Rows hidden and shown again take the vertical scroll bar away and bring it back, the grid
  // keeping its width: columns that fill the grid go on filling it, and stay inside it.
  void theColumnsStayInsideAsTheSearchTakesTheScrollBarAwayAndBack() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    demo.window.resize(700, 480);  // too short for the twelve rows
    auto* grid = demo.window.CatalogueView();
    QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
    std::array<int, 9> widths = demo.window.CatalogueWidths();
    int others = 0;
    for (std::size_t g = 2; g < widths.size(); ++g) others += widths[g];
    widths[1] = grid->viewport()->width() - widths[0] - others;  // the File column fills it
    grid->SetColumnWidths(widths);
    QHeaderView* heading = grid->horizontalHeader();
    QCOMPARE(heading->length(), grid->viewport()->width());
    TypeSearch(demo, QStringLiteral("tetro"));
    QTRY_VERIFY(!grid->verticalScrollBar()->isVisible());
    QTRY_VERIFY(heading->length() >= grid->viewport()->width() * 49 / 50);
    QVERIFY(heading->length() <= grid->viewport()->width());
    QTest::keyClick(Search(demo)->Field(), Qt::Key_Escape);
    QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
    QTRY_VERIFY(heading->length() <= grid->viewport()->width());
    QVERIFY(heading->length() >= grid->viewport()->width() * 49 / 50);
    QCOMPARE(demo.window.ListGrid()->ColumnWidths(), demo.window.CatalogueWidths());
    demo.window.close();
  }

  void theTextHoldsAcrossARescanAndASort() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    QVERIFY(Activate(demo));
    auto* grid = demo.window.CatalogueView();
    TypeSearch(demo, QStringLiteral("e"));
    QStringList withE;
    for (const QString& f : CoreFiles(demo)) {
      if (f.contains(QLatin1Char('e'))) withE << f;
    }
    QVERIFY(withE.size() > 2 && withE.size() < 12);
    QCOMPARE(ShownFiles(grid), withE);
    // F5: the scan fills the catalogue anew; the text is matched against its rows at the end.
    QTest::keyClick(grid, Qt::Key_F5);
    QTRY_VERIFY(!demo.session().state.flags.scanInProgress);
    QCOMPARE(Search(demo)->Field()->text(), QStringLiteral("e"));
    QCOMPARE(ShownFiles(grid), withE);
    // A heading click sorts the core; the rows shown follow its new order.
    demo.window.SortByHeading(static_cast<int>(Column::kFile));
    demo.window.SortByHeading(static_cast<int>(Column::kFile));  // descending
    QStringList descending = withE;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    QCOMPARE(ShownFiles(grid), descending);
    QStringList coreWithE;
    for (const QString& f : CoreFiles(demo)) {
      if (f.contains(QLatin1Char('e'))) coreWithE << f;
    }
    QCOMPARE(ShownFiles(grid), coreWithE);
    QCOMPARE(Search(demo)->CountLabel()->text(),
             veltor::app::T("%1 / %2 件").arg(withE.size()).arg(12));
    demo.window.close();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(CatalogueSearchTest)
#include "catalogue_search_test.moc"
