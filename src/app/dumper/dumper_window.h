#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/progress.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace veltor::dumper {
class RomDumper;
}

namespace veltor::app {

class GradGauge;

// Form5, the ROM dumper: the header of the cartridge in the linker ("カート情報"), the number of
// banks to dump, the gauge, the dump and stop buttons, and the report of a finished dump. It
// stays in front while shown and locks the main window's controls.
class DumperWindow final : public QDialog, private base::ProgressObserver {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> lockMainControls;
    std::function<void()> unlockMainControls;
    // Around the dump itself, once its file is chosen.
    std::function<void()> dumpStarting;
    std::function<void()> dumpEnded;
    // SaveDialog1 with the suggested name: the chosen file, or empty.
    std::function<QString(const QString& suggested)> pickFile;
    // The window was shown (the position to restore) or hidden (the position to keep).
    std::function<QPoint()> storedPosition;
    std::function<void(QPoint)> keepPosition;
    std::function<bool()> linkerBusy;
    // ROMDumper_HeaderTitleAsDefault.
    std::function<bool()> headerTitleAsDefault;
    // The report of a dumped file, as lines (the first problem lines flagged).
    std::function<std::vector<std::string>(const QString& file, bool& suspect)> report;
    std::function<void(const std::string&)> logDebug;
    // The clock the dump runs on and the log our speed line goes to.
    const base::Clock* clock = nullptr;
    base::ActivityLog* log = nullptr;
  };
  DumperWindow(dumper::RomDumper& dumper, Hooks hooks, QWidget* parent);

  // RefreshDumperHeader and the labels drawn from it.
  void RefreshDumperHeader();
  // BitBtn1: the dialog, then the dump.
  void DumpCartridge();

  QSpinBox* BankCountBox() const { return spin_; }
  QLabel* LabelNamed(int n) const;  // Label1..Label11
  GradGauge* Gauge() const { return gauge_; }
  QPushButton* DumpButton() const { return dump_; }
  QPushButton* StopButton() const { return stop_; }
  QPlainTextEdit* Report() const { return report_; }
  QLabel* RateLabel() const { return rate_; }
  bool Dumping() const { return dumping_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // BitBtn2: the running dump stops after its current attempt, and the window goes.
  void StopAndHide();
  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override;
  void ShowLabels();

  dumper::RomDumper& dumper_;
  Hooks hooks_;
  std::array<QLabel*, 12> labels_{};
  QSpinBox* spin_ = nullptr;
  GradGauge* gauge_ = nullptr;
  QPushButton* dump_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPlainTextEdit* report_ = nullptr;
  QLabel* rate_ = nullptr;
  bool dumping_ = false;
  bool hidden_ = true;
  bool filling_ = false;
};

}  // namespace veltor::app
