/*
 * Shows the kept SRAM backups in a read-only grid and hands a chosen one to a callback that writes
 * it back. The dialog knows nothing of files or the cartridge: one function passed to it supplies
 * the list, another does the restore. The constructor builds an empty grid, and Reload fills it by
 * calling the list function, resetting the model and refitting the widths. A click on restore
 * leads back to Reload when the callback answers true.
 */
#include "app/sram/backups_dialog.h"
#include "app/common/on_screen.h"
#include "app/common/read_only_grid.h"
#include "app/common/texts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/display_text.h"

namespace veltor::app {

namespace {

// "20261222-084512" as "2026-12-22 08:45:12".
QString StampText(const std::string& stamp) {
  // A stamp of any other length is shown as it is, so the substr calls below stay within the text.
  if (stamp.size() != 15) return QString::fromStdString(stamp);
  // Positions 0-3, 4-5 and 6-7 hold the date, 8 the dash that is skipped, and 9-10, 11-12 and
  // 13-14 the time.
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(QString::fromStdString(stamp.substr(0, 4)), QString::fromStdString(stamp.substr(4, 2)),
           QString::fromStdString(stamp.substr(6, 2)), QString::fromStdString(stamp.substr(9, 2)),
           QString::fromStdString(stamp.substr(11, 2)),
           QString::fromStdString(stamp.substr(13, 2)));
}

}  // namespace

void BackupsModel::Set(std::vector<sram::SramBackup> backups) {
  // The rows must change between the begin and end calls, as views drop their indexes and
  // selection on a reset.
  beginResetModel();
  backups_ = std::move(backups);
  endResetModel();
}

int BackupsModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent counts none.
  return parent.isValid() ? 0 : static_cast<int>(backups_.size());
}

int BackupsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant BackupsModel::data(const QModelIndex& index, int role) const {
  // This also rejects rows and columns beyond the current counts, so the row can index backups_
  // below without a check of its own.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
      (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
    return {};
  }
  const sram::SramBackup& b = backups_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return StampText(b.stamp);
    case 1:  // a cartridge that was still blank has no title
      return b.cartridge.empty() ? QStringLiteral("-")
                                 : QString::fromStdString(base::DisplayText(b.cartridge));
    // Column 2, the last that checkIndex lets through.
    default: {
      QStringList games;
      for (const std::string& g : b.games) games << QString::fromStdString(base::DisplayText(g));
      // One game a line: a whole line of them was cut after the second game.
      return games.join(QStringLiteral("\n"));
    }
  }
}

QVariant BackupsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  static const char* kHeadings[] = {"日付", "カートリッジ", "ゲーム"};
  // The section indexes the array directly, so the headings and the 3 in columnCount must change
  // together.
  return T(kHeadings[section]);
}

BackupsDialog::BackupsDialog(std::function<std::vector<sram::SramBackup>()> list,
                             std::function<bool(const sram::SramBackup&)> restore, QWidget* parent)
    : QDialog(parent), list_(std::move(list)), restoreBackup_(std::move(restore)) {
  setObjectName(QStringLiteral("BackupsDialog"));
  setWindowTitle(T("SRAMのバックアップ - VELTOR"));
  auto* column = new QVBoxLayout(this);
  grid_ =
      MakeReadOnlyGrid("BackupsGrid", QStringLiteral("SRAM backups, newest first"), &model_, this);
  grid_->horizontalHeader()->setStretchLastSection(true);
  // Each row as tall as its list of games, each game on its own line.
  grid_->setWordWrap(false);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  column->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  restore_ = new QPushButton(T("復元"), this);
  restore_->setObjectName(QStringLiteral("RestoreButton"));
  restore_->setToolTip(QStringLiteral("Writes the chosen backup back onto the cartridge"));
  auto* close = new QPushButton(QStringLiteral("OK"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  buttons->addStretch();
  buttons->addWidget(restore_);
  buttons->addWidget(close);
  column->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(restore_, &QPushButton::clicked, this, [this] {
    const QModelIndexList rows = grid_->selectionModel()->selectedRows();
    // Nothing happens without a selected row, or when the dialog was given no restore function.
    if (rows.isEmpty() || !restoreBackup_) return;
    // A copy, not a reference: the callback opens boxes that let other events run, and a Reload in
    // the meantime would replace the vector this row lives in.
    const sram::SramBackup chosen = model_.Backups()[static_cast<std::size_t>(rows.front().row())];
    if (restoreBackup_(chosen)) Reload();
  });
  resize(640, 320);
}

// The two left columns are fitted after the new rows are in, as their widths depend on the texts.
// The cast to the base class is needed because QTableView makes sizeHintForColumn protected.
void BackupsDialog::Reload() {
  model_.Set(list_ ? list_() : std::vector<sram::SramBackup>{});
  grid_->resizeColumnToContents(0);
  grid_->resizeColumnToContents(1);
  // Wide enough for the longest game's line, within the screen: no text cut at the right.
  const int wanted = grid_->columnWidth(0) + grid_->columnWidth(1) +
                     static_cast<QAbstractItemView*>(grid_)->sizeHintForColumn(2) +
                     grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth() +
                     width() - grid_->width();
  const QRect room = FreeAreaAt(pos(), this);
  // The dialog grows but does not shrink here: at 640 wide, a wanted 900 in a room of 800 gives
  // 800, while a wanted 600 leaves 640.
  if (wanted > width()) resize(std::min(wanted, room.width()), height());
  // The reset cleared the selection, so the first row is chosen again and the restore button has
  // something to act on.
  if (model_.rowCount() > 0) grid_->selectRow(0);
}

}  // namespace veltor::app
