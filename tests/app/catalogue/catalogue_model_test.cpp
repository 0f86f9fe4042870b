// The catalogue grid's model over the core's rows: every change the core makes reaches a view
// as the matching model signal, and what the view reads is the core's row.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "app/catalogue/catalogue_model.h"
#include "catalogue/rom_catalogue.h"

using veltor::app::CatalogueModel;
using veltor::catalogue::Column;
using veltor::catalogue::ColumnOrder;
using veltor::catalogue::RomCatalogue;
using veltor::catalogue::TRowInfo;

namespace {

TRowInfo Row(const char* title, const char* file, std::int32_t size) {
  TRowInfo info;
  info.title = title;
  info.file = file;
  info.crc = "12AB";
  info.cc = "3C";
  info.size = size;
  return info;
}

}  // namespace

class CatalogueModelTest : public QObject {
  Q_OBJECT

 private slots:
  void followsEveryChangeOfTheCore() {
    RomCatalogue catalogue;
    CatalogueModel model(catalogue);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    QCOMPARE(model.columnCount(), 9);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Title"));
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("MBit"));

    catalogue.AddCatalogueRow(Row("Zeta", "/roms/zeta.gb", 65536));
    catalogue.AddCatalogueRow(Row("Alpha", "/roms/alpha.gb", 32768));
    catalogue.AddCatalogueRow(Row("Mid\xe9", "/roms/mid.gb", 131072));  // Windows-1252 byte
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 0).data().toString(), QString::fromUtf8("Mid\u00e9"));
    QCOMPARE(model.index(0, static_cast<int>(Column::kFile)).data().toString(),
             QStringLiteral("/roms/zeta.gb"));

    // A heading-click sort: the same rows in another order, read from the core again.
    QPersistentModelIndex kept = model.index(0, 0);
    catalogue.SortCatalogue(0, false, ColumnOrder());
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Alpha"));
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("Zeta"));
    QVERIFY(!kept.isValid());  // not left pointing at another game

    catalogue.UpdateEntry(1, [](veltor::catalogue::CatalogueRow& r) {
      r.SetCell(Column::kMBit, "0.5");
      r.SetData(veltor::catalogue::RowData::kInMultiRom, "1");
    });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.index(1, static_cast<int>(Column::kMBit)).data().toString(),
             QStringLiteral("0.5"));
    QCOMPARE(model.index(1, 0).data(CatalogueModel::kInMultiRomRole).toBool(), true);
    QCOMPARE(model.index(0, 0).data(CatalogueModel::kInMultiRomRole).toBool(), false);

    catalogue.ClearCatalogue();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(resets.count(), 1);
  }

  void aScanIsShownOnceItIsOver() {
    RomCatalogue catalogue;
    catalogue.AddCatalogueRow(Row("Old", "/roms/old.gb", 32768));
    CatalogueModel model(catalogue);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // What a scan does: cleared, frozen, rows in, sorted, a row stripped, thawed.
    catalogue.ClearCatalogue();
    catalogue.BeginUpdate();
    for (int i = 0; i < 100; ++i) {
      catalogue.AddCatalogueRow(Row("Game", ("/roms/" + std::to_string(i) + ".gb").c_str(), 32768));
      QCOMPARE(model.rowCount(), 0);  // a view looking now sees no half-made catalogue
    }
    catalogue.SortCatalogue(0, false, ColumnOrder());
    catalogue.UpdateEntry(
        5, [](veltor::catalogue::CatalogueRow& r) { r.SetCell(Column::kMBit, "1"); });
    catalogue.EndUpdate();
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(resets.count(), 3);  // the clear, the freeze, the thaw
    QCOMPARE(model.index(99, static_cast<int>(Column::kFile)).data().toString().toStdString(),
             std::string(catalogue.Entry(99).Cell(Column::kFile)));
  }

  void letsGoOfTheCatalogueWhenDestroyed() {
    RomCatalogue catalogue;
    {
      CatalogueModel model(catalogue);
      catalogue.AddCatalogueRow(Row("One", "/roms/one.gb", 32768));
    }
    // No observer is left behind to be called on a dead model.
    catalogue.AddCatalogueRow(Row("Two", "/roms/two.gb", 32768));
    CatalogueModel again(catalogue);
    QCOMPARE(again.rowCount(), 2);
  }
};

QTEST_GUILESS_MAIN(CatalogueModelTest)
#include "catalogue_model_test.moc"
