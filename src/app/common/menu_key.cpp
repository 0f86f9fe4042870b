/*
 * Recognises the keyboard's menu keys and places a menu over a view's current item.
 */
#include "app/common/menu_key.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>

namespace veltor::app {

bool IsMenuKey(const QKeyEvent& key) {
  return key.key() == Qt::Key_Menu ||
         (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

void OpenMenuAtCurrent(QAbstractItemView& view, QMenu& menu) {
  const QRect cell = view.visualRect(view.currentIndex());
  const QPoint at = cell.isValid() ? cell.center() : QPoint(4, 4);
  // popup() returns at once, so the menu must outlive this call.
  menu.popup(view.viewport()->mapToGlobal(at));
}

}  // namespace veltor::app
