#include "app/progress/progress_window.h"

#include <QLabel>

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "app/common/artwork.h"
#include "app/common/coarse_clock.h"
#include "shell/window_rules.h"

namespace veltor::app {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      full_(art::ProgressBar(true)),
      empty_(art::ProgressBar(false)) {
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("RateLabel"));
  rate_->setGeometry(8, 56, 609, 16);
  rate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // White on a shade of the bar, by the palette: painted through a style sheet it cost more
  // than the bar's own repaint.
  QPalette colours = rate_->palette();
  colours.setColor(QPalette::WindowText, Qt::white);
  colours.setColor(QPalette::Window, QColor(0, 0, 0, 110));
  rate_->setPalette(colours);
  rate_->setAutoFillBackground(true);
  rate_->hide();
  setObjectName(QStringLiteral("Form3"));
  setFixedSize(625, 75);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the pictures cover every pixel: no erasing
  setAccessibleName(QStringLiteral("Progress"));
  QFont f = font();
  f.setPixelSize(16);
  setFont(f);
  paintLater_.setSingleShot(true);
  connect(&paintLater_, &QTimer::timeout, this, &ProgressWindow::DrawMoved);
}

void ProgressWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  reveal_ = 0;  // the bar starts empty
  drawn_ = 0;
  paintLater_.stop();
  update();
}

void ProgressWindow::OnProgress(std::int64_t done, std::int64_t total, std::string_view) {
  if (total <= 0) return;
  const int column =
      shell::ProgressRevealColumn(static_cast<int>(done), static_cast<int>(total), done >= total);
  if (column == reveal_) return;
  reveal_ = column;
  done_ = done;
  total_ = total;
  // Drawn at a pump (a scan pumps every few milliseconds between files), not at each of the
  // bar's 590 columns: the display would make the scan wait for it that often.
  const auto since = CoarseNow() - lastPaint_;
  if (done >= total || since >= kPaintInterval) {
    paintLater_.stop();
    DrawMoved();
  } else if (!paintLater_.isActive()) {
    paintLater_.start(
        std::chrono::duration_cast<std::chrono::milliseconds>(kPaintInterval - since) +
        std::chrono::milliseconds(1));
  }
}

void ProgressWindow::DrawMoved() {
  if (reveal_ == drawn_) return;
  const int from = std::min(reveal_, drawn_);
  update(QRect(from, 0, std::max(reveal_, drawn_) - from, height()));
  drawn_ = reveal_;
}

void ProgressWindow::paintEvent(QPaintEvent*) {
  // What a screen reader is told follows what is drawn: once per paint, not at each step, as
  // every change is an event on the accessibility bus.
  const QString told = QString::number(done_) + QStringLiteral(" / ") + QString::number(total_);
  if (total_ > 0 && accessibleDescription() != told) setAccessibleDescription(told);
  lastPaint_ = CoarseNow();
  QPainter p(this);
  p.drawPixmap(rect(), empty_);
  if (reveal_ > 0) {
    // Up to the reveal column, from the top row to two rows above the bottom.
    const QRect part(0, 0, reveal_, height() - 2);
    const qreal ratio = full_.devicePixelRatio();
    p.drawPixmap(part, full_, QRectF(0, 0, reveal_ * ratio, (height() - 2) * ratio));
  }
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) { event->accept(); }

}  // namespace veltor::app
