// SortGrid1 driven through its heading and its pop-up menu: sorting by heading clicks, a column
// moved (and kept for the next start), the width commands, the auto-fit, the highlight.
#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "app/catalogue/catalogue_grid.h"
#include "app/multirom/multirom_grid.h"
#include "desktop_test_support.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::DemoDesktop;
using veltor::testing::MenuItem;
using veltor::testing::ShowAndLoad;

constexpr int L(Column c) { return static_cast<int>(c); }

QPoint SectionCentre(QHeaderView* h, int logical) {
  return {h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2};
}

QStringList ColumnTexts(QAbstractItemModel* m, int logical) {
  QStringList texts;
  for (int r = 0; r < m->rowCount(); ++r) texts << m->index(r, logical).data().toString();
  return texts;
}

QStringList Sorted(QStringList texts, bool descending) {
  std::sort(texts.begin(), texts.end(), [&](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return descending ? c > 0 : c < 0;
  });
  return texts;
}

}  // namespace

class CatalogueGridTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  // Columns that fill the grid stay inside it while the window grows to 1920 x 1050 and back to
  // its default size, a hidden column among them: the last ones (SRAM, Share) never pass the
  // grid's right edge, and the columns still follow the window.
  void theColumnsStayInsideTheGridAsTheWindowChangesSize() {
    DemoDesktop& demo = fixture_.Shown();
    const QSize defaultSize = demo.window.size();
    auto* grid = demo.window.CatalogueView();
    auto* heading = grid->horizontalHeader();
    std::array<int, 9> widths = demo.window.CatalogueWidths();
    widths[3] = 0;  // CC hidden
    int others = 0;
    for (std::size_t g = 0; g < widths.size(); ++g) others += g == 1 ? 0 : widths[g];
    widths[1] = grid->viewport()->width() - others;  // the File column takes what is left
    grid->SetColumnWidths(widths);
    demo.window.ListGrid()->SetColumnWidths(widths);
    QCOMPARE(heading->length(), grid->viewport()->width());
    for (const QSize size : {QSize(1920, 1050), defaultSize, QSize(1280, 900), QSize(1920, 1050),
                             QSize(700, 480), defaultSize}) {
      const int titleBefore = demo.window.CatalogueWidths()[0];
      demo.window.resize(size);
      QTRY_COMPARE(demo.window.size(), size);
      QCoreApplication::processEvents();
      const std::array<int, 9> now = demo.window.CatalogueWidths();
      QCOMPARE(now[3], 0);
      for (const int g : {L(Column::kSram), L(Column::kShare)}) {
        QVERIFY2(heading->sectionViewportPosition(g) + heading->sectionSize(g) <=
                     grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1 x %2: column %3 ends at %4 of %5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(g)
                                .arg(heading->sectionViewportPosition(g) + heading->sectionSize(g))
                                .arg(grid->viewport()->width())));
      }
      QVERIFY(heading->length() <= grid->viewport()->width());
      QVERIFY(heading->length() >=
              grid->viewport()->width() * 49 / 50);  // still filling it, within the rounding
      QCOMPARE(demo.window.ListGrid()->ColumnWidths(), now);
      QVERIFY(now[0] != titleBefore);  // every step changes the width
    }
    // Resized while another page is shown, then back on the catalogue.
    for (const QSize size : {QSize(1920, 1050), defaultSize}) {
      demo.window.UpperTabs()->setCurrentIndex(2);
      demo.window.resize(size);
      QTRY_COMPARE(demo.window.size(), size);
      QCoreApplication::processEvents();
      demo.window.UpperTabs()->setCurrentIndex(0);
      QCoreApplication::processEvents();
      QVERIFY2(
          heading->length() <= grid->viewport()->width(),
          qPrintable(
              QStringLiteral("%1 of %2").arg(heading->length()).arg(grid->viewport()->width())));
      QVERIFY2(heading->length() >= grid->viewport()->width() * 49 / 50,
               qPrintable(QStringLiteral("%1 x %2: %3 of %4")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(heading->length())
                              .arg(grid->viewport()->width())));
    }
    demo.window.close();
  }

  void aHeadingClickSortsAscendingAndTheSecondDescending() {
    DemoDesktop& demo = fixture_.Make();
    demo.window.resize(800, 550);
    ShowAndLoad(demo);
    auto* grid = demo.window.CatalogueView();
    QHeaderView* heading = grid->horizontalHeader();
    auto* model = grid->model();
    const QStringList crcs = ColumnTexts(model, L(Column::kCrc));
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      SectionCentre(heading, L(Column::kCrc)));
    QCOMPARE(ColumnTexts(model, L(Column::kCrc)), Sorted(crcs, false));
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // two clicks, not a double-click
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      SectionCentre(heading, L(Column::kCrc)));
    QCOMPARE(ColumnTexts(model, L(Column::kCrc)), Sorted(crcs, true));
    // Another heading sorts ascending again; MBit by size, not by text.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      SectionCentre(heading, L(Column::kMBit)));
    const QStringList mbit = ColumnTexts(model, L(Column::kMBit));
    for (int r = 1; r < mbit.size(); ++r) QVERIFY(mbit[r - 1].toDouble() <= mbit[r].toDouble());
    // Each row's cells moved with it.
    auto& catalogue = demo.session().state.catalogue;
    for (int r = 0; r < model->rowCount(); ++r) {
      QCOMPARE(model->index(r, L(Column::kFile)).data().toString().toStdString(),
               std::string(catalogue.Entry(r).Cell(Column::kFile)));
    }
    demo.window.close();
  }

  // The heading sort, column and direction, is kept across a restart: the next start shows the
  // rows in the order the last close left, a column moved meanwhile included.
  void theSortOrderIsKeptForTheNextStart() {
    const struct {
      Column column;
      bool descending;
      bool moveFirst;  // the column dragged to the grid's first place before the sort
    } cases[] = {{Column::kCrc, true, false},
                 {Column::kMBit, false, true},
                 {Column::kTitle, true, false},
                 {Column::kFile, false, false}};
    for (const auto& c : cases) {
      fixture_.Fresh();
      QStringList files;
      {
        DemoDesktop& demo = fixture_.Shown();
        QHeaderView* heading = demo.window.CatalogueView()->horizontalHeader();
        if (c.moveFirst) heading->moveSection(heading->visualIndex(L(c.column)), 0);
        const int gridColumn = heading->visualIndex(L(c.column));
        // One click sorts ascending, a second descending (the title: the scan sorted it already).
        demo.window.SortByHeading(gridColumn);
        if (demo.session().state.sortState.descending != c.descending) {
          demo.window.SortByHeading(gridColumn);
        }
        QCOMPARE(demo.session().state.sortState.descending, c.descending);
        files = ColumnTexts(demo.window.CatalogueView()->model(), L(Column::kFile));
        demo.window.close();
      }
      DemoDesktop& again = fixture_.Shown();
      QHeaderView* heading = again.window.CatalogueView()->horizontalHeader();
      auto* model = again.window.CatalogueView()->model();
      QCOMPARE(ColumnTexts(model, L(Column::kFile)), files);
      QCOMPARE(again.session().state.sortState.column,
               std::optional<std::size_t>(heading->visualIndex(L(c.column))));
      QCOMPARE(again.session().state.sortState.descending, c.descending);
      if (c.column == Column::kCrc) {
        const QStringList crcs = ColumnTexts(model, L(Column::kCrc));
        QCOMPARE(crcs, Sorted(crcs, true));
      }
      // A heading click goes on from there: the same heading again turns the direction.
      again.window.SortByHeading(heading->visualIndex(L(c.column)));
      QCOMPARE(again.session().state.sortState.descending, !c.descending);
      again.window.close();
    }
  }

  void aMovedColumnIsTheSharedOrderAndKeptForTheNextStart() {
    {
      DemoDesktop& demo = fixture_.Make();
      demo.window.resize(800, 550);
      ShowAndLoad(demo);
      QHeaderView* heading = demo.window.CatalogueView()->horizontalHeader();
      // What a heading drag does: CRC from grid column 2 to the first.
      heading->moveSection(heading->visualIndex(L(Column::kCrc)), 0);
      QCOMPARE(demo.session().state.columnOrder.GridColumnOf(Column::kCrc), 0);
      QCOMPARE(demo.session().state.columnOrder.GridColumnOf(Column::kTitle), 1);
      // The MultiROM grid shows the same order; a move there is the catalogue's move too.
      QHeaderView* listHeading = demo.window.ListGrid()->horizontalHeader();
      QCOMPARE(listHeading->visualIndex(L(Column::kCrc)), 0);
      listHeading->moveSection(listHeading->visualIndex(L(Column::kShare)), 1);
      QCOMPARE(heading->visualIndex(L(Column::kShare)), 1);
      QCOMPARE(demo.session().state.columnOrder.GridColumnOf(Column::kShare), 1);
      listHeading->moveSection(1, 8);
      demo.window.close();
    }
    veltor::base::IniSettingsStore store(fixture_.Home() / "settings.ini", {});
    QCOMPARE(std::get<std::int32_t>(*store.Read("", "RowOrder_CRC")), 0);
    DemoDesktop& again = fixture_.Make();
    QHeaderView* heading = again.window.CatalogueView()->horizontalHeader();
    QCOMPARE(heading->visualIndex(L(Column::kCrc)), 0);
    QCOMPARE(heading->visualIndex(L(Column::kTitle)), 1);
    QCOMPARE(heading->visualIndex(L(Column::kShare)), 8);
    again.window.close();
  }

  void hideShowAllAndRestoreDefaultWidths() {
    DemoDesktop& demo = fixture_.Make();
    demo.window.resize(800, 550);
    ShowAndLoad(demo);
    auto* grid = demo.window.CatalogueView();
    QHeaderView* heading = grid->horizontalHeader();
    QMenu* menu = grid->PopupMenu();
    QCOMPARE(MenuItem(menu, "Hidethiscolumn1")->text(), QString::fromUtf8("このコラムを隠す"));
    QCOMPARE(MenuItem(menu, "Showallcolumns1")->text(), QString::fromUtf8("すべてのコラムを表示"));
    QCOMPARE(MenuItem(menu, "Restoredefaultwidths1")->text(),
             QString::fromUtf8("幅を初期値に戻す"));

    grid->SetColumnWidth(0, 333);  // Title, widened by hand
    // A right press over the CC column opens the menu; "hide" hides that column.
    QTest::mousePress(heading->viewport(), Qt::RightButton, {},
                      SectionCentre(heading, L(Column::kCc)));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    QCOMPARE(grid->MenuColumn(), 3);
    MenuItem(menu, "Hidethiscolumn1")->trigger();
    QCOMPARE(demo.window.CatalogueWidths()[3], 0);
    QVERIFY(heading->isSectionHidden(L(Column::kCc)));
    QCOMPARE(demo.window.ListGrid()->ColumnWidths()[3], 0);  // in both grids

    // Show all: only the hidden column comes back, at its default width.
    MenuItem(menu, "Showallcolumns1")->trigger();
    const int ccDefault =
        veltor::catalogue::DefaultColumnWidth(3, demo.session().state.columnOrder, grid->width());
    QCOMPARE(demo.window.CatalogueWidths()[3], ccDefault);
    QCOMPARE(demo.window.CatalogueWidths()[0], 333);
    MenuItem(menu, "Restoredefaultwidths1")->trigger();
    QCOMPARE(
        demo.window.CatalogueWidths()[0],
        veltor::catalogue::DefaultColumnWidth(0, demo.session().state.columnOrder, grid->width()));
    demo.window.close();
  }

  void aDoubleClickOnABorderFitsTheColumnAndSortsNothing() {
    DemoDesktop& demo = fixture_.Make();
    demo.window.resize(800, 550);
    ShowAndLoad(demo);
    auto* grid = demo.window.CatalogueView();
    QHeaderView* heading = grid->horizontalHeader();
    const int file = L(Column::kFile);
    grid->SetColumnWidth(1, 40);
    const QStringList before = ColumnTexts(grid->model(), file);
    const QPoint border(heading->sectionViewportPosition(file) + heading->sectionSize(file) - 1,
                        heading->height() / 2);
    QTest::mouseDClick(heading->viewport(), Qt::LeftButton, {}, border);
    QTRY_COMPARE(demo.window.CatalogueWidths()[1], grid->FittedWidth(1));
    QVERIFY(grid->FittedWidth(1) > 200);  // the full paths
    QCOMPARE(ColumnTexts(grid->model(), file), before);
    demo.window.close();
  }

  void aDragCarriesTheSelectedRowsTopToBottom() {
    DemoDesktop& demo = fixture_.Make();
    demo.window.resize(800, 550);
    ShowAndLoad(demo);
    auto* grid = demo.window.CatalogueView();
    const QModelIndex third = grid->model()->index(3, 0);
    QVERIFY(grid->model()->flags(third) & Qt::ItemIsDragEnabled);
    grid->setCurrentIndex(grid->model()->index(5, 0));
    grid->selectionModel()->select(third, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid->DraggedRows(), (std::vector<int>{3, 5}));
    grid->clearSelection();
    QCOMPARE(grid->DraggedRows(), (std::vector<int>{5}));  // nothing selected: the current row
    // Widths dragged in the MultiROM grid reach the catalogue when the button is released.
    demo.window.ListGrid()->SetColumnWidth(1, 211);
    QTest::mouseRelease(demo.window.ListGrid()->viewport(), Qt::LeftButton, {}, {5, 5});
    QCOMPARE(demo.window.CatalogueWidths()[1], 211);
  }

  void rowsInTheListAreHighlightedWhileTheSettingIsOn() {
    DemoDesktop& demo = fixture_.Make();
    demo.window.resize(800, 550);
    ShowAndLoad(demo);
    auto* grid = demo.window.CatalogueView();
    auto& catalogue = demo.session().state.catalogue;
    const std::string listed(catalogue.Entry(2).Cell(Column::kFile));
    catalogue.MarkListedCatalogueRows({listed});
    grid->clearSelection();
    grid->setCurrentIndex(QModelIndex());
    auto pixel = [&](int row) {
      const QRect cell = grid->visualRect(grid->model()->index(row, L(Column::kCgb)));
      const QImage image = grid->viewport()->grab().toImage();
      return image.pixelColor(cell.right() - 2, cell.center().y());
    };
    QCOMPARE(pixel(2), QColor(0xBF, 0xFF, 0xBF));
    QVERIFY(pixel(3) != QColor(0xBF, 0xFF, 0xBF));
    grid->selectRow(2);
    QCOMPARE(pixel(2), QColor(0x00, 0x80, 0x00));
    demo.session().settings.record.highLight = false;
    grid->clearSelection();
    QVERIFY(pixel(2) != QColor(0xBF, 0xFF, 0xBF));
    demo.window.close();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(CatalogueGridTest)
#include "catalogue_grid_test.moc"
