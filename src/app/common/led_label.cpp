/*
 * Draws a number as seven-segment digits. SetValue decides how many digits are needed, and both
 * the size hint and the painting follow that count. Shown() and paintEvent take the value apart in
 * the same way, lowest digit first, and treat a negative value as zero.
 */
#include "app/common/led_label.h"

#include <QPainter>
#include <algorithm>
#include <array>

namespace veltor::app {

namespace {

// Segments a..g of each digit, as bits 0..6.
constexpr std::array<std::uint8_t, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                         0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void PaintDigit(QPainter& p, QRectF r, std::uint8_t lit, const QColor& on, const QColor& off) {
  const qreal t = r.width() * 0.16;  // segment thickness
  const qreal w = r.width(), h = r.height(), x = r.left(), y = r.top();
  const qreal mid = y + h / 2;
  // The order must match the bits of the digit table, as the loop below tests bit s for segment s.
  // The uprights end where the middle bar begins: in a digit 20 high with t = 2, b runs from 2 to
  // 9 and g starts at 9.
  const std::array<QRectF, 7> segments = {
      QRectF(x + t, y, w - 2 * t, t),                      // a
      QRectF(x + w - t, y + t, t, h / 2 - 1.5 * t),        // b
      QRectF(x + w - t, mid + t / 2, t, h / 2 - 1.5 * t),  // c
      QRectF(x + t, y + h - t, w - 2 * t, t),              // d
      QRectF(x, mid + t / 2, t, h / 2 - 1.5 * t),          // e
      QRectF(x, y + t, t, h / 2 - 1.5 * t),                // f
      QRectF(x + t, mid - t / 2, w - 2 * t, t),            // g
  };
  for (std::size_t s = 0; s < segments.size(); ++s) {
    p.fillRect(segments[s], (lit >> s) & 1 ? on : off);
  }
}

}  // namespace

LedLabel::LedLabel(QWidget* parent, int digits)
    : QWidget(parent), digits_(digits), shownDigits_(digits) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("ROMs in the list"));
  setToolTip(QStringLiteral("ROMs in the list"));
}

void LedLabel::SetValue(int value) {
  if (value == value_) return;
  value_ = value;
  setAccessibleDescription(QString::number(value));
  // A list past 999 games gets a digit more rather than losing its leading ones.
  const int shown = std::max(digits_, static_cast<int>(QString::number(std::max(value, 0)).size()));
  // The size hint depends on the digit count, so the layout is told only when that changes: three
  // digits ask for 48 pixels, four for 62.
  if (shown != shownDigits_) {
    shownDigits_ = shown;
    updateGeometry();
  }
  update();
}

void LedLabel::SetUnlitColour(std::uint32_t bgr) {
  // Red is in the lowest byte, so 0x0000FF is pure red.
  unlit_ = QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
  update();
}

QString LedLabel::Shown() const {
  QString shown;
  int v = std::max(value_, 0);
  // 42 on three digits prepends 2, 4 and 0, giving "042".
  for (int i = 0; i < shownDigits_; ++i, v /= 10) shown.prepend(QChar(u'0' + v % 10));
  return shown;
}

QSize LedLabel::sizeHint() const { return {shownDigits_ * 14 + 6, 26}; }

void LedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x10, 0x10, 0x10));
  const QColor on(0xFF, 0x30, 0x20);
  QColor off = unlit_;
  off.setAlpha(70);
  // Three pixels stay free at either side; at a width of 48, three cells get 14 each.
  const qreal cellW = (width() - 6.0) / shownDigits_;
  int v = std::max(value_, 0);
  // Runs from the right because v % 10 gives the lowest digit first.
  for (int i = shownDigits_ - 1; i >= 0; --i) {
    const std::uint8_t lit = kDigitSegments[static_cast<std::size_t>(v % 10)];
    v /= 10;
    PaintDigit(p, QRectF(3 + i * cellW + 1.5, 3, cellW - 3, height() - 6), lit, on, off);
  }
}

}  // namespace veltor::app
