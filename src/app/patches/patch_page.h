#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace veltor::patches {
class PatchPanel;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QListWidgetItem;
class QToolButton;

namespace veltor::app {

// TabSheet6 "パッチファイル": the patch panel's widgets over the core's panel, which decides
// everything. Panel21 the heading, SpeedButton8 new, SpeedButton16 delete, SpeedButton17 flash,
// Edit1 the description, ComboBox1 the kind, Edit2 the code or IPS file with Label9 and the file
// button SpeedButton14, CheckListBox1 the game's patches (dragged to reorder) inside
// DropTarget5, which takes IPS files from the file manager.
class PatchPage final : public QWidget {
  Q_OBJECT

 public:
  struct Hooks {
    // OpenDialog3: the chosen IPS file, or empty; the dialog's folder follows the choice.
    std::function<QString()> pickIpsFile;
    // After a patch was switched on or off: the list row's size may have changed.
    std::function<void()> sizeMayHaveChanged;
    // What the panel did on its own (a BPS or UPS patch moved first), for the activity log.
    std::function<void(const std::string&)> logLine;
  };
  PatchPage(patches::PatchPanel& panel, Hooks hooks, QWidget* parent = nullptr);

  // Draws the widgets from the panel's fields.
  void Refresh();
  // ShowPatchesForSelectedGame, then drawn.
  void ShowPatchesForSelectedGame();
  // ClearPatchPanel, then drawn.
  void ClearPatchPanel();

  QListWidget* PatchList() const { return list_; }
  QLineEdit* DescriptionEdit() const { return descriptionEdit_; }
  QLineEdit* CodeEdit() const { return codeEdit_; }
  QComboBox* KindBox() const { return kind_; }
  QLabel* CodeLabel() const { return codeLabel_; }
  QLabel* Heading() const { return heading_; }
  QToolButton* BrowseButton() const { return browse_; }
  // The list's pop-up menu (a right-click, the menu key, Shift+F10): the two buttons' commands.
  QMenu* Menu() const { return menu_; }

  // The handlers, as the widgets call them.
  void NewPatch();
  void DeleteSelected();
  void ClickCheck(int item);
  void DropFiles(const std::vector<std::filesystem::path>& files);
  void ChooseIpsFile();

 signals:
  void FlashRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  patches::PatchPanel& panel_;
  Hooks hooks_;
  bool filling_ = false;  // the widgets are being drawn: their change signals are not the user's
  QLabel* heading_ = nullptr;
  QLineEdit* descriptionEdit_ = nullptr;
  QComboBox* kind_ = nullptr;
  QLabel* codeLabel_ = nullptr;
  QLineEdit* codeEdit_ = nullptr;
  QToolButton* browse_ = nullptr;
  QListWidget* list_ = nullptr;
  QMenu* menu_ = nullptr;
  QWidget* dropArea_ = nullptr;
  int dragFrom_ = -1;
  QPoint pressPoint_;
};

}  // namespace veltor::app
