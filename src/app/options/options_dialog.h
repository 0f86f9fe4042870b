#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "linker/backends/ppdev.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;

namespace veltor::app {
class PortListBox;
}

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}

namespace veltor::app {

// What the dialog asks of the main window while it is open.
struct OptionsHooks {
  std::function<void()> lockMainControls;
  std::function<void()> unlockMainControls;
  std::function<void()> repaintCatalogue;       // the highlight switch
  std::function<void(bool on)> setIdleWork;     // the idle stripping switch
  std::function<void()> applyGridScrollBars;    // the scroll bar switch
  std::function<void(int ms)> setPollInterval;  // Timer1, on hide
  std::function<void()> clearRegistryAndQuit;   // after "Are you sure ?" was answered yes
  // The parallel ports the system has (unset: the kernel's own list).
  std::function<std::vector<linker::backends::ParallelPort>()> listPorts;
};

// Form4 "VELTORオプション": edits the settings in memory; the linker's port choice and three
// switches act at once, the rest when the dialog hides. It closes only through OK, once the
// poll interval is valid, and stays on top while it is open.
class OptionsDialog final : public QDialog {
  Q_OBJECT

 public:
  OptionsDialog(shell::AppSession& session, linker::Linker* linker, OptionsHooks hooks,
                QWidget* parent = nullptr);

  // Edit2Exit: the interval checked; on a bad one its error box and the focus back in it.
  bool CheckIntervalField();
  // BitBtn1Click.
  void Ok();
  // The dialog's size for a screen's free area: whole where it fits, else as large as the area
  // with its groups scrolling above OK (run on every show).
  void FitInto(const QRect& area);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void ChooseMethod(int method);
  void BuildControls();

  shell::AppSession& session_;
  linker::Linker* linker_;
  OptionsHooks hooks_;
  bool optionsLoading_ = false;
  bool checkingInterval_ = false;
  bool returnPressed_ = false;  // the interval field's Return, whose OK follows
  QString emuDefPath_;

  QRadioButton* radio_[5] = {};
  QLineEdit* userPortEdit_ = nullptr;        // user port
  QLineEdit* scanIntervalEdit_ = nullptr;    // scan interval
  QLineEdit* menuTextColourEdit_ = nullptr;  // menu text colour
  QLineEdit* menuBackColourEdit_ = nullptr;  // menu background colour
  QLineEdit* emulatorEdit_ = nullptr;        // emulator
  QLineEdit* tempDirEdit_ = nullptr;         // temporary folder
  QCheckBox* check_[10] = {};
  QComboBox* language_ = nullptr;
  class DatFilesBox* datFiles_ = nullptr;
  QPushButton* ok_ = nullptr;
  PortListBox* portList_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QSize full_;  // everything shown, nothing scrolled
};

}  // namespace veltor::app
