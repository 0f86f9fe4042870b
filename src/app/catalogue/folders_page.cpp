/*
 * Edits the session's list of search folders and shows it. Buttons, menu items, a double-click and
 * dropped files lead to edit methods that share one path: ask the session whether the folders may
 * be edited now, change the session's list, then rebuild the widget from it. The widget keeps
 * nothing of its own but the selection, and its row i stands for folder i of the session's list,
 * which removal relies on. The list's mouse, key and drag events come in through the event filter.
 */
#include "app/catalogue/folders_page.h"
#include "app/common/texts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/common/artwork.h"
#include "app/common/dialogs.h"
#include "app/common/drag_data.h"
#include "app/common/file_drop.h"
#include "app/common/menu_key.h"
#include "base/display_text.h"
#include "shell/app_session.h"

namespace veltor::app {

FoldersPage::FoldersPage(shell::AppSession& session, base::ActivityLog& log, QWidget* parent)
    : QWidget(parent), session_(session), log_(log) {
  setObjectName(QStringLiteral("TabSheet4"));
  auto* dropTarget = new QWidget(this);
  dropTarget->setObjectName(QStringLiteral("DropTarget4"));
  folderList_ = new QListWidget(dropTarget);
  folderList_->setObjectName(QStringLiteral("ListBox1"));
  // Each click toggles one entry's selection.
  folderList_->setSelectionMode(QAbstractItemView::MultiSelection);
  folderList_->setAccessibleName(QStringLiteral("Search folders"));
  folderList_->setAcceptDrops(true);
  folderList_->viewport()->setAcceptDrops(true);
  folderList_->setDragDropMode(QAbstractItemView::DropOnly);
  // A scroll area gets its mouse and drag events on the viewport, while key presses go to the list
  // itself, so the filter sits on both.
  folderList_->viewport()->installEventFilter(this);
  folderList_->installEventFilter(this);

  auto* add = new QToolButton(dropTarget);
  add->setObjectName(QStringLiteral("SpeedButton5"));
  add->setIcon(art::ToolIcon(art::Tool::kAddFolder));
  add->setIconSize(QSize(24, 24));
  add->setAutoRaise(true);
  add->setToolTip(T("ロムフォルダを追加"));
  add->setAccessibleName(T("ロムフォルダを追加"));
  connect(add, &QToolButton::clicked, this, &FoldersPage::AddSearchFolder);
  auto* remove = new QToolButton(dropTarget);
  remove->setObjectName(QStringLiteral("SpeedButton6"));
  remove->setIcon(art::ToolIcon(art::Tool::kRemoveFolder));
  remove->setIconSize(QSize(24, 24));
  remove->setAutoRaise(true);
  remove->setToolTip(T("ロムフォルダを消去"));
  remove->setAccessibleName(T("ロムフォルダを消去"));
  connect(remove, &QToolButton::clicked, this, &FoldersPage::RemoveSelectedFolders);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  auto* row = new QHBoxLayout(dropTarget);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(folderList_, 1);
  row->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dropTarget);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenu5"));
  QAction* a = menu_->addAction(T("ロムフォルダを追加"));
  a->setObjectName(QStringLiteral("AddSearchdir1"));
  connect(a, &QAction::triggered, this, &FoldersPage::AddSearchFolder);
  QAction* r = menu_->addAction(T("ロムフォルダを消去"));
  r->setObjectName(QStringLiteral("RemoveSearchdir1"));
  connect(r, &QAction::triggered, this, &FoldersPage::RemoveSelectedFolders);
  QAction* c = menu_->addAction(T("リスト消去"));
  c->setObjectName(QStringLiteral("ClearList2"));
  connect(c, &QAction::triggered, this, &FoldersPage::ClearList);

  ShowSearchFolders();
}

// Clearing the widget also drops the selection, so after an edit nothing stays selected; an edit
// that is refused returns before this and keeps it. The rows follow the order of Folders(), one
// for each entry.
void FoldersPage::ShowSearchFolders() {
  folderList_->clear();
  for (const std::string& folder : session_.state.folders.Folders()) {
    folderList_->addItem(QString::fromStdString(base::DisplayText(folder)));
  }
}

void FoldersPage::AddSearchFolder() {
  // The permission is asked after the picker closes, since an operation may have begun while it
  // was open. A cancelled picker gives an empty path and ends the method without asking.
  const QString chosen = CurrentDialogs().PickFolder(
      this, T("ロムフォルダを選択"), QString::fromStdString(session_.settings.defaultSearchDir));
  // The scan reads the folder list as it goes: not changed under it.
  if (chosen.isEmpty() || !session_.MayStart(shell::Action::kEditSearchFolders)) return;
  session_.state.folders.Add(chosen.toStdString(), session_.settings.defaultSearchDir,
                             session_.state.flags, log_);
  ShowSearchFolders();
}

void FoldersPage::RemoveSelectedFolders() {
  if (!session_.MayStart(shell::Action::kEditSearchFolders)) return;
  // Positions are collected, not the shown texts, as DisplayText may have changed the bytes. The
  // loop yields them in ascending order: with rows 0 and 3 selected it passes {0, 3}. With nothing
  // selected the core gets an empty list.
  std::vector<int> positions;
  for (int i = 0; i < folderList_->count(); ++i) {
    if (folderList_->item(i)->isSelected()) positions.push_back(i);
  }
  session_.state.folders.RemoveSelected(std::move(positions), session_.state.flags, log_);
  ShowSearchFolders();
}

void FoldersPage::ClearList() {
  if (!session_.MayStart(shell::Action::kEditSearchFolders)) return;
  session_.state.folders.Clear();
  ShowSearchFolders();
}

// One permission covers the whole drop, and the paths go to the core in a single call in the order
// they came, so the list is rebuilt once however many were dropped.
void FoldersPage::DropPaths(const QStringList& paths) {
  if (!session_.MayStart(shell::Action::kEditSearchFolders)) return;
  std::vector<std::string> dropped;
  for (const QString& p : paths) dropped.push_back(p.toStdString());
  session_.state.folders.Drop(dropped, session_.state.flags);
  ShowSearchFolders();
}

bool FoldersPage::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (watched == folderList_ && IsMenuKey(*static_cast<QKeyEvent*>(event))) {
        OpenMenuAtCurrent(*folderList_, *menu_);
        return true;
      }
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The press ends here, so the list does not see it and the selection stays as it was for the
      // menu's remove command. popup() returns at once; the chosen item arrives later through its
      // triggered signal.
      if (mouse->button() == Qt::RightButton) {
        menu_->popup(mouse->globalPosition().toPoint());
        return true;
      }
      break;
    }
    case QEvent::MouseButtonDblClick:
      // Any spot of the list will do, an entry or the empty room below the entries.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        AddSearchFolder();
        return true;
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return HandleFileDrop(event, folderList_,
                            [this](const std::vector<std::filesystem::path>& files) {
                              QStringList paths;
                              for (const auto& f : files)
                                paths << QString::fromStdString(f.string());
                              DropPaths(paths);
                            });
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace veltor::app
