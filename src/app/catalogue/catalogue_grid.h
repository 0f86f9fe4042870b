#pragma once

#include <functional>
#include <vector>

#include "app/common/column_grid.h"

class QMenu;

namespace veltor::app {

class CatalogueFilter;
class CatalogueModel;

// How the grid highlights the rows of games that are in the MultiROM list (colours 0xBBGGRR as
// the display's depth gives them); `enabled` answers whether it highlights now.
struct RowHighlight {
  std::function<bool()> enabled;
  std::uint32_t normal = 0xBFFFBF;
  std::uint32_t selected = 0x008000;
};

// SortGrid1: the catalogue over its model, with PopupMenu2. Rows are dragged from it onto the
// MultiROM list, its compact bar and the cartridge pictures; a drag carries the selected rows.
// It shows the rows its filter lets through (the search field's); every row it hands out is
// the core's row.
class CatalogueGrid final : public ColumnGrid {
  Q_OBJECT

 public:
  explicit CatalogueGrid(CatalogueModel* model, QWidget* parent = nullptr);

  RowHighlight& Highlight() { return highlight_; }
  CatalogueFilter* Filter() const { return filter_; }
  // The current row, -1 for none.
  int CurrentRow() const;
  // The selected rows, top to bottom.
  std::vector<int> SelectedRows() const;
  // The top row of the selection, or the current row when nothing is selected; -1 for none.
  int TopSelectedRow() const;
  // The row a command on one game acts on: the current one, else the top selected one.
  int CommandRow() const;
  // What a drag from the grid carries: the selected rows top to bottom, else the current row.
  std::vector<int> DraggedRows() const;

 signals:
  // A double-click on a data row, with the logical column under it; `plain` when neither Shift
  // nor Ctrl was held at the last movement of the pointer over the grid.
  void RowDoubleClicked(int row, int logicalColumn, bool plain);
  // The pop-up menu's items beyond the column commands.
  void AddToListRequested(bool strip);
  void RunInEmulatorRequested();
  void EditRequested();
  void ApplyIpsRequested();
  void CheckDatsRequested();
  // Enter on the grid: its current row to the list.
  void AddCurrentRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void StartRowDrag();
  // The vertical scroll bar came or went while the grid kept its width (rows came, or the
  // search hid them, or a new height): columns that filled the viewport are fitted to it again.
  void FollowViewportWidth();
  int CoreRow(const QModelIndex& index) const;

  CatalogueFilter* filter_ = nullptr;
  RowHighlight highlight_;
  Qt::KeyboardModifiers lastMoveModifiers_;
  // A Ctrl-press arms a drag of several rows: it starts 5 pixels away, the pressed row selected.
  bool multiDragArmed_ = false;
  QPoint pressPoint_;
  int pressRow_ = -1;
  int lastGridWidth_ = -1;
  int lastViewportWidth_ = -1;
};

}  // namespace veltor::app
