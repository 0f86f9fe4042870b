// The yardstick of the window's start: a Qt Widgets program that shows nothing but a table of
// 65,535 rows (the catalogue's largest) over a model that makes its texts when asked, in a window
// of the catalogue's default size. No program folder, no settings, no load: what any Qt program
// on the same display pays before a screen reader can read its first row.
#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>

namespace {

class Rows final : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 65535; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 10; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return index.column() == 0 ? QStringLiteral("GAME %1").arg(index.row() + 1)
                               : QStringLiteral("-");
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  Rows rows;
  QTableView table;
  table.setModel(&rows);
  table.resize(800, 550);
  table.show();
  return QApplication::exec();
}
