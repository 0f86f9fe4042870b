#pragma once

#include <QLineEdit>
#include <QWidget>

class QLabel;

namespace veltor::app {

class CatalogueGrid;

// The search field's line: typing filters the catalogue's rows.
class CatalogueSearchEdit final : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 signals:
  // Esc: the field is cleared, the grid takes the focus.
  void EscapePressed();
  // Down, Return or Enter: on to the rows found.
  void ToRowsPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The search field over the catalogue (Ctrl+F), with its clear button (made with the first
// letter typed) and the number of rows shown. What is typed filters the grid's rows by title or
// file name as each key is pressed; the core's catalogue and its order stay as they are. Esc clears
// the field and gives the focus back to the grid, on the row that was current. The count has room
// for the largest one it can show, so the field keeps its width as the count changes.
class CatalogueSearch final : public QWidget {
  Q_OBJECT

 public:
  // Made before its grid, so that Tab goes from the field to the grid.
  explicit CatalogueSearch(QWidget* parent = nullptr);
  // The grid whose rows the field filters.
  void Attach(CatalogueGrid* grid);

  QLineEdit* Field() const { return field_; }
  QLabel* CountLabel() const { return count_; }
  // Ctrl+F: the focus in the field, its text selected to be typed over.
  void FocusField();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void EnableClearButton();
  void ReserveCountRoom();
  void ShowCount();
  void ToGrid();

  CatalogueGrid* grid_ = nullptr;
  CatalogueSearchEdit* field_;
  QLabel* count_;
};

}  // namespace veltor::app
