#include "app/common/on_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shell/window_rules.h"

namespace veltor::app {

QRect FreeAreaAt(QPoint at, const QWidget* window) {
  QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr && window != nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

void MoveOnScreen(QWidget* window, QPoint wanted) {
  const QRect area = FreeAreaAt(wanted, window);
  // The frame is known once the window system has shown the window; before that its size is
  // the window's own.
  const QSize frame = window->frameGeometry().size().expandedTo(window->size());
  const auto [left, top] =
      shell::KeepInside(wanted.x(), wanted.y(), frame.width(), frame.height(),
                        {area.left(), area.top(), area.width(), area.height()});
  window->move(left, top);
}

}  // namespace veltor::app
