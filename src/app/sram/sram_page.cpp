/*
 * Lays out the SRAM page: a tool row, the grid of games with saves, a status memo and a popup
 * menu. The page starts no transfer itself; buttons and menu items call the hooks it was given,
 * passing the selected row counted from 1. The grid's model reads the manager's rows directly,
 * without a copy, so BeginAnalysis must come before those rows are replaced and ShowManager after.
 * The manager may be null, in which case the grid and memo stay empty.
 */
#include "app/sram/sram_page.h"
#include "app/common/read_only_grid.h"
#include "app/common/texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/artwork.h"
#include "app/common/menu_key.h"
#include "base/display_text.h"
#include "sram/sram_manager.h"

namespace veltor::app {

int SramModel::rowCount(const QModelIndex& parent) const {
  // A null manager gives no rows, and that is also what keeps data() from reading through the null
  // pointer.
  return parent.isValid() || manager_ == nullptr ? 0 : static_cast<int>(manager_->rows.size());
}

int SramModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SramModel::data(const QModelIndex& index, int role) const {
  // The check fails for a row beyond rowCount, so the index below stays within the manager's rows.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
      (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
    return {};
  }
  const sram::SramRow& row = manager_->rows[static_cast<std::size_t>(index.row())];
  return QString::fromStdString(base::DisplayText(index.column() == 0 ? row.title : row.sizeText));
}

QVariant SramModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return section == 0 ? QStringLiteral("ROM Title") : QStringLiteral("SRAM");
}

SramPage::SramPage(const sram::SramManager* manager, Hooks hooks, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      hooks_(std::move(hooks)),
      model_(std::make_unique<SramModel>(manager)) {
  setObjectName(QStringLiteral("TabSheet2"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  auto* tools = new QHBoxLayout;
  QToolButton* save = art::MakeToolButton("SpeedButton11", art::Tool::kSaveSram,
                                          T("選択されたゲームからPCへSRAMを転送する"), this);
  QToolButton* load = art::MakeToolButton("SpeedButton10", art::Tool::kLoadSram,
                                          T("選択されたゲームのSRAMをPCから転送する."), this);
  QToolButton* backups =
      art::MakeToolButton("SpeedButtonBackups", art::Tool::kBackups, T("SRAMのバックアップ"), this);
  backups->setText(T("バックアップ"));
  backups->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Measured after the text and style are set, as both change the size hint: a hint of 100 gives a
  // width of 108.
  backups->setFixedSize(backups->sizeHint().width() + 8, 32);
  for (QToolButton* b : {save, load, backups}) tools->addWidget(b);
  // Saves for emulators: exactly the game's RAM, where our own form fills small saves up.
  forEmulator_ = new QCheckBox(T("エミュレータ用に保存"), this);
  forEmulator_->setObjectName(QStringLiteral("CheckBoxForEmulator"));
  forEmulator_->setToolTip(
      T("ゲームのRAMだけを保存します（2 kbitは512バイト）。エミュレータが読む形式です"));
  tools->addWidget(forEmulator_);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("RateLabel"));
  // Hidden from the start; a transfer gets the label through RateLabel() to show its progress
  // there.
  rate_->hide();
  tools->addWidget(rate_);
  tools->addStretch();
  column->addLayout(tools);
  connect(save, &QToolButton::clicked, this, [this] {
    // The selection is read at the moment of the click. It can be 0 when no row is chosen, and the
    // hook has to cope with that.
    if (hooks_.save) hooks_.save(SelectedRow());
  });
  connect(load, &QToolButton::clicked, this, [this] {
    if (hooks_.load) hooks_.load(SelectedRow());
  });
  connect(backups, &QToolButton::clicked, this, [this] {
    if (hooks_.showBackups) hooks_.showBackups();
  });

  grid_ = MakeReadOnlyGrid("StringGrid2", QStringLiteral("Games with saves on the cartridge"),
                           model_.get(), this);
  grid_->verticalHeader()->setDefaultSectionSize(16);
  // The height is fixed, so rows can be neither dragged taller nor grown by their contents.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setSectionsMovable(false);
  grid_->horizontalHeader()->setStretchLastSection(false);
  // Mouse presses in a scroll area arrive at the viewport and key presses at the grid itself, so
  // eventFilter has to watch both.
  grid_->viewport()->installEventFilter(this);
  grid_->installEventFilter(this);  // the menu key
  column->addWidget(grid_, 3);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setAccessibleName(QStringLiteral("SRAM status"));
  memo_->setReadOnly(true);
  QPalette p = memo_->palette();
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, QColor(0x00, 0xFF, 0x00));  // lime
  memo_->setPalette(p);
  column->addWidget(memo_, 2);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenu4"));
  // Adds one menu entry. The inner lambda keeps its own copy of `run`, because the entries are
  // triggered long after this constructor's locals are gone.
  auto item = [&](const char* name, const char* text, std::function<void()> run) {
    QAction* a = menu_->addAction(T(text));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [run] {
      if (run) run();
    });
  };
  // The entries use the same hooks as the buttons and appear in the order they are added here.
  item("Loadmarked1", "選択を読込 (PC --> SRAM)", [this] {
    if (hooks_.load) hooks_.load(SelectedRow());
  });
  item("Savemarked1", "選択を保存 (SRAM --> PC)", [this] {
    if (hooks_.save) hooks_.save(SelectedRow());
  });
  item("ReanalyseCart1", "カートを再読込", [this] {
    if (hooks_.reanalyse) hooks_.reanalyse();
  });
  menu_->addSeparator();
  item("RestoreDefaultwidths3", "幅を初期値に戻す", [this] {
    if (hooks_.restoreWidths) hooks_.restoreWidths();
  });
}

// Must be followed by ShowManager, which ends the reset; until then the grid must not rely on the
// old rows.
void SramPage::BeginAnalysis() { model_->Begin(); }

void SramPage::ShowManager() {
  // Ended first, so that the row count and selection used below belong to the new rows.
  model_->End();
  QString text;
  if (manager_ != nullptr) {
    for (const std::string& line : manager_->memo) {
      text += QString::fromStdString(base::DisplayText(line)) + QLatin1Char('\n');
    }
  }
  // Trimming removes the line break that the loop leaves after the last line.
  memo_->setPlainText(text.trimmed());
  // Keeps the latest lines in view when the memo is longer than its box.
  memo_->moveCursor(QTextCursor::End);
  // A selection that is still there is left alone; otherwise the first game is chosen, so that the
  // transfer buttons have a row to work on.
  if (model_->rowCount() > 0 && SelectedRow() == 0) SelectRow(1);
}

int SramPage::SelectedRow() const {
  // Model rows count from 0, so model row 2 is returned as 3. With no full row selected the
  // current cell decides, and 0 is left to mean none.
  const QModelIndexList rows = grid_->selectionModel()->selectedRows();
  if (!rows.isEmpty()) return rows.front().row() + 1;
  return grid_->currentIndex().isValid() ? grid_->currentIndex().row() + 1 : 0;
}

void SramPage::SelectRow(int row) {
  // Row 0 and rows past the end are ignored, so a caller can hand back a row number from before a
  // refresh.
  if (row < 1 || row > model_->rowCount()) return;
  grid_->selectRow(row - 1);
}

bool SramPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      IsMenuKey(*static_cast<QKeyEvent*>(event))) {
    OpenMenuAtCurrent(*grid_, *menu_);
    // The key is used up here, so the grid does not act on it as well.
    return true;
  }
  if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      // The event was sent to the viewport, so its position is already in the coordinates that
      // indexAt expects.
      const QModelIndex at = grid_->indexAt(mouse->position().toPoint());
      // The row under the pointer is selected before the menu opens, because the entries read the
      // selection when they run. A click below the last row keeps the present selection and still
      // opens the menu.
      if (at.isValid()) grid_->selectRow(at.row());
      menu_->popup(mouse->globalPosition().toPoint());
      // The grid never sees this press, so its own handling cannot change the selection again.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace veltor::app
