#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace veltor::app {

// The free area (without panels and docks) of the screen at `at`; of the window's own screen
// when `at` is on none (a position stored on a screen that has gone since).
QRect FreeAreaAt(QPoint at, const QWidget* window);

// Moves a top-level window to its stored or default position, kept inside the free area of the
// screen there: whatever was stored, its buttons stay within reach.
void MoveOnScreen(QWidget* window, QPoint wanted);

}  // namespace veltor::app
