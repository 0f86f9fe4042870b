/*
 * Shows the filtered catalogue as a grid and turns keys, clicks, menu items and drags into signals
 * or drag data for others to act on. The view's indexes count shown rows, so what leaves the grid
 * goes through CoreRow first and carries core row numbers. Mouse handling spans several events: a
 * press arms a Ctrl drag, a move starts or cancels it, and the last move's modifiers decide what a
 * double click means. The grid also refits its columns when its viewport changes width while the
 * grid itself does not.
 */
#include "app/catalogue/catalogue_grid.h"
#include "app/common/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/catalogue/catalogue_filter.h"
#include "app/catalogue/catalogue_model.h"
#include "app/common/drag_data.h"
#include "shell/window_rules.h"

namespace veltor::app {

namespace {

// Red sits in the lowest byte: 0xFF8000 becomes red 0, green 128, blue 255.
QColor FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Rows of listed games get the highlight colours under their text, once the catalogue is loaded
// and the setting is on.
class HighlightDelegate final : public QStyledItemDelegate {
 public:
  // The highlight is kept by reference, so colours changed later are used at the next painting; it
  // must outlive any painting by this delegate.
  HighlightDelegate(const RowHighlight& highlight, QObject* parent)
      : QStyledItemDelegate(parent), highlight_(highlight) {}

  // The cell is drawn as any other (text, elision, focus), on the highlight colours.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // Comes first because it fills the option from the index; the changes below adjust that
    // result.
    QStyledItemDelegate::initStyleOption(option, index);
    // The rows of one folder share their paths' beginning: the cut goes in the middle, so the
    // file name stays in sight.
    if (index.column() == static_cast<int>(catalogue::Column::kFile)) {
      option->textElideMode = Qt::ElideMiddle;
    }
    // The callback is tested before it is called, so a highlight without one marks no row.
    const bool marked = index.data(CatalogueModel::kInMultiRomRole).toBool() &&
                        highlight_.enabled && highlight_.enabled();
    if (!marked) return;
    // Unselected cells take the background brush, selected ones the palette's highlight colour, so
    // a marked row needs both.
    option->backgroundBrush = FromBgr(highlight_.normal);
    option->palette.setColor(QPalette::Highlight, FromBgr(highlight_.selected));
    option->palette.setColor(QPalette::Inactive, QPalette::Highlight, FromBgr(highlight_.selected));
  }

 private:
  const RowHighlight& highlight_;
};

}  // namespace

CatalogueGrid::CatalogueGrid(CatalogueModel* model, QWidget* parent) : ColumnGrid(parent) {
  setObjectName(QStringLiteral("SortGrid1"));
  filter_ = new CatalogueFilter(model, model->Catalogue(), this);
  setModel(filter_);
  setItemDelegate(new HighlightDelegate(highlight_, this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  // Moves are then reported without a button held, which keeps lastMoveModifiers_ current for the
  // next double click.
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("ROM catalogue"));
  for (QAbstractButton* corner : findChildren<QAbstractButton*>()) {
    corner->setAccessibleName(QStringLiteral("Select all ROMs"));
  }

  MakePopupMenu("PopupMenu2", "1", T("すべてのコラムを表示"));
  QMenu* menu = PopupMenu();
  menu->addSeparator();
  // Adds a translated item at the menu's end and gives it its object name; the calls below
  // therefore set the menu's order.
  auto item = [&](const char* name, const char* text) {
    QAction* a = menu->addAction(T(text));
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  connect(item("Edit3", "編集"), &QAction::triggered, this, &CatalogueGrid::EditRequested);
  connect(item("AddfiletoMultiROM1", "マルチロムにファイルを追加"), &QAction::triggered, this,
          [this] { emit AddToListRequested(true); });
  connect(
      item("AddfiletoMultiROMwithoutstripping1", "ストリッピング無しでマルチロムにファイルを追加"),
      &QAction::triggered, this, [this] { emit AddToListRequested(false); });
  menu->addSeparator();
  connect(item("ApplyIPSPatch1", "IPSパッチを使用"), &QAction::triggered, this,
          &CatalogueGrid::ApplyIpsRequested);
  connect(item("RuninEmulator1", "エミュレータを起動する"), &QAction::triggered, this,
          &CatalogueGrid::RunInEmulatorRequested);
  QAction* dats = menu->addAction(T("DATと照合"));
  dats->setObjectName(QStringLiteral("CheckagainstDATs1"));
  dats->setToolTip(T("選択したロムをオプションのDATファイルで調べる"));
  connect(dats, &QAction::triggered, this, &CatalogueGrid::CheckDatsRequested);
}

// An invalid index, or one of another model such as the source, gives -1.
int CatalogueGrid::CoreRow(const QModelIndex& index) const {
  return index.isValid() && index.model() == filter_ ? filter_->CoreRow(index.row()) : -1;
}

int CatalogueGrid::CurrentRow() const { return CoreRow(currentIndex()); }

// Qt's selectedRows counts a row only if its every column is selected, and promises no order,
// hence the sort.
std::vector<int> CatalogueGrid::SelectedRows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) {
    const int row = CoreRow(i);
    if (row >= 0) rows.push_back(row);
  }
  // The filter keeps the core's order: top to bottom is the core's order too.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int CatalogueGrid::TopSelectedRow() const {
  const std::vector<int> rows = SelectedRows();
  if (!rows.empty()) return rows.front();
  return CurrentRow();
}

// Prefers the current row, where TopSelectedRow prefers the selection: with rows 3 and 7 selected
// and 7 current, this gives 7 and TopSelectedRow gives 3. Both give -1 if there is neither.
int CatalogueGrid::CommandRow() const {
  const int current = CurrentRow();
  return current >= 0 ? current : TopSelectedRow();
}

// A plain Return on a current row ends here; with a modifier, or without a current row, it goes to
// the base class.
void CatalogueGrid::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
    emit AddCurrentRequested();
    return;
  }
  ColumnGrid::keyPressEvent(event);
}

void CatalogueGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  if (event->button() == Qt::RightButton) {
    // The row under the mouse becomes current; a multiple selection it belongs to stays.
    if (index.isValid()) {
      const bool selected = selectionModel()->isRowSelected(index.row(), QModelIndex());
      selectionModel()->setCurrentIndex(
          index, selected ? QItemSelectionModel::NoUpdate
                          : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    OpenPopupMenu(at, event->globalPosition().toPoint());
    // The base class does not see a right press, so it cannot alter the selection just settled.
    return;
  }
  // Only armed here: the press still goes to the base class, as it may turn out to be a plain Ctrl
  // click. pressRow_ is a shown row, not a core row.
  if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) &&
      index.isValid()) {
    multiDragArmed_ = true;
    pressPoint_ = at;
    pressRow_ = index.row();
  }
  ColumnGrid::mousePressEvent(event);
}

void CatalogueGrid::mouseMoveEvent(QMouseEvent* event) {
  lastMoveModifiers_ = event->modifiers();
  if (multiDragArmed_) {
    const QPoint d = event->position().toPoint() - pressPoint_;
    const bool held =
        (event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ControlModifier);
    // Letting go of Ctrl or the button cancels the drag for good; pressing Ctrl again without a
    // new click does not arm it.
    if (!held) {
      multiDragArmed_ = false;
    } else if (std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5) {
      // Disarmed before the drag starts, since StartRowDrag returns only when the drag is over.
      multiDragArmed_ = false;
      // The Ctrl press may have toggled the pressed row off; it is selected again so that it
      // travels with the others.
      selectionModel()->select(model()->index(pressRow_, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
      StartRowDrag();
      return;
    }
  }
  ColumnGrid::mouseMoveEvent(event);
}

void CatalogueGrid::mouseReleaseEvent(QMouseEvent* event) {
  multiDragArmed_ = false;
  ColumnGrid::mouseReleaseEvent(event);
}

void CatalogueGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid()) {
    // Shift and Ctrl are judged by the last mouse move, not by the double click's own event.
    const bool plain = !(lastMoveModifiers_ & (Qt::ShiftModifier | Qt::ControlModifier));
    emit RowDoubleClicked(CoreRow(index), index.column(), plain);
    return;
  }
  ColumnGrid::mouseDoubleClickEvent(event);
}

// Drags that Qt itself starts carry the same rows and data as the Ctrl drag.
void CatalogueGrid::startDrag(Qt::DropActions) { StartRowDrag(); }

bool CatalogueGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) FollowViewportWidth();
  return ColumnGrid::viewportEvent(event);
}

// Reacts to a vertical scroll bar coming or going, seen as a new viewport width in an unchanged
// grid width. The remembered widths are updated before any return, so the next resize compares
// with this one.
void CatalogueGrid::FollowViewportWidth() {
  const int before = lastViewportWidth_;
  const int now = viewport()->width();
  const bool sameGrid = width() == lastGridWidth_;
  lastGridWidth_ = width();
  lastViewportWidth_ = now;
  if (!sameGrid || before <= 0 || now == before) return;
  const std::array<int, catalogue::kColumnCount> widths = ColumnWidths();
  const std::vector<int> columns(widths.begin(), widths.end());
  int sum = 0;
  for (int w : columns) sum += w;
  std::vector<int> fitted;
  // From 500 to 483 pixels, columns of 490 in all are fitted into 483. Columns wider than 500
  // already ran past the edge and are left alone.
  if (now < before && sum > now && sum <= before) {
    // From 483 back to 500, the limit is 483 * 49 / 50 = 473: columns of 483 in all are scaled up,
    // columns of 400 did not fill the viewport and stay.
    fitted = shell::FitInside(columns, now);  // the bar came: inside again
  } else if (now > before && sum <= before && sum >= before * 49 / 50) {
    // The bar went: the columns that filled the viewport fill it still.
    fitted = shell::FitInside(shell::ScaleColumnsToWidth(columns, now, before), now);
  }
  if (fitted.empty()) return;
  std::array<int, catalogue::kColumnCount> out{};
  // Copies a fixed count, so fitted must hold an entry for each column.
  std::copy_n(fitted.begin(), out.size(), out.begin());
  SetColumnWidths(out);
  emit WidthsReleased();  // the MultiROM list takes them over
}

// Without a fully selected row the current one is dragged alone; with neither the list is empty
// and StartRowDrag does nothing.
std::vector<int> CatalogueGrid::DraggedRows() const {
  std::vector<int> rows = SelectedRows();
  if (rows.empty() && CurrentRow() >= 0) rows.push_back(CurrentRow());
  return rows;
}

void CatalogueGrid::StartRowDrag() {
  const std::vector<int> rows = DraggedRows();
  if (rows.empty()) return;
  // Not deleted here: Qt disposes of the drag object once the drag has ended, and the drag owns
  // its data.
  auto* drag = new QDrag(this);
  drag->setMimeData(MakeDragData(DragKind::kCatalogueRows, rows));
  // Copy is the only action offered, so a drop never asks for the rows to be removed from the
  // catalogue.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace veltor::app
