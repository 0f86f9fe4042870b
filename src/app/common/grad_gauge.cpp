/*
 * Paints a progress bar from a range, a position, two colours and a caption; each setter stores
 * its value and schedules a repaint, where the filled share is worked out.
 */
#include "app/common/grad_gauge.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace veltor::app {

GradGauge::GradGauge(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(18);
  setAccessibleName(QStringLiteral("Progress"));
}

void GradGauge::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  // A maximum below the minimum is raised to it, which paintEvent shows as an empty bar.
  maximum_ = std::max(minimum, maximum);
  update();
}

void GradGauge::SetProgress(int progress) {
  progress_ = progress;
  update();
}

void GradGauge::SetCaption(const QString& caption) {
  caption_ = caption;
  setAccessibleDescription(caption);
  update();
}

void GradGauge::SetColours(const QColor& start, const QColor& end) {
  start_ = start;
  end_ = end;
  update();
}

void GradGauge::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(palette().color(QPalette::Mid));
  p.setBrush(palette().color(QPalette::Base));
  p.drawRect(r);
  const int span = maximum_ - minimum_;
  // With a range of 1 to 100, progress 50 gives 49/99; in a widget 150 pixels wide that fills 73
  // of 148.
  const double share =
      span <= 0 ? 0.0 : std::clamp(double(progress_ - minimum_) / double(span), 0.0, 1.0);
  const int filled = static_cast<int>((r.width() - 1) * share);
  if (filled > 0) {
    // The gradient spans the whole bar, so the end colour is reached only when it is full.
    QLinearGradient g(r.left(), 0, r.right(), 0);
    g.setColorAt(0, start_);
    g.setColorAt(1, end_);
    p.fillRect(QRect(r.left() + 1, r.top() + 1, filled, r.height() - 1), g);
  }
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::Text));
    p.drawText(r, Qt::AlignCenter, caption_);
  }
}

}  // namespace veltor::app
