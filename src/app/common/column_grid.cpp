/*
 * A table view whose columns can be moved, resized, hidden and fitted, and which reports what the
 * user did through signals. Two column numbers are in play: the logical one is the model's column,
 * the grid column is its present place from the left, and the signals that name a column carry the
 * latter. Widths also go by place, so the order has to be applied before the widths. A model must
 * be set before the order, the widths or a fit are asked for.
 */
#include "app/common/column_grid.h"
#include "app/common/menu_key.h"
#include "app/common/texts.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

namespace veltor::app {

ColumnGrid::ColumnGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // Rows of one fixed height: the view never asks the model about rows it does not show.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  verticalHeader()->setMinimumSectionSize(18);
  QHeaderView* heading = horizontalHeader();
  heading->setSectionsMovable(true);
  heading->setSectionsClickable(true);
  heading->setHighlightSections(false);
  heading->setSectionResizeMode(QHeaderView::Interactive);
  // Lets a column shrink to a single pixel but not to 0, which ColumnWidths uses to mean hidden.
  heading->setMinimumSectionSize(1);
  heading->setStretchLastSection(false);
  // Mouse events on the heading go to its viewport, so the grid sees them only through this
  // filter.
  heading->viewport()->installEventFilter(this);

  // The header also sends this signal for moves made in code; the flag lets through only the
  // user's.
  connect(heading, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
    if (!applyingOrder_) emit ColumnMoved(from, to);
  });
  connect(heading, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (suppressHeadingSort_) return;
    emit HeadingClicked(horizontalHeader()->visualIndex(logical));
  });
  // A double-click on a border fits that column; neither half of a double-click sorts.
  connect(heading, &QHeaderView::sectionHandleDoubleClicked, this, [this](int logical) {
    suppressHeadingSort_ = true;
    emit AutoFitRequested(horizontalHeader()->visualIndex(logical));
  });
  connect(heading, &QHeaderView::sectionDoubleClicked, this,
          [this](int) { suppressHeadingSort_ = true; });
}

void ColumnGrid::MakePopupMenu(const char* menuName, const char* suffix,
                               const QString& showAllText) {
  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName(QString::fromLatin1(menuName));
  const QString n = QString::fromLatin1(suffix);
  QAction* hide = popupMenu_->addAction(T("このコラムを隠す"));
  hide->setObjectName(QStringLiteral("Hidethiscolumn") + n);
  connect(hide, &QAction::triggered, this, [this] {
    // Read when the action fires, not when the menu is built: OpenPopupMenu stores the column each
    // time, or -1 when the menu opened beside the columns.
    if (menuColumn_ >= 0) emit HideColumnRequested(menuColumn_);
  });
  QAction* showAll = popupMenu_->addAction(showAllText);
  showAll->setObjectName(QStringLiteral("Showallcolumns") + n);
  connect(showAll, &QAction::triggered, this, &ColumnGrid::ShowAllColumnsRequested);
  QAction* restore = popupMenu_->addAction(T("幅を初期値に戻す"));
  restore->setObjectName(QStringLiteral("Restoredefaultwidths") + n);
  connect(restore, &QAction::triggered, this, &ColumnGrid::RestoreDefaultWidthsRequested);
}

void ColumnGrid::OpenPopupMenu(const QPoint& viewportPos, const QPoint& globalPos) {
  menuColumn_ = GridColumnAt(viewportPos.x());
  // popup returns at once, which is why the column is kept in a member. Without a call to
  // MakePopupMenu nothing opens.
  if (popupMenu_ != nullptr) popupMenu_->popup(globalPos);
}

void ColumnGrid::keyPressEvent(QKeyEvent* event) {
  if (IsMenuKey(*event)) {
    const QRect cell = visualRect(currentIndex());
    // With no current cell the menu opens near the viewport's top left corner.
    const QPoint at = cell.isValid() ? cell.center() : QPoint(4, 4);
    OpenPopupMenu(at, viewport()->mapToGlobal(at));
    return;
  }
  QTableView::keyPressEvent(event);
}

// Fills the places from the left. To turn A B C into C A B, C moves from 2 to 0, after which A and
// B are already right. Later moves take from places further right, so settled columns stay put.
void ColumnGrid::ApplyColumnOrder(const catalogue::ColumnOrder& order) {
  applyingOrder_ = true;
  QHeaderView* heading = horizontalHeader();
  for (std::size_t g = 0; g < catalogue::kColumnCount; ++g) {
    const int logical = static_cast<int>(catalogue::Index(order.ColumnAt(g)));
    // The current place is looked up anew each time because every move shifts the columns in
    // between.
    heading->moveSection(heading->visualIndex(logical), static_cast<int>(g));
  }
  applyingOrder_ = false;
}

std::array<int, catalogue::kColumnCount> ColumnGrid::ColumnWidths() const {
  std::array<int, catalogue::kColumnCount> widths{};
  const QHeaderView* heading = horizontalHeader();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    const int logical = heading->logicalIndex(static_cast<int>(g));
    widths[g] = heading->isSectionHidden(logical) ? 0 : heading->sectionSize(logical);
  }
  return widths;
}

void ColumnGrid::SetColumnWidth(std::size_t gridColumn, int width) {
  QHeaderView* heading = horizontalHeader();
  const int logical = heading->logicalIndex(static_cast<int>(gridColumn));
  if (width <= 0) {
    heading->hideSection(logical);
  } else {
    heading->showSection(logical);
    heading->resizeSection(logical, width);
  }
}

// Takes the array ColumnWidths returns: a 0 hides the column at that place, anything above shows
// it at that width.
void ColumnGrid::SetColumnWidths(const std::array<int, catalogue::kColumnCount>& widths) {
  for (std::size_t g = 0; g < widths.size(); ++g) SetColumnWidth(g, widths[g]);
}

// A heading 40 wide counts as 55; with a widest cell of 70 the result is 72. Every row is
// measured, so the cost grows with the list.
int ColumnGrid::FittedWidth(std::size_t gridColumn) const {
  const int logical = horizontalHeader()->logicalIndex(static_cast<int>(gridColumn));
  const QFontMetrics cells(font());
  const QFontMetrics heading(horizontalHeader()->font());
  // Every row's text, those a filter hides too: the width stays right when they are shown again.
  const QAbstractItemModel* rows = model();
  if (const auto* filter = qobject_cast<const QAbstractProxyModel*>(rows)) {
    // The logical number is used on the source model unchanged, so the filter must keep the
    // columns as they are.
    rows = filter->sourceModel();
  }
  int widest = heading.horizontalAdvance(rows->headerData(logical, Qt::Horizontal).toString()) + 15;
  const int count = rows->rowCount();
  for (int r = 0; r < count; ++r) {
    widest = std::max(widest, cells.horizontalAdvance(rows->index(r, logical).data().toString()));
  }
  return 1 + widest + 1;  // the grid line, the text, one pixel to spare
}

void ColumnGrid::ApplyScrollBars(bool horizontal) {
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// For code that needs the final geometry before control returns to the event loop. Only this
// grid's own events of the two kinds are delivered; the rest stay queued.
void ColumnGrid::SettleLayout() {
  executeDelayedItemsLayout();  // the rows' layout and the scroll bars' ranges
  // The scroll area shows or hides a bar on a queued call and lays its viewport out on a posted
  // request: both run here, and the viewport's resize reaches the grid at once.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
}

void ColumnGrid::SetColumnsMovable(bool movable) {
  horizontalHeader()->setSectionsMovable(movable);
}

// The heading and the cells scroll sideways together, so x may come from either viewport. Right of
// the last column the result is -1.
int ColumnGrid::GridColumnAt(int x) const {
  const int logical = horizontalHeader()->logicalIndexAt(x);
  return logical < 0 ? -1 : horizontalHeader()->visualIndex(logical);
}

void ColumnGrid::mouseReleaseEvent(QMouseEvent* event) {
  // The base class finishes first, so receivers of the signal find the grid in its settled state.
  QTableView::mouseReleaseEvent(event);
  emit WidthsReleased();
}

bool ColumnGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        OpenPopupMenu(mouse->position().toPoint(), mouse->globalPosition().toPoint());
        // Consumed, so the heading doesn't take the right button for the start of a click or a
        // drag.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // After the header has handled the release (a click that ends a double-click sorts
      // nothing); then the next click may sort again.
      if (suppressHeadingSort_) {
        QTimer::singleShot(0, this, [this] { suppressHeadingSort_ = false; });
      }
      // The filter runs before the header sees the release, so the signal waits for the event
      // loop. It follows any release on the heading, even one that changed no width.
      QTimer::singleShot(0, this, &ColumnGrid::WidthsReleased);
    }
  }
  return QTableView::eventFilter(watched, event);
}

}  // namespace veltor::app
