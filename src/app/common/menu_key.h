#pragma once

class QAbstractItemView;
class QKeyEvent;
class QMenu;

namespace veltor::app {

// The keys that open a pop-up menu from the keyboard: the menu key, and Shift+F10 for
// keyboards without one.
bool IsMenuKey(const QKeyEvent& key);

// Opens `menu` over the current item of `view` (its top left corner when it has none), where a
// right-click on that item would open it.
void OpenMenuAtCurrent(QAbstractItemView& view, QMenu& menu);

}  // namespace veltor::app
