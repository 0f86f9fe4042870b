#include "app/common/group_box_frame.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace veltor::app {

namespace {

class QuickGroupBoxFrameStyle final : public QProxyStyle {
 public:
  explicit QuickGroupBoxFrameStyle(QStyle* base) : QProxyStyle(base) {
    if (base == nullptr || base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
      return;
    QImageReader reader(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
    reader.setAutoDetectImageFormat(false);  // the built-in reader, no plug-in asked
    frame_ = QPixmap::fromImage(reader.read());
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameGroupBox || frame_.isNull()) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    // Fusion's own placing: the frame starts below the title (or the check box), and 3 pixels
    // down when the box has neither.
    constexpr int kTopMargin = 3;
    int top = kTopMargin;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    if (box == nullptr || box->isCheckable() || !box->title().isEmpty()) {
      top = std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                     option->fontMetrics.height()) +
            kTopMargin;
    }
    qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), frame_);
  }

 private:
  QPixmap frame_;
};

}  // namespace

void SetQuickGroupBoxFrame(QGroupBox* box) {
  // Over a fresh copy of the application's style (the proxy owns its base), kept as long as the
  // box.
  auto* style = new QuickGroupBoxFrameStyle(QStyleFactory::create(QApplication::style()->name()));
  style->setParent(box);
  box->setStyle(style);
}

}  // namespace veltor::app
