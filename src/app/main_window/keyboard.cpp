/*
 * Links keys to the main window's controls by looking widgets up by object name. A button key
 * keeps the name and finds its button at each press, so it goes by the button's state at that
 * moment. The lists and the search field are looked up once, when InstallKeyboard runs, so it must
 * be called after the pages are in the window; one that is not found gets no key.
 */
#include "app/main_window/keyboard.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_search.h"
#include "app/main_window/main_window.h"
#include "app/multirom/multirom_controller.h"
#include "shell/app_session.h"

namespace veltor::app {

namespace {

// The key presses the named button, when it is there and enabled (the controls' lock holds
// the keys off too).
void KeyForButton(QWidget* scope, const QKeySequence& key, MainWindow& window, const char* button,
                  Qt::ShortcutContext context = Qt::WindowShortcut) {
  auto* shortcut = new QShortcut(key, scope);
  shortcut->setContext(context);
  QObject::connect(shortcut, &QShortcut::activated, &window, [&window, button] {
    auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(button));
    if (b != nullptr && b->isEnabled()) b->click();
  });
}

}  // namespace

void InstallKeyboard(MainWindow& window) {
  KeyForButton(&window, QKeySequence(Qt::CTRL | Qt::Key_O), window, "SpeedButton4");
  KeyForButton(&window, QKeySequence(Qt::CTRL | Qt::Key_S), window, "SpeedButton9");
  KeyForButton(&window, QKeySequence(Qt::Key_F5), window, "SpeedButton1");
  // Delete is bound to the list itself and acts while the list has the focus, so the same key
  // elsewhere is left alone.
  if (auto* patches = window.findChild<QWidget*>(QStringLiteral("CheckListBox1"))) {
    KeyForButton(patches, QKeySequence(Qt::Key_Delete), window, "SpeedButton16",
                 Qt::WidgetShortcut);
  }
  if (auto* folders = window.findChild<QWidget*>(QStringLiteral("ListBox1"))) {
    KeyForButton(folders, QKeySequence(Qt::Key_Delete), window, "SpeedButton6", Qt::WidgetShortcut);
  }
  // Ctrl+F: the catalogue's search field, from any page (it changes nothing, so it is never
  // locked).
  if (auto* search = window.findChild<CatalogueSearch*>()) {
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &window);
    QObject::connect(find, &QShortcut::activated, &window, [&window, search] {
      // The field's page comes to the front first, so that the field is visible when it takes the
      // focus.
      window.UpperTabs()->setCurrentIndex(0);
      search->FocusField();
    });
  }
  CatalogueGrid* catalogue = window.CatalogueView();
  QObject::connect(catalogue, &CatalogueGrid::AddCurrentRequested, &window, [&window, catalogue] {
    // The row is added without a click on the button, so the lock has to be tested here; without
    // such a button the row is still added.
    auto* button = window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton4"));
    if (button != nullptr && !button->isEnabled()) return;  // the controls are locked
    window.MultiRom().AddCatalogueRow(catalogue->CurrentRow(),
                                      window.Session().settings.record.stripOnAdd);
  });
}

}  // namespace veltor::app
