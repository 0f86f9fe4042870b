#pragma once

#include <QTableView>
#include <array>

#include "catalogue/column_order.h"

class QMenu;

namespace veltor::app {

// What the catalogue grid and the MultiROM grid have in common: the nine logical columns of the
// model shown at the header's visual positions, which follow the shared column order; widths by
// grid column (0 hides one); fitting a column to its widest text; the heading clicks and moves
// and the width commands of the pop-up menus, reported for the window to ask the core.
class ColumnGrid : public QTableView {
  Q_OBJECT

 public:
  explicit ColumnGrid(QWidget* parent = nullptr);

  // Puts the columns where the order says (without reporting moves).
  void ApplyColumnOrder(const catalogue::ColumnOrder& order);
  // Widths by grid column (0: hidden).
  std::array<int, catalogue::kColumnCount> ColumnWidths() const;
  void SetColumnWidth(std::size_t gridColumn, int width);
  void SetColumnWidths(const std::array<int, catalogue::kColumnCount>& widths);
  // The width a column's widest text needs in this grid, over all its rows (those a filter
  // hides too): heading texts count 15 pixels more.
  int FittedWidth(std::size_t gridColumn) const;
  // Both scroll bars, or only the vertical one.
  void ApplyScrollBars(bool horizontal);
  // Column moving by dragging headings (off while a scan fills the catalogue).
  void SetColumnsMovable(bool movable);
  // After a whole new set of rows: their layout, the scroll bar that comes or goes with them and
  // the viewport's new width now, so that the repaint that shows the rows draws the grid as it
  // stays, not once more a turn of the event loop later (and then again where another window
  // uncovered it, on a display without a compositor).
  void SettleLayout();
  // The grid column under the pointer when the pop-up menu was opened.
  int MenuColumn() const { return menuColumn_; }
  QMenu* PopupMenu() const { return popupMenu_; }

 signals:
  void HeadingClicked(int gridColumn);
  void ColumnMoved(int from, int to);
  void HideColumnRequested(int gridColumn);
  void ShowAllColumnsRequested();
  void RestoreDefaultWidthsRequested();
  void AutoFitRequested(int gridColumn);
  // Every button release: the other grid takes over these widths.
  void WidthsReleased();

 protected:
  // The pop-up menu with the three column commands, their items named with `suffix` ("1" for
  // the catalogue's menu, "2" for the list's), the show-all text as the menu has it.
  void MakePopupMenu(const char* menuName, const char* suffix, const QString& showAllText);
  // A right-button press at a point of the viewport: remembers the column and opens the menu.
  void OpenPopupMenu(const QPoint& viewportPos, const QPoint& globalPos);
  int GridColumnAt(int x) const;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The menu key and Shift+F10 open the pop-up menu over the current cell.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenu* popupMenu_ = nullptr;
  int menuColumn_ = -1;
  bool suppressHeadingSort_ = false;
  bool applyingOrder_ = false;
};

}  // namespace veltor::app
