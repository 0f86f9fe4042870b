#include "app/catalogue/catalogue_model.h"

#include "base/display_text.h"
#include "catalogue/column_order.h"

namespace veltor::app {

CatalogueModel::CatalogueModel(catalogue::RomCatalogue& catalogue, QObject* parent)
    : QAbstractTableModel(parent), catalogue_(catalogue) {
  catalogue_.AddObserver(this);
}

CatalogueModel::~CatalogueModel() { catalogue_.RemoveObserver(this); }

int CatalogueModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || frozen_ ? 0 : catalogue_.Count();
}

int CatalogueModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(catalogue::kColumnCount);
}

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

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(catalogue::kColumnCount)) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const std::string_view heading = catalogue::kColumnHeadings[static_cast<std::size_t>(section)];
  return QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
}

void CatalogueModel::BeforeReset() {
  if (!frozen_) beginResetModel();
}
void CatalogueModel::AfterReset() {
  if (!frozen_) endResetModel();
}
void CatalogueModel::BeforeInsert(int first, int last) {
  if (!frozen_) beginInsertRows(QModelIndex(), first, last);
}
void CatalogueModel::AfterInsert() {
  if (!frozen_) endInsertRows();
}
void CatalogueModel::BeforeReorder() {
  if (!frozen_) emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}
void CatalogueModel::AfterReorder() {
  if (frozen_) return;
  // The core sorts without telling where each row went, so indexes kept across a sort (a
  // selection) cannot follow their rows: they are let go rather than left on other games.
  const QModelIndexList kept = persistentIndexList();
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
void CatalogueModel::RowChanged(int row) {
  if (frozen_) return;
  emit dataChanged(index(row, 0), index(row, static_cast<int>(catalogue::kColumnCount) - 1));
}

void CatalogueModel::BeginUpdate() {
  if (frozen_) return;
  beginResetModel();
  frozen_ = true;
  endResetModel();
}

void CatalogueModel::EndUpdate() {
  if (!frozen_) return;
  beginResetModel();
  frozen_ = false;
  endResetModel();
}

}  // namespace veltor::app
