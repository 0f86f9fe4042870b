// The grids' pop-up menus act on the rows a user means: a right-click makes the row under the
// mouse current (keeping a multiple selection it belongs to), and the catalogue's add items take
// every selected row, in order, as a drag of them does.
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/catalogue/catalogue_grid.h"
#include "app/multirom/multirom_grid.h"
#include "desktop_test_support.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::MenuItem;

void RightClick(QTableView* grid, int row) {
  const QRect cell = grid->visualRect(grid->model()->index(row, 0));
  QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
  if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();
}

QStringList ListFiles(DemoDesktop& demo) {
  QStringList files;
  for (int i = 0; i < demo.session().list.Count(); ++i) {
    files << QString::fromStdString(
        std::filesystem::path(std::string(demo.session().list.Entry(i).Cell(Column::kFile)))
            .filename()
            .string());
  }
  return files;
}

std::vector<int> Selected(veltor::app::CatalogueGrid* grid) { return grid->SelectedRows(); }

}  // namespace

class RowMenusTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theCataloguesAddItemsTakeEverySelectedRow() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    auto* grid = demo.window.CatalogueView();
    const std::vector<int> rows = {CatalogueRowOf(demo, "cave_runner.gb"),
                                   CatalogueRowOf(demo, "tetro_drop.gb"),
                                   CatalogueRowOf(demo, "tiny_chess.gb")};
    grid->clearSelection();
    for (int r : rows) {
      grid->selectionModel()->select(grid->model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    MenuItem(grid->PopupMenu(), "AddfiletoMultiROM1")->trigger();
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QStringList expected;
    for (int r : sorted) {
      expected << QString::fromStdString(
          std::filesystem::path(
              std::string(demo.session().state.catalogue.Entry(r).Cell(Column::kFile)))
              .filename()
              .string());
    }
    QCOMPARE(ListFiles(demo), expected);
  }

  void aRightClickOnASelectedRowKeepsTheSelection() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    auto* grid = demo.window.CatalogueView();
    grid->clearSelection();
    for (int r : {1, 2, 3}) {
      grid->selectionModel()->select(grid->model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    RightClick(grid, 2);
    QCOMPARE(Selected(grid), (std::vector<int>{1, 2, 3}));
    QCOMPARE(grid->currentIndex().row(), 2);
    RightClick(grid, 5);  // outside the selection: that row alone
    QCOMPARE(Selected(grid), std::vector<int>{5});
    QCOMPARE(grid->currentIndex().row(), 5);
  }

  // "ロム消去" after a right-click removes the row that was clicked, not the one current before.
  void aRightClickInTheListMakesItsRowCurrent() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    for (const char* f : {"cave_runner.gb", "tetro_drop.gb", "tiny_chess.gb"}) {
      demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
    }
    demo.window.MultiRom().SelectListEntry(0);
    QCOMPARE(demo.session().list.Current(), 0);
    auto* list = demo.window.ListGrid();
    RightClick(list, 2);
    QCOMPARE(demo.session().list.Current(), 2);
    MenuItem(list->PopupMenu(), "RemovemarkedROM1")->trigger();
    QCOMPARE(ListFiles(demo), QStringList({"cave_runner.gb", "tetro_drop.gb"}));
  }

  // The scan that runs on coming back to the catalogue page after the folders changed: while it
  // fills the catalogue the list's columns stay where they are and a heading click sorts nothing.
  void theScanOnReturningToTheCatalogueHoldsColumnsAndSorting() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    demo.window.UpperTabs()->setCurrentIndex(3);
    demo.session().state.flags.searchFoldersChanged = true;
    bool duringScan = false, movable = true;
    const auto sortBefore = demo.session().state.sortState;
    // Fires inside the page change's merge and scan, at their first look at the window's events.
    QTimer::singleShot(0, &demo.window, [&] {
      duringScan = true;
      movable = demo.window.ListGrid()->horizontalHeader()->sectionsMovable();
      demo.window.SortByHeading(0);
    });
    QTest::qSleep(20);  // that first look is not skipped
    demo.window.UpperTabs()->setCurrentIndex(0);
    QVERIFY(duringScan);
    QVERIFY(!movable);
    QCOMPARE(demo.session().state.sortState.descending, sortBefore.descending);
    QCOMPARE(demo.session().state.sortState.column, sortBefore.column);
    QVERIFY(demo.window.ListGrid()->horizontalHeader()->sectionsMovable());
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(RowMenusTest)
#include "row_menus_test.moc"
