/*
 * Turns clicks, keys and drags on the list's rows into signals and leaves the list itself
 * unchanged. A row the user picks runs through the selection model into currentChanged, which
 * reports it; ShowCurrent takes the same path with showing_ raised, so it stays silent. A reorder
 * starts with a left press that notes the row, goes on in a move that puts the row number into a
 * QDrag, and ends in dropEvent, which reads the number back from the mime data.
 */
#include "app/multirom/multirom_grid.h"
#include "app/common/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "app/common/drag_data.h"
#include "app/multirom/multirom_model.h"

namespace veltor::app {

MultiRomGrid::MultiRomGrid(MultiRomModel* model, QWidget* parent) : ColumnGrid(parent) {
  setObjectName(QStringLiteral("StringGrid1"));
  setModel(model);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  setAccessibleName(QStringLiteral("MultiROM list"));
  for (QAbstractButton* corner : findChildren<QAbstractButton*>()) {
    corner->setAccessibleName(QStringLiteral("MultiROM list corner"));
  }

  MakePopupMenu("PopupMenu3", "2", T("すべてのコラムを表示する"));
  QMenu* menu = PopupMenu();
  menu->addSeparator();
  auto item = [&](const char* name, const char* text, void (MultiRomGrid::*signal)()) {
    QAction* a = menu->addAction(T(text));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, signal);
  };
  item("DeleteROMfromList1", "リスト読込", &MultiRomGrid::LoadListRequested);
  item("SaveList1", "リスト保存", &MultiRomGrid::SaveListRequested);
  menu->addSeparator();
  item("RemovemarkedROM1", "ロム消去", &MultiRomGrid::RemoveRequested);
  item("ClearList1", "リスト消去", &MultiRomGrid::ClearRequested);
  menu->addSeparator();
  item("FlashMultiROM1", "マルチロムを書込む", &MultiRomGrid::FlashRequested);
  item("SaveMultiROMtodisk1", "マルチロムをディスクに保存", &MultiRomGrid::SaveImageRequested);
}

int MultiRomGrid::EntryAt(const QPoint& viewportPos) const {
  // Only the height counts, so a point to the right of the last column still hits its row; below
  // the last row rowAt gives -1.
  const int row = rowAt(viewportPos.y());
  return row < 0 || row >= model()->rowCount() ? -1 : row;
}

void MultiRomGrid::ShowCurrent(int entry) {
  // setCurrentIndex calls currentChanged before it returns; without the flag the row shown here
  // would come back as EntrySelected, as though the user had picked it.
  showing_ = true;
  if (entry < 0 || entry >= model()->rowCount()) {
    selectionModel()->clearSelection();
  } else {
    const QModelIndex at = model()->index(entry, 0);
    selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
  }
  showing_ = false;
}

void MultiRomGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  ColumnGrid::currentChanged(current, previous);
  // Moving between columns of one row reports nothing. An invalid previous index has row -1, so
  // the first row chosen is reported.
  if (!showing_ && current.isValid() && current.row() != previous.row()) {
    emit EntrySelected(current.row());
  }
}

void MultiRomGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int entry = EntryAt(at);
  if (event->button() == Qt::RightButton) {
    // The list's menu opens over a row, not over the empty space below them, and acts on that
    // row: it becomes the list's current one first.
    if (entry >= 0) {
      // Already the view's current row, the list may still have another one current.
      if (currentIndex().row() == entry) emit EntrySelected(entry);
      // A different row is reported from here through currentChanged, so EntrySelected goes out
      // once in either case, and before the menu opens.
      selectionModel()->setCurrentIndex(
          model()->index(entry, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      OpenPopupMenu(at, event->globalPosition().toPoint());
    }
    return;
  }
  dragRow_ = event->button() == Qt::LeftButton ? entry : -1;
  pressPoint_ = at;
  ColumnGrid::mousePressEvent(event);
}

void MultiRomGrid::mouseMoveEvent(QMouseEvent* event) {
  // With a start distance of 10, a pointer 6 right and 4 down of the press (6 + 4 = 10) begins the
  // drag; 5 and 4 does not.
  if (dragRow_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - pressPoint_).manhattanLength() >=
          QApplication::startDragDistance()) {
    const int row = dragRow_;
    // Cleared before exec, which does not return until the drag ends, so no later move starts a
    // second drag from the same press.
    dragRow_ = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDragData(DragKind::kListRow, {row}));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    return;
  }
  ColumnGrid::mouseMoveEvent(event);
}

void MultiRomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid()) {
    emit EntryDoubleClicked(index.row(), index.column());
    return;
  }
  ColumnGrid::mouseDoubleClickEvent(event);
}

void MultiRomGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    emit DeletePressed();
    return;
  }
  ColumnGrid::keyPressEvent(event);
}

bool MultiRomGrid::Accepts(const QMimeData* mime) const {
  // Asked anew at enter, move and drop, so a lock that sets in during a drag still refuses the
  // drop.
  if (DropsLocked(this)) return false;
  return DraggedRows(mime, DragKind::kCatalogueRows) || DraggedRows(mime, DragKind::kListRow) ||
         HasDroppedFiles(mime);
}

void MultiRomGrid::dragEnterEvent(QDragEnterEvent* event) {
  if (Accepts(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MultiRomGrid::dragMoveEvent(QDragMoveEvent* event) {
  if (Accepts(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MultiRomGrid::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!Accepts(mime)) {
    event->ignore();
    return;
  }
  const int entry = EntryAt(event->position().toPoint());
  if (const auto rows = DraggedRows(mime, DragKind::kCatalogueRows)) {
    event->acceptProposedAction();
    emit CatalogueRowsDropped(*rows, ListDropPoint{entry});
  } else if (const auto moved = DraggedRows(mime, DragKind::kListRow)) {
    event->acceptProposedAction();
    // Row 4 let go over row 1 emits (4, 1), counted from 0. Below the rows entry is -1 and no move
    // is reported, while catalogue rows are passed on with that -1.
    if (!moved->empty() && entry >= 0) emit ListRowDropped(moved->front(), entry);
  } else if (HasDroppedFiles(mime)) {
    event->acceptProposedAction();
    emit FilesDropped(DroppedFiles(mime));
  } else {
    event->ignore();
  }
}

}  // namespace veltor::app
