#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QEvent;
class QWidget;

namespace veltor::app {

// A MultiROM list file (.vxl, .qnf) dragged from the file manager onto any part of the main
// window, whatever page is shown, is taken there, and its drop opens that list through `open`
// (which asks first over unsaved changes). Drops without a list file go on to the widget under
// the mouse as before. It watches the application's events, so it sees a drop before the
// widgets' own drop handling does, and lets the window take drops where no widget takes them.
class ListFileDrops final : public QObject {
 public:
  ListFileDrops(QWidget& window, std::function<void(const QString&)> open);
  ~ListFileDrops() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<void(const QString&)> open_;
};

}  // namespace veltor::app
