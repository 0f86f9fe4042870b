/*
 * Answers the drag and drop events of a target and passes an accepted drop's paths to the
 * callback, leaving other events to the caller.
 */
#include "app/common/file_drop.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "app/common/drag_data.h"

namespace veltor::app {

bool HandleFileDrop(QEvent* event, const QWidget* target,
                    const std::function<void(const std::vector<std::filesystem::path>&)>& dropped) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (HasDroppedFiles(drag->mimeData()) && !DropsLocked(target)) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // The lock is asked again here, as it may have been set since the last move.
      if (DropsLocked(target) || !HasDroppedFiles(drop->mimeData())) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      dropped(DroppedFiles(drop->mimeData()));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace veltor::app
