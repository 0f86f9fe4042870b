#pragma once

#include <filesystem>
#include <vector>

#include "app/common/column_grid.h"

class QMenu;

namespace veltor::app {

class MultiRomModel;

// Where a drop landed on the list: on an entry (0-based), or on the heading, below the rows or
// on an empty list (-1).
struct ListDropPoint {
  int entry = -1;
};

// StringGrid1: the MultiROM list over its model, with PopupMenu3. It takes catalogue rows and
// its own rows (a reorder) and files from the file manager; it reports what was dropped where,
// double-clicks, the Delete key and the menu's commands, and the window asks the core.
class MultiRomGrid final : public ColumnGrid {
  Q_OBJECT

 public:
  explicit MultiRomGrid(MultiRomModel* model, QWidget* parent = nullptr);

  // The entry under a point of the viewport, -1 for none.
  int EntryAt(const QPoint& viewportPos) const;
  // Makes an entry the current, selected and visible row (-1: none).
  void ShowCurrent(int entry);

 signals:
  void CatalogueRowsDropped(const std::vector<int>& rows, ListDropPoint at);
  void ListRowDropped(int from, int to);
  void FilesDropped(const std::vector<std::filesystem::path>& files);
  void EntryDoubleClicked(int entry, int logicalColumn);
  void EntrySelected(int entry);
  void DeletePressed();
  // PopupMenu3's own commands.
  void LoadListRequested();
  void SaveListRequested();
  void RemoveRequested();
  void ClearRequested();
  void FlashRequested();
  void SaveImageRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  bool Accepts(const QMimeData* data) const;

  int dragRow_ = -1;
  QPoint pressPoint_;
  bool showing_ = false;  // the window moves the current row itself
};

}  // namespace veltor::app
