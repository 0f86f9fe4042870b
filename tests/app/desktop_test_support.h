#pragma once

// What the desktop program's tests do again and again: show the window and wait for its
// deferred load, find a demo file's catalogue row, read the log page, find a named child or
// menu item, drop something on a widget as a drag would.

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/common/drag_data.h"
#include "demo_session.h"

namespace veltor::testing {

// Shown, painted, and the deferred load (the scan) done.
inline void ShowAndLoad(DemoDesktop& demo) {
  demo.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&demo.window));
  QTRY_VERIFY(demo.session().state.flags.loadComplete);
}

// Ready to build and flash: the menu ROM in the program folder, the window at a size that shows
// the lower tab set, loaded, and the linker polled once.
inline void ShowReadyToFlash(DemoDesktop& demo) {
  const auto home = demo.session().Environment().programDir;
  std::filesystem::copy_file(std::filesystem::path(VELTOR_DATA_DIR) / "brismenu.gbc",
                             home / "brismenu.gbc",
                             std::filesystem::copy_options::overwrite_existing);
  demo.window.resize(900, 700);
  ShowAndLoad(demo);
  demo.window.PollLinker();
}

// The catalogue row of a demo file.
inline int CatalogueRowOf(DemoDesktop& demo, const char* fileName) {
  const auto& cat = demo.session().state.catalogue;
  for (int r = 0; r < cat.Count(); ++r) {
    if (std::filesystem::path(std::string(cat.Entry(r).Cell(catalogue::Column::kFile)))
            .filename() == fileName) {
      return r;
    }
  }
  qFatal("no %s in the catalogue", fileName);
}

inline QString LogText(DemoDesktop& demo) {
  return demo.window.findChild<QPlainTextEdit*>(QStringLiteral("Memo3"))->toPlainText();
}

inline std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename W>
W* Child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(QString::fromLatin1(name));
  if (w == nullptr) qFatal("no %s", name);
  return w;
}

inline QAction* MenuItem(QMenu* menu, const char* name) {
  for (QAction* a : menu->actions()) {
    if (a->objectName() == QLatin1String(name)) return a;
  }
  qFatal("no %s", name);
}

// A drag that enters, moves and drops on `target` at `at`; answers whether the drop was taken.
inline bool Drop(QWidget* target, QMimeData* mime, QPoint at) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Files from the file manager dropped on `target`.
inline bool DropFiles(QWidget* target, const std::vector<std::filesystem::path>& files,
                      QPoint at = {5, 5}) {
  QMimeData* mime = app::MakeFileDropData(files);
  const bool taken = Drop(target, mime, at);
  delete mime;
  return taken;
}

}  // namespace veltor::testing
