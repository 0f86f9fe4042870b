#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace veltor::app {

// Form2 "VELTOR -警告": the Share warning. Shown without blocking; while it is up the main
// window's tool buttons are locked, and it stays on top. Its check box is the ShareWarning
// setting: it is read when the dialog shows and written back when it hides.
class ShareWarning final : public QDialog {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> lockMainControls;
    std::function<void()> unlockMainControls;
  };
  ShareWarning(bool& shareWarningSetting, Hooks hooks, QWidget* parent);

  // Centred over the main window.
  void ShowOver(QWidget* mainWindow);
  QCheckBox* AgainBox() const { return againBox_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool& setting_;
  Hooks hooks_;
  QPlainTextEdit* memo_ = nullptr;
  QCheckBox* againBox_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace veltor::app
