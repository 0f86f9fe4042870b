#include "app/common/tab_width.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace veltor::app {

namespace {

// The application's style, with tabs no narrower than the given width.
class MinimumTabWidthStyle final : public QProxyStyle {
 public:
  MinimumTabWidthStyle(QStyle* base, int pixels) : QProxyStyle(base), pixels_(pixels) {}

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) s.setWidth(std::max(s.width(), pixels_));
    return s;
  }

 private:
  int pixels_;
};

}  // namespace

void SetMinimumTabWidth(QTabWidget* tabs, int pixels) {
  QTabBar* bar = tabs->tabBar();
  // A style of its own over a fresh copy of the application's (the proxy owns its base), kept
  // as long as the tab bar; the style does not pass to the bar's children.
  auto* style =
      new MinimumTabWidthStyle(QStyleFactory::create(QApplication::style()->name()), pixels);
  style->setParent(bar);
  bar->setStyle(style);
}

}  // namespace veltor::app
