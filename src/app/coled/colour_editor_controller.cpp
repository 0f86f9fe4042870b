/*
 * Joins the core's colour editor to its window and to the session. A catalogue row is loaded into
 * the editor first and the window drawn from it afterwards. The window reaches back through hooks
 * for writing, its place on screen and the highlight colour, so it needs no session of its own.
 */
#include "app/coled/colour_editor_controller.h"

#include "app/coled/colour_editor_window.h"
#include "app/common/action_error.h"
#include "app/common/action_host.h"
#include "base/errors.h"
#include "coled/catalogue_row_editor.h"
#include "coled/colour_editor.h"
#include "shell/app_session.h"

namespace veltor::app {

ColourEditorController::ColourEditorController(shell::AppSession& session, ActionHost& host,
                                               QObject* parent)
    : QObject(parent),
      session_(session),
      host_(host),
      editor_(std::make_unique<coled::ColourEditor>()) {}

ColourEditorController::~ColourEditorController() = default;

// The dialog parent owns the window; later calls return the same one. Its hooks capture this
// controller, which must therefore be alive whenever the window calls them.
ColourEditorWindow* ColourEditorController::Window() {
  if (window_ != nullptr) return window_;
  ColourEditorWindow::Hooks c;
  c.write = [this] { WriteEntry(); };
  c.storedPosition = [this] { return StoredPosition(); };
  c.keepPosition = [this](QPoint at) { KeepPosition(at); };
  // Looked up at each call, so a highlight set after the window was built still counts.
  c.highlight = [this] { return highlight_ ? highlight_() : 0xBFFFBFu; };
  window_ = new ColourEditorWindow(*editor_, std::move(c), host_.DialogParent());
  return window_;
}

void ColourEditorController::OpenForCatalogueRow(int row) {
  const auto& cat = session_.state.catalogue;
  if (row < 0 || row >= cat.Count()) return;
  try {
    coled::OpenForCatalogueRow(*editor_, cat.Entry(row), session_.Files());
  } catch (const base::FileError& e) {
    if (log_ != nullptr) ShowActionError(*log_, host_.DialogParent(), e.what());
    return;
  }
  // Reached only once the row is loaded: after a failed read the window is neither built nor
  // raised.
  Window()->ShowOpened();
}

void ColourEditorController::WriteEntry() {
  // The re-read pushes the database into both grids: not under a running operation.
  if (!host_.MayStart(shell::Action::kColourEditorWrite)) return;
  try {
    coled::WriteUserIni(session_.Environment().programDir / "USER.INI", editor_->Entry());
  } catch (const base::FileError& e) {
    if (log_ != nullptr) ShowActionError(*log_, Window(), e.what());
    return;
  }
  emit UserIniWritten();
}

// 0,0 stands for no stored place, and the window then skips its move.
QPoint ColourEditorController::StoredPosition() const {
  const auto& r = session_.settings.record;
  return r.coledTop == 0 && r.coledLeft == 0 ? QPoint() : QPoint(r.coledLeft, r.coledTop);
}

void ColourEditorController::KeepPosition(QPoint at) {
  session_.settings.record.coledLeft = at.x();
  session_.settings.record.coledTop = at.y();
}

}  // namespace veltor::app
