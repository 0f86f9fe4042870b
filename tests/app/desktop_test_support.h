#pragma once

// What the desktop program's tests do again and again: one demo window per slot, show the window
// and wait for its deferred load, find a demo file's catalogue row, read the log page, find a named
// child or menu item, drop something on a widget as a drag would.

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
#include <memory>
#include <sstream>
#include <string>

#include "app/common/drag_data.h"
#include "app/main_window/log_page.h"
#include "demo_session.h"
#include "support/temp_dir.h"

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

// The test program's fixture for its demo window, one per slot: Init (Qt Test's init) gives the
// slot a data folder of its own for what the window registers there; Make builds the demo desktop
// over the slot's program folder (Home, where a slot may store settings first); Cleanup (Qt
// Test's cleanup) ends the desktop without closing it, as a slot's own window ended at its last
// line, and removes the folders. A slot that starts the program again over the same folder asks
// for Restart; a table of cases in one slot starts each case afresh with Fresh.
class DemoFixture {
 public:
  void Init() {
    Cleanup();
    data_ = std::make_unique<TempDir>();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_->Path().string()));
  }
  void Cleanup() {
    demo_.reset();
    home_.reset();
    data_.reset();
  }

  const std::filesystem::path& Home() {
    if (!home_) home_ = std::make_unique<TempDir>();
    return home_->Path();
  }
  DemoDesktop& Make(std::string cart = "flash16", std::vector<std::string> arguments = {},
                    bool secondInstance = false) {
    demo_.reset();
    demo_ = std::make_unique<DemoDesktop>(Home(), std::move(cart), std::move(arguments),
                                          secondInstance);
    return *demo_;
  }
  // The window the desktop program shows when it has no linker, shown and loaded.
  DemoDesktop& ShownWithoutLinker() {
    demo_.reset();
    demo_ =
        std::make_unique<DemoDesktop>(Home(), "flash16", std::vector<std::string>{}, false, true);
    ShowAndLoad(*demo_);
    return *demo_;
  }
  // Made, shown and loaded; made, shown at a size for the lower tab set, loaded and polled.
  DemoDesktop& Shown(std::string cart = "flash16") {
    DemoDesktop& demo = Make(std::move(cart));
    ShowAndLoad(demo);
    return demo;
  }
  DemoDesktop& ReadyToFlash(std::string cart = "flash16") {
    DemoDesktop& demo = Make(std::move(cart));
    ShowReadyToFlash(demo);
    return demo;
  }
  // The running desktop ended, then the program started again over the same program folder.
  DemoDesktop& Restart(std::string cart = "flash16", std::vector<std::string> arguments = {}) {
    demo_.reset();
    return Make(std::move(cart), std::move(arguments));
  }
  // The next case of a table: the desktop ended and a new program folder.
  void Fresh() {
    demo_.reset();
    home_.reset();
  }
  DemoDesktop& Demo() {
    if (!demo_) qFatal("no demo window made");
    return *demo_;
  }

 private:
  std::unique_ptr<TempDir> data_;
  std::unique_ptr<TempDir> home_;
  std::unique_ptr<DemoDesktop> demo_;
};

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
  return demo.window.findChild<veltor::app::LogPage*>(QStringLiteral("Memo3"))->Text();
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
