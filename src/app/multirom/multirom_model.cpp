#include "app/multirom/multirom_model.h"

#include "base/display_text.h"

namespace veltor::app {

MultiRomModel::MultiRomModel(multirom::MultiRomList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  list_.AddObserver(this);
}

MultiRomModel::~MultiRomModel() { list_.RemoveObserver(this); }

int MultiRomModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || frozen_ ? 0 : list_.Count();
}

int MultiRomModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(catalogue::kColumnCount);
}

QVariant MultiRomModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const auto column = static_cast<catalogue::Column>(index.column());
  return QString::fromStdString(base::DisplayText(list_.Entry(index.row()).Cell(column)));
}

QVariant MultiRomModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(catalogue::kColumnCount)) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const std::string_view heading = catalogue::kColumnHeadings[static_cast<std::size_t>(section)];
  return QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
}

void MultiRomModel::BeforeReset() {
  if (!frozen_) beginResetModel();
}
void MultiRomModel::AfterReset() {
  if (!frozen_) endResetModel();
}
void MultiRomModel::BeforeInsert(int first, int last) {
  if (!frozen_) beginInsertRows(QModelIndex(), first, last);
}
void MultiRomModel::AfterInsert() {
  if (!frozen_) endInsertRows();
}
void MultiRomModel::BeforeRemove(int first, int last) {
  if (!frozen_) beginRemoveRows(QModelIndex(), first, last);
}
void MultiRomModel::AfterRemove() {
  if (!frozen_) endRemoveRows();
}
void MultiRomModel::BeforeMove(int from, int to) {
  if (frozen_) return;
  // Qt names the row the moved one goes before, counted before the move.
  const int destination = to > from ? to + 1 : to;
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination);
}
void MultiRomModel::AfterMove() {
  if (!frozen_) endMoveRows();
}
void MultiRomModel::BeforeReorder() {
  if (!frozen_) emit layoutAboutToBeChanged();
}
void MultiRomModel::AfterReorder() {
  if (frozen_) return;
  const QModelIndexList kept = persistentIndexList();
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged();
}
void MultiRomModel::RowChanged(int row) {
  if (frozen_) return;
  emit dataChanged(index(row, 0), index(row, static_cast<int>(catalogue::kColumnCount) - 1));
}
void MultiRomModel::BeginUpdate() {
  if (frozen_) return;
  beginResetModel();
  frozen_ = true;
  endResetModel();
}
void MultiRomModel::EndUpdate() {
  if (!frozen_) return;
  beginResetModel();
  frozen_ = false;
  endResetModel();
}

}  // namespace veltor::app
