#include "app/catalogue/catalogue_search.h"
#include "app/common/texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

#include "app/catalogue/catalogue_filter.h"
#include "app/catalogue/catalogue_grid.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::app {

void CatalogueSearchEdit::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
      case Qt::Key_Escape:
        emit EscapePressed();
        return;
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        emit ToRowsPressed();
        return;
      default:
        break;
    }
  }
  QLineEdit::keyPressEvent(event);
}

CatalogueSearch::CatalogueSearch(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CatalogueSearchBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 4, 2);
  row->setSpacing(6);
  field_ = new CatalogueSearchEdit(this);
  field_->setObjectName(QStringLiteral("CatalogueSearch"));
  field_->setPlaceholderText(T("タイトルかファイル名で絞り込む (Ctrl+F)"));
  field_->setAccessibleName(T("ロムを検索"));
  field_->setToolTip(T("タイトルかファイル名にこの文字を含むロムだけを表示 (Escで消去)"));
  // Qt's clear button shows only over some text, and making it looks its icon up in the icon
  // theme (the theme's index, the image format plug-ins): a few milliseconds of every start for
  // a button nobody sees yet. It is made with the first letter typed.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) EnableClearButton();
  });
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("CatalogueCount"));
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(field_, 1);
  row->addWidget(count_);
  ReserveCountRoom();
}

void CatalogueSearch::ReserveCountRoom() {
  // A label of a fixed size asks nothing of the layout when its text changes: otherwise every
  // new count (each key typed, the end of each scan) would lay out and repaint the whole page
  // and the tab set around it.
  const QString widest =
      T("%1 / %2 件").arg(catalogue::kMaxCatalogueRows).arg(catalogue::kMaxCatalogueRows);
  const QFontMetrics metrics = count_->fontMetrics();
  count_->setFixedSize(metrics.horizontalAdvance(widest) + 2 * count_->margin() + 4,
                       std::max(metrics.height(), count_->minimumSizeHint().height()));
}

void CatalogueSearch::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) ReserveCountRoom();
}

void CatalogueSearch::EnableClearButton() {
  if (field_->isClearButtonEnabled()) return;
  field_->setClearButtonEnabled(true);
  // The clear button is Qt's; it is named like every other button.
  for (QAction* a : field_->findChildren<QAction*>()) {
    a->setText(T("検索を消去"));
    a->setToolTip(T("検索を消去"));
  }
  for (QAbstractButton* b : field_->findChildren<QAbstractButton*>()) {
    b->setAccessibleName(T("検索を消去"));
  }
}

void CatalogueSearch::Attach(CatalogueGrid* grid) {
  grid_ = grid;
  CatalogueFilter* filter = grid_->Filter();
  connect(field_, &QLineEdit::textChanged, this, [this, filter](const QString& text) {
    filter->SetText(text);
    // The current row stays in sight when it is still shown.
    if (grid_->currentIndex().isValid()) grid_->scrollTo(grid_->currentIndex());
  });
  connect(field_, &CatalogueSearchEdit::EscapePressed, this, [this] {
    field_->clear();
    ToGrid();
  });
  connect(field_, &CatalogueSearchEdit::ToRowsPressed, this, &CatalogueSearch::ToGrid);
  connect(filter, &CatalogueFilter::ShownRowsChanged, this, &CatalogueSearch::ShowCount);
  ShowCount();
}

void CatalogueSearch::FocusField() {
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void CatalogueSearch::ToGrid() {
  grid_->setFocus(Qt::OtherFocusReason);
  // A row to act on: the current one when it is shown, else the first found.
  if (!grid_->currentIndex().isValid() && grid_->model()->rowCount() > 0) {
    grid_->setCurrentIndex(grid_->model()->index(0, 0));
  }
  if (grid_->currentIndex().isValid()) grid_->scrollTo(grid_->currentIndex());
}

void CatalogueSearch::ShowCount() {
  const CatalogueFilter* filter = grid_->Filter();
  const int shown = filter->rowCount();
  const int all = filter->CoreRowCount();
  count_->setText(filter->Filtering() ? T("%1 / %2 件").arg(shown).arg(all) : T("%1 件").arg(all));
}

}  // namespace veltor::app
