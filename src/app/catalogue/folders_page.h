#pragma once

#include <QWidget>

class QListWidget;
class QMenu;
class QToolButton;

namespace veltor::shell {
class AppSession;
}
namespace veltor::base {
class ActivityLog;
}

namespace veltor::app {

// TabSheet4 "ロムフォルダ": the search folder list ListBox1 with its add and remove buttons
// (SpeedButton5, SpeedButton6), its pop-up menu PopupMenu5, the folder picker and folder drops
// from the file manager (DropTarget4). Edits take effect when the catalogue page is chosen again.
class FoldersPage final : public QWidget {
  Q_OBJECT

 public:
  FoldersPage(shell::AppSession& session, base::ActivityLog& log, QWidget* parent = nullptr);

  // The list shown again from the session.
  void ShowSearchFolders();
  // SpeedButton5Click: the picker, then the core's add.
  void AddSearchFolder();
  // SpeedButton6Click: the selected folders removed, last to first.
  void RemoveSelectedFolders();
  // ClearList2Click.
  void ClearList();
  // DropTarget4DropFiles.
  void DropPaths(const QStringList& paths);

  QListWidget* FolderList() const { return folderList_; }
  QMenu* Menu() const { return menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  shell::AppSession& session_;
  base::ActivityLog& log_;
  QListWidget* folderList_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace veltor::app
