#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <chrono>

class QLabel;

#include "base/progress.h"

namespace veltor::app {

// Form3: the bar that long catalogue work shows over the main window. A frameless window that
// stays on top and swallows keys; the full bar is revealed from the left up to the column the
// progress convention gives. What moved is drawn at the next pump, only the columns newly
// revealed, and at most every kPaintInterval (the end at once): each repaint waits for the
// display, and a scan pumps every few milliseconds.
class ProgressWindow final : public QWidget, public base::ProgressObserver {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kPaintInterval{30};

  explicit ProgressWindow(QWidget* parent = nullptr);

  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override;
  int RevealColumn() const { return reveal_; }
  // Our status line on the bar: the scan's speed and time left.
  QLabel* RateLabel() const { return rate_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void DrawMoved();

  QPixmap full_;   // Image2
  QPixmap empty_;  // Image3
  int reveal_ = 0;
  int drawn_ = 0;  // the column the last paint showed
  std::chrono::nanoseconds lastPaint_{};
  QTimer paintLater_;
  std::int64_t done_ = 0;
  std::int64_t total_ = 0;
  QLabel* rate_ = nullptr;
};

}  // namespace veltor::app
