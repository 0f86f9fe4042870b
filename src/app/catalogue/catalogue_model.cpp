#include "app/catalogue/catalogue_model.h"

#include "base/display_text.h"
#include "catalogue/column_order.h"

namespace veltor::app {

CatalogueModel::CatalogueModel(catalogue::RomCatalogue& catalogue, QObject* parent)
    : RowsModel(parent), catalogue_(catalogue) {
  catalogue_.AddObserver(this);
}

CatalogueModel::~CatalogueModel() { catalogue_.RemoveObserver(this); }

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const catalogue::CatalogueRow& row = catalogue_.Entry(index.row());
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    // Titles and paths are bytes as the files hold them; what is not UTF-8 reads as the
    // Windows code page the older tools wrote.
    const auto column = static_cast<catalogue::Column>(index.column());
    return QString::fromStdString(base::DisplayText(row.Cell(column)));
  }
  if (role == kInMultiRomRole) return row.Data(catalogue::RowData::kInMultiRom) == "1";
  return {};
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const {
  const Qt::ItemFlags f = QAbstractTableModel::flags(index);
  return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
}

}  // namespace veltor::app
