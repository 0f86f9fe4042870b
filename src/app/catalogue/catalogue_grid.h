#pragma once

#include <QTableView>
#include <array>
#include <functional>

#include "catalogue/column_order.h"

class QMenu;

namespace veltor::app {

class CatalogueModel;

// How the grid highlights the rows of games that are in the MultiROM list (colours 0xBBGGRR as
// the display's depth gives them); `enabled` answers whether it highlights now.
struct RowHighlight {
  std::function<bool()> enabled;
  std::uint32_t normal = 0xBFFFBF;
  std::uint32_t selected = 0x008000;
};

// SortGrid1: the catalogue over its model. Grid columns are the header's visual positions and
// follow the shared column order; a width of 0 is a hidden column. The grid reports what the
// user did (a heading clicked, a column moved, a width command) and the window asks the core.
class CatalogueGrid final : public QTableView {
  Q_OBJECT

 public:
  explicit CatalogueGrid(CatalogueModel* model, QWidget* parent = nullptr);

  // Puts the columns where the order says (without reporting moves).
  void ApplyColumnOrder(const catalogue::ColumnOrder& order);
  // Widths by grid column (0: hidden).
  std::array<int, catalogue::kColumnCount> ColumnWidths() const;
  void SetColumnWidth(std::size_t gridColumn, int width);
  void SetColumnWidths(const std::array<int, catalogue::kColumnCount>& widths);
  // The width a column's widest text needs: heading texts count 15 pixels more.
  int FittedWidth(std::size_t gridColumn) const;
  // Both scroll bars, or only the vertical one.
  void ApplyScrollBars(bool horizontal);
  RowHighlight& Highlight() { return highlight_; }
  // The grid column under the pointer when the pop-up menu was opened.
  int MenuColumn() const { return menuColumn_; }
  QMenu* PopupMenu2() const { return popupMenu2_; }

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
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int GridColumnAt(int x) const;

  RowHighlight highlight_;
  QMenu* popupMenu2_ = nullptr;
  int menuColumn_ = -1;
  bool suppressHeadingSort_ = false;
  bool applyingOrder_ = false;
};

}  // namespace veltor::app
