// The catalogue's filter over the core's rows: which rows a text lets through (title or file
// name, ignoring case, in ASCII and beyond), the core's changes followed with the text kept,
// the views' current rows kept on their games, and 65,535 rows typed through in the real field.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/catalogue/catalogue_filter.h"
#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/catalogue/catalogue_search.h"
#include "app/common/texts.h"
#include "catalogue/rom_catalogue.h"

using veltor::app::CatalogueFilter;
using veltor::app::CatalogueGrid;
using veltor::app::CatalogueModel;
using veltor::app::CatalogueSearch;
using veltor::catalogue::Column;
using veltor::catalogue::ColumnOrder;
using veltor::catalogue::RomCatalogue;
using veltor::catalogue::TRowInfo;

namespace {

void Add(RomCatalogue& catalogue, const std::string& title, const std::string& file) {
  TRowInfo info;
  info.title = title;
  info.file = file;
  info.crc = "12AB";
  info.cc = "3C";
  info.size = 32768;
  catalogue.AddCatalogueRow(info);
}

// Titles and files of the small catalogue: the folders' names hold texts the titles and file
// names do not, so a match on the whole path would show.
void AddSmallSet(RomCatalogue& catalogue) {
  Add(catalogue, "Byte Quest", "/games/quest/byte_quest.gb");
  Add(catalogue, "Deep Reef", "/games/quest/deep_reef.gbc");
  Add(catalogue, "TETRO DROP", "/games/puzzle/td.gb");
  Add(catalogue, "Pok\xe9 Farm", "/games/puzzle/farm.gb");  // Windows-1252 é
  Add(catalogue, "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0 Star",
      "/games/\xe3\x82\xb2/star.gb");  // ゲーム Star, in a folder ゲ
}

QStringList ShownTitles(const QAbstractItemModel& model) {
  QStringList titles;
  for (int r = 0; r < model.rowCount(); ++r) titles << model.index(r, 0).data().toString();
  return titles;
}

QStringList CoreTitles(const RomCatalogue& catalogue) {
  QStringList titles;
  for (int r = 0; r < catalogue.Count(); ++r) {
    titles << QString::fromStdString(std::string(catalogue.Entry(r).Cell(Column::kTitle)));
  }
  return titles;
}

}  // namespace

class CatalogueFilterTest : public QObject {
  Q_OBJECT

 private slots:
  void aTextLetsThroughTheRowsWhoseTitleOrFileNameHoldIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    const QStringList all = {"Byte Quest", "Deep Reef", "TETRO DROP",
                             QString::fromUtf8("Poké Farm"), QString::fromUtf8("ゲーム Star")};
    QTest::newRow("nothing typed") << QString() << all;
    QTest::newRow("blanks only") << QStringLiteral("   ") << all;
    QTest::newRow("a title, other case") << QStringLiteral("qUeSt") << QStringList{"Byte Quest"};
    QTest::newRow("blanks around") << QStringLiteral("  reef ") << QStringList{"Deep Reef"};
    QTest::newRow("a title, upper-case cell")
        << QStringLiteral("tetro") << QStringList{"TETRO DROP"};
    QTest::newRow("the file name only") << QStringLiteral("td.gb") << QStringList{"TETRO DROP"};
    QTest::newRow("an extension") << QStringLiteral(".GBC") << QStringList{"Deep Reef"};
    QTest::newRow("a folder's name is no file name") << QStringLiteral("puzzle") << QStringList{};
    QTest::newRow("a title across a blank") << QStringLiteral("e q") << QStringList{"Byte Quest"};
    QTest::newRow("Windows-1252, other case")
        << QString::fromUtf8("POKÉ") << QStringList{QString::fromUtf8("Poké Farm")};
    QTest::newRow("ASCII in a non-ASCII title")
        << QStringLiteral("STAR") << QStringList{QString::fromUtf8("ゲーム Star")};
    QTest::newRow("Japanese") << QString::fromUtf8("ゲー")
                              << QStringList{QString::fromUtf8("ゲーム Star")};
    QTest::newRow("a Japanese folder is no file name") << QString::fromUtf8("ゲ/") << QStringList{};
    QTest::newRow("none") << QStringLiteral("zzz") << QStringList{};
  }

  void aTextLetsThroughTheRowsWhoseTitleOrFileNameHoldIt() {
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    RomCatalogue catalogue;
    AddSmallSet(catalogue);
    CatalogueModel model(catalogue);
    CatalogueFilter filter(&model, catalogue);
    QAbstractItemModelTester tester(&filter,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    filter.SetText(typed);
    QCOMPARE(ShownTitles(filter), shown);
    QCOMPARE(filter.CoreRowCount(), 5);
    // Each shown row is its core row, and the headings stay whatever is shown.
    for (int r = 0; r < filter.rowCount(); ++r) {
      const int core = filter.CoreRow(r);
      QCOMPARE(model.index(core, 0).data(), filter.index(r, 0).data());
      QCOMPARE(filter.ShownRow(core), r);
    }
    QCOMPARE(filter.headerData(1, Qt::Horizontal).toString(), QStringLiteral("File"));
    QCOMPARE(CoreTitles(catalogue).size(), 5);
  }

  void theCoresChangesAreFollowedWithTheTextKept() {
    RomCatalogue catalogue;
    AddSmallSet(catalogue);
    CatalogueModel model(catalogue);
    CatalogueFilter filter(&model, catalogue);
    QAbstractItemModelTester tester(&filter,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    filter.SetText(QStringLiteral("e"));
    const QStringList before = CoreTitles(catalogue);
    QCOMPARE(ShownTitles(filter), (QStringList{"Byte Quest", "Deep Reef", "TETRO DROP"}));
    QCOMPARE(CoreTitles(catalogue), before);  // the core's rows and order are untouched

    // A row that matches comes in, one that does not stays out.
    Add(catalogue, "Green Hill", "/games/gh.gb");
    Add(catalogue, "Orbit", "/games/orbit.gb");
    QCOMPARE(ShownTitles(filter),
             (QStringList{"Byte Quest", "Deep Reef", "TETRO DROP", "Green Hill"}));
    QCOMPARE(filter.CoreRow(3), 5);

    // A title changed in place: in or out of the shown rows as it now reads.
    catalogue.UpdateEntry(6, [](veltor::catalogue::CatalogueRow& row) {
      row.SetCell(Column::kTitle, "Orbit Eleven");
    });
    catalogue.UpdateEntry(
        2, [](veltor::catalogue::CatalogueRow& row) { row.SetCell(Column::kTitle, "TTRO DROP"); });
    QCOMPARE(ShownTitles(filter),
             (QStringList{"Byte Quest", "Deep Reef", "Green Hill", "Orbit Eleven"}));

    // A sort in the core: the shown rows in the core's new order.
    catalogue.SortCatalogue(0, false, ColumnOrder());
    QCOMPARE(ShownTitles(filter),
             (QStringList{"Byte Quest", "Deep Reef", "Green Hill", "Orbit Eleven"}));
    QCOMPARE(filter.CoreRow(3), 3);
    for (int r = 0; r < filter.rowCount(); ++r) {
      QCOMPARE(model.index(filter.CoreRow(r), 0).data(), filter.index(r, 0).data());
    }

    // A scan's freeze shows nothing; at its end the text is matched against the new rows.
    catalogue.BeginUpdate();
    QCOMPARE(filter.rowCount(), 0);
    catalogue.ClearCatalogue();
    Add(catalogue, "Reef Two", "/games/r2.gb");
    Add(catalogue, "Zap", "/games/zap.gb");
    QCOMPARE(filter.rowCount(), 0);
    catalogue.EndUpdate();
    QCOMPARE(ShownTitles(filter), QStringList{"Reef Two"});
    QCOMPARE(filter.Text(), QStringLiteral("e"));
  }

  void theCurrentRowAndTheSelectionStayOnTheirGames() {
    RomCatalogue catalogue;
    AddSmallSet(catalogue);
    CatalogueModel model(catalogue);
    CatalogueFilter filter(&model, catalogue);
    QItemSelectionModel selection(&filter);
    // Deep Reef current, Byte Quest and TETRO DROP selected.
    selection.setCurrentIndex(filter.index(1, 0), QItemSelectionModel::NoUpdate);
    selection.select(filter.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(filter.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    filter.SetText(QStringLiteral("r"));
    QCOMPARE(ShownTitles(filter),
             (QStringList{"Deep Reef", "TETRO DROP", QString::fromUtf8("Poké Farm"),
                          QString::fromUtf8("ゲーム Star")}));
    QCOMPARE(selection.currentIndex().row(), 0);
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(selection.selectedRows().value(0).row(), 1);
    filter.SetText(QString());
    QCOMPARE(selection.currentIndex().row(), 1);  // Deep Reef again
    QCOMPARE(filter.index(selection.currentIndex().row(), 0).data().toString(),
             QStringLiteral("Deep Reef"));
  }

  // 65,535 rows, the catalogue's largest, typed through one key at a time in the real field;
  // each step's rows are checked against the core.
  void aFullCatalogueIsFilteredAsEachKeyIsTyped() {
    RomCatalogue catalogue;
    catalogue.Reserve(65535);
    for (int i = 0; i < 65535; ++i) {
      const std::string n = std::to_string(i);
      Add(catalogue, (i % 7 == 0 ? "Mario " : "Game ") + n, "/roms/set" + n + "/rom" + n + ".gb");
    }
    CatalogueModel model(catalogue);
    QWidget page;
    auto* search = new CatalogueSearch(&page);
    auto* grid = new CatalogueGrid(&model, &page);
    search->Attach(grid);
    page.resize(700, 500);
    grid->setGeometry(0, 40, 700, 460);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    search->FocusField();
    // What the field must show for a text: counted here on the rows as they were made (the
    // titles' "mario " or "game " and the number; the file name "rom" + the number + ".gb").
    auto expected = [&](const std::string& needle) {
      int n = 0;
      for (int i = 0; i < 65535; ++i) {
        const std::string number = std::to_string(i);
        const std::string title = (i % 7 == 0 ? "mario " : "game ") + number;
        const std::string file = "rom" + number + ".gb";
        if (title.find(needle) != std::string::npos || file.find(needle) != std::string::npos) {
          ++n;
        }
      }
      return n;
    };
    std::string typed;
    for (char key : std::string("mario 1")) {
      QTest::keyClick(search->Field(), key);
      typed.push_back(key);
      QCOMPARE(grid->model()->rowCount(), expected(typed));
    }
    QVERIFY(expected("mario 1") > 0 && expected("mario 1") < 65535 / 7);
    QCOMPARE(search->CountLabel()->text(),
             veltor::app::T("%1 / %2 件").arg(expected("mario 1")).arg(65535));
    search->Field()->clear();
    QTest::keyClicks(search->Field(), QStringLiteral("ROM6553"));
    QCOMPARE(grid->model()->rowCount(), 6);  // rom6553 and rom65530 to rom65534
    QCOMPARE(grid->Filter()->CoreRow(0), 6553);
    QTest::keyClick(search->Field(), Qt::Key_Escape);
    QCOMPARE(grid->model()->rowCount(), 65535);
    QCOMPARE(search->CountLabel()->text(), veltor::app::T("%1 件").arg(65535));
  }
};

QTEST_MAIN(CatalogueFilterTest)
#include "catalogue_filter_test.moc"
