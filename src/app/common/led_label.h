#pragma once

#include <QWidget>

namespace veltor::app {

// CLEDLabel1 and CLEDLabel2: a number on seven-segment digits (three of them, more for a
// number that needs more), the unlit segments in a colour that follows the display's depth.
class LedLabel final : public QWidget {
  Q_OBJECT

 public:
  explicit LedLabel(QWidget* parent = nullptr, int digits = 3);

  void SetValue(int value);
  int Value() const { return value_; }
  // The digits lit, as they read.
  QString Shown() const;
  // 0xBBGGRR, as the display depth rule gives it.
  void SetUnlitColour(std::uint32_t bgr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int digits_;       // at least this many, with leading zeros
  int shownDigits_;  // as many as the value needs beyond them
  int value_ = 0;
  QColor unlit_{0xA0, 0xA0, 0xA0};
};

}  // namespace veltor::app
