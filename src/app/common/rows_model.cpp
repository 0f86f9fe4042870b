/*
 * Translates the core's paired before and after row notifications into Qt's model signals, and
 * supplies the row count, column count and headings. The flag frozen_ governs all of it: while it
 * is set the model reports no rows and drops every row notification, because Qt would otherwise
 * hear of changes to rows it has been told do not exist. BeginUpdate and EndUpdate flip it, each
 * inside a model reset of its own.
 */
#include "app/common/rows_model.h"

#include "catalogue/column_order.h"

namespace veltor::app {

int RowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() || frozen_ ? 0 : Rows();
}

int RowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(catalogue::kColumnCount);
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(catalogue::kColumnCount)) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const std::string_view heading = catalogue::kColumnHeadings[static_cast<std::size_t>(section)];
  return QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
}

void RowsModel::BeforeReset() {
  if (!frozen_) beginResetModel();
}
void RowsModel::AfterReset() {
  if (!frozen_) endResetModel();
}
void RowsModel::BeforeInsert(int first, int last) {
  if (!frozen_) beginInsertRows(QModelIndex(), first, last);
}
void RowsModel::AfterInsert() {
  if (!frozen_) endInsertRows();
}
void RowsModel::BeforeRemove(int first, int last) {
  if (!frozen_) beginRemoveRows(QModelIndex(), first, last);
}
void RowsModel::AfterRemove() {
  if (!frozen_) endRemoveRows();
}
void RowsModel::BeforeMove(int from, int to) {
  if (frozen_) return;
  // Qt names the row the moved one goes before, counted before the move.
  const int destination = to > from ? to + 1 : to;
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination);
}
void RowsModel::AfterMove() {
  if (!frozen_) endMoveRows();
}
void RowsModel::BeforeReorder() {
  if (!frozen_) emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}
void RowsModel::AfterReorder() {
  if (frozen_) return;
  // The core sorts without telling where each row went, so indexes kept across a sort (a
  // selection) cannot follow their rows: they are let go rather than left on other games.
  const QModelIndexList kept = persistentIndexList();
  // The new list holds as many invalid indexes as the old one, since Qt pairs the two by position.
  changePersistentIndexList(kept, QModelIndexList(kept.size()));
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
void RowsModel::RowChanged(int row) {
  if (frozen_) return;
  emit dataChanged(index(row, 0), index(row, static_cast<int>(catalogue::kColumnCount) - 1));
}
void RowsModel::BeginUpdate() {
  if (frozen_) return;
  beginResetModel();
  // The flag changes between the two reset calls, so a view that asks again on endResetModel
  // already gets zero rows.
  frozen_ = true;
  endResetModel();
}
void RowsModel::EndUpdate() {
  // Updates do not nest: a second BeginUpdate is ignored, and the first EndUpdate shows the rows
  // again.
  if (!frozen_) return;
  beginResetModel();
  frozen_ = false;
  endResetModel();
}

}  // namespace veltor::app
