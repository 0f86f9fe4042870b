#pragma once

#include <QWidget>

namespace veltor::app {

// The gauges of the cartridge panel and of the MultiROM bar: a bar from `minimum` to `maximum`
// filled to `progress`, in a gradient of two colours, with a caption the program writes on it.
class GradGauge final : public QWidget {
  Q_OBJECT

 public:
  explicit GradGauge(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  void SetProgress(int progress);
  void SetCaption(const QString& caption);
  void SetColours(const QColor& start, const QColor& end);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Progress() const { return progress_; }
  const QString& Caption() const { return caption_; }

  QSize sizeHint() const override { return {150, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int minimum_ = 1;
  int maximum_ = 100;
  int progress_ = 1;
  QString caption_;
  QColor start_{0x00, 0x80, 0x00};
  QColor end_{0x80, 0xff, 0x80};
};

}  // namespace veltor::app
