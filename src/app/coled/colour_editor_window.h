#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace veltor::coled {
class ColourEditor;
}

namespace veltor::app {

// Form6 "VELTORカラーエディタ": a catalogue game's alias and, for a monochrome game, the three
// palettes the menu shows it in on a Game Boy Color. The fields, swatches and mixer draw the
// core editor's state; "Write to USER.INI" writes the entry, then the database is read again.
// Shown without blocking the main window.
class ColourEditorWindow final : public QDialog {
  Q_OBJECT

 public:
  struct Hooks {
    // BitBtn1: the entry written and the database read again (throws on a write failure).
    std::function<void()> write;
    std::function<QPoint()> storedPosition;
    std::function<void(QPoint)> keepPosition;
    // The highlight of the field the mixer works on (0xBBGGRR, the display depth's).
    std::function<std::uint32_t()> highlight;
  };
  ColourEditorWindow(coled::ColourEditor& editor, Hooks hooks, QWidget* parent);

  // After the editor was opened for a row: every field filled, the window shown, field 1 chosen.
  void ShowOpened();
  // Draws every field, swatch and the mixer from the editor.
  void Refresh();

  QLineEdit* Field(int n) const { return fields_[static_cast<std::size_t>(n)]; }  // Edit1..Edit19
  QFrame* Shape(int n) const { return shapes_[static_cast<std::size_t>(n)]; }     // Shape1..12
  QScrollBar* ScrollBar(int component) const {
    return scrollBars_[static_cast<std::size_t>(component)];
  }
  QPushButton* WriteButton() const { return write_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetSwatch(QFrame* shape, std::uint8_t r, std::uint8_t g, std::uint8_t b);

  coled::ColourEditor& editor_;
  Hooks hooks_;
  std::array<QLineEdit*, 20> fields_{};
  std::array<QFrame*, 13> shapes_{};
  std::array<QScrollBar*, 3> scrollBars_{};
  QPushButton* write_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool filling_ = false;
  int focused_ = 0;  // the field (1..14) that has the keyboard, 0 for none
};

}  // namespace veltor::app
