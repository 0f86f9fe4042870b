#include "app/main_window/list_file_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QWidget>

#include "app/common/drag_data.h"
#include "multirom/list_files.h"

namespace veltor::app {

ListFileDrops::ListFileDrops(QWidget& window, std::function<void(const QString&)> open)
    : QObject(&window), window_(window), open_(std::move(open)) {
  // Where no widget takes drops (the catalogue, the log, the SRAM page), the window does.
  window_.setAcceptDrops(true);
  qApp->installEventFilter(this);
}

ListFileDrops::~ListFileDrops() { qApp->removeEventFilter(this); }

bool ListFileDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  if (!watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  if (target->window() != &window_) return false;
  auto* drop = static_cast<QDropEvent*>(event);  // a drag's enter and move events are drops too
  if (!HasDroppedFiles(drop->mimeData())) return false;
  // The first list file of the drop is the list opened; the drop's other files go with the list
  // it replaces, as on the list itself.
  QString list;
  for (const std::filesystem::path& file : DroppedFiles(drop->mimeData())) {
    if (multirom::IsListFileName(file)) {
      list = QString::fromStdString(file.string());
      break;
    }
  }
  if (list.isEmpty()) return false;
  if (DropsLocked(target)) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  if (type == QEvent::Drop && open_) open_(list);
  return true;
}

}  // namespace veltor::app
