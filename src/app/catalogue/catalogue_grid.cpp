#include "app/catalogue/catalogue_grid.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

#include "app/catalogue/catalogue_model.h"

namespace veltor::app {

namespace {

QColor FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Rows of listed games get the highlight colours under their text, once the catalogue is loaded
// and the setting is on.
class HighlightDelegate final : public QStyledItemDelegate {
 public:
  HighlightDelegate(const RowHighlight& highlight, QObject* parent)
      : QStyledItemDelegate(parent), highlight_(highlight) {}

  // The cell is drawn as any other (text, elision, focus), on the highlight colours.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool marked = index.data(CatalogueModel::kInMultiRomRole).toBool() &&
                        highlight_.enabled && highlight_.enabled();
    if (!marked) return;
    option->backgroundBrush = FromBgr(highlight_.normal);
    option->palette.setColor(QPalette::Highlight, FromBgr(highlight_.selected));
    option->palette.setColor(QPalette::Inactive, QPalette::Highlight, FromBgr(highlight_.selected));
  }

 private:
  const RowHighlight& highlight_;
};

}  // namespace

CatalogueGrid::CatalogueGrid(CatalogueModel* model, QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("SortGrid1"));
  setModel(model);
  setItemDelegate(new HighlightDelegate(highlight_, this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setAccessibleName(QStringLiteral("ROM catalogue"));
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
  heading->setMinimumSectionSize(1);
  heading->setStretchLastSection(false);
  heading->viewport()->installEventFilter(this);
  for (QAbstractButton* corner : findChildren<QAbstractButton*>()) {
    corner->setAccessibleName(QStringLiteral("Select all ROMs"));
  }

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

  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
  QAction* hide = popupMenu2_->addAction(QString::fromUtf8("このコラムを隠す"));
  hide->setObjectName(QStringLiteral("Hidethiscolumn1"));
  connect(hide, &QAction::triggered, this, [this] {
    if (menuColumn_ >= 0) emit HideColumnRequested(menuColumn_);
  });
  QAction* showAll = popupMenu2_->addAction(QString::fromUtf8("すべてのコラムを表示"));
  showAll->setObjectName(QStringLiteral("Showallcolumns1"));
  connect(showAll, &QAction::triggered, this, &CatalogueGrid::ShowAllColumnsRequested);
  QAction* restore = popupMenu2_->addAction(QString::fromUtf8("幅を初期値に戻す"));
  restore->setObjectName(QStringLiteral("Restoredefaultwidths1"));
  connect(restore, &QAction::triggered, this, &CatalogueGrid::RestoreDefaultWidthsRequested);
}

void CatalogueGrid::ApplyColumnOrder(const catalogue::ColumnOrder& order) {
  applyingOrder_ = true;
  QHeaderView* heading = horizontalHeader();
  for (std::size_t g = 0; g < catalogue::kColumnCount; ++g) {
    const int logical = static_cast<int>(catalogue::Index(order.ColumnAt(g)));
    heading->moveSection(heading->visualIndex(logical), static_cast<int>(g));
  }
  applyingOrder_ = false;
}

std::array<int, catalogue::kColumnCount> CatalogueGrid::ColumnWidths() const {
  std::array<int, catalogue::kColumnCount> widths{};
  const QHeaderView* heading = horizontalHeader();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    const int logical = heading->logicalIndex(static_cast<int>(g));
    widths[g] = heading->isSectionHidden(logical) ? 0 : heading->sectionSize(logical);
  }
  return widths;
}

void CatalogueGrid::SetColumnWidth(std::size_t gridColumn, int width) {
  QHeaderView* heading = horizontalHeader();
  const int logical = heading->logicalIndex(static_cast<int>(gridColumn));
  if (width <= 0) {
    heading->hideSection(logical);
  } else {
    heading->showSection(logical);
    heading->resizeSection(logical, width);
  }
}

void CatalogueGrid::SetColumnWidths(const std::array<int, catalogue::kColumnCount>& widths) {
  for (std::size_t g = 0; g < widths.size(); ++g) SetColumnWidth(g, widths[g]);
}

int CatalogueGrid::FittedWidth(std::size_t gridColumn) const {
  const int logical = horizontalHeader()->logicalIndex(static_cast<int>(gridColumn));
  const QFontMetrics cells(font());
  const QFontMetrics heading(horizontalHeader()->font());
  int widest =
      heading.horizontalAdvance(model()->headerData(logical, Qt::Horizontal).toString()) + 15;
  const int rows = model()->rowCount();
  for (int r = 0; r < rows; ++r) {
    widest =
        std::max(widest, cells.horizontalAdvance(model()->index(r, logical).data().toString()));
  }
  return 1 + widest + 1;  // the grid line, the text, one pixel to spare
}

void CatalogueGrid::ApplyScrollBars(bool horizontal) {
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int CatalogueGrid::GridColumnAt(int x) const {
  const int logical = horizontalHeader()->logicalIndexAt(x);
  return logical < 0 ? -1 : horizontalHeader()->visualIndex(logical);
}

void CatalogueGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
      selectionModel()->setCurrentIndex(
          at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    menuColumn_ = GridColumnAt(event->position().toPoint().x());
    popupMenu2_->popup(event->globalPosition().toPoint());
    return;
  }
  QTableView::mousePressEvent(event);
}

void CatalogueGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  emit WidthsReleased();
}

bool CatalogueGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        menuColumn_ = GridColumnAt(mouse->position().toPoint().x());
        popupMenu2_->popup(mouse->globalPosition().toPoint());
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // After the header has handled the release (a click that ends a double-click sorts
      // nothing); then the next click may sort again.
      if (suppressHeadingSort_) {
        QTimer::singleShot(0, this, [this] { suppressHeadingSort_ = false; });
      }
      QTimer::singleShot(0, this, &CatalogueGrid::WidthsReleased);
    }
  }
  return QTableView::eventFilter(watched, event);
}

}  // namespace veltor::app
