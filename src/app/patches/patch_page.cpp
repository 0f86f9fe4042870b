/*
 * Shows a patch panel's state in widgets and passes the user's edits back to it. Nearly every
 * handler follows the same path: it calls the panel, then Refresh redraws the widgets from the
 * panel's fields, so the panel's version of a value wins over what was typed or ticked. The shared
 * flag filling_ keeps the signals raised by that redraw from being taken for user edits. Keys,
 * mouse presses, row drags and dropped files arrive through eventFilter, which watches both the
 * list and its viewport.
 */
#include "app/patches/patch_page.h"
#include "app/common/texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/artwork.h"
#include "app/common/dialogs.h"
#include "app/common/drag_data.h"
#include "app/common/file_drop.h"
#include "app/common/menu_key.h"
#include "base/display_text.h"
#include "patches/patch_panel.h"

namespace veltor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(base::DisplayText(s)); }

}  // namespace

PatchPage::PatchPage(patches::PatchPanel& panel, Hooks hooks, QWidget* parent)
    : QWidget(parent), panel_(panel), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("TabSheet6"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  auto* top = new QHBoxLayout;
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("Panel21"));
  heading_->setFrameShape(QFrame::StyledPanel);
  heading_->setMinimumHeight(24);
  top->addWidget(heading_, 1);
  QToolButton* add =
      art::MakeToolButton("SpeedButton8", art::Tool::kNewPatch, T("パッチを追加"), this);
  QToolButton* remove = art::MakeToolButton("SpeedButton16", art::Tool::kDeletePatch,
                                            T("選択したパッチを消去"), this);
  QToolButton* flash =
      art::MakeToolButton("SpeedButton17", art::Tool::kFlash, T("マルチロムを書込む"), this);
  for (QToolButton* b : {add, remove, flash}) top->addWidget(b);
  connect(add, &QToolButton::clicked, this, &PatchPage::NewPatch);
  connect(remove, &QToolButton::clicked, this, &PatchPage::DeleteSelected);
  // Signal to signal: the page only passes the request on and leaves the flashing to whoever is
  // connected.
  connect(flash, &QToolButton::clicked, this, &PatchPage::FlashRequested);
  column->addLayout(top);

  auto* body = new QHBoxLayout;
  dropArea_ = new QWidget(this);
  dropArea_->setObjectName(QStringLiteral("DropTarget5"));
  auto* listBox = new QVBoxLayout(dropArea_);
  listBox->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(dropArea_);
  list_->setObjectName(QStringLiteral("CheckListBox1"));
  list_->setAccessibleName(QStringLiteral("Patches of the game"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setAcceptDrops(true);
  list_->viewport()->setAcceptDrops(true);
  // Both objects need the filter: mouse and drop events are delivered to the viewport, key presses
  // to the list itself. eventFilter tells them apart by its watched argument.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  listBox->addWidget(list_);
  body->addWidget(dropArea_, 1);
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PatchMenu"));
  // Each item presses its button, and only while the button may be pressed (the controls' lock
  // holds the menu off too).
  const auto itemFor = [this](const char* name, QToolButton* button) {
    // The item takes its wording from the button's tool tip, so the tip must be set before itemFor
    // runs.
    QAction* item = menu_->addAction(button->toolTip());
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, button, [button] {
      if (button->isEnabled()) button->click();
    });
    connect(menu_, &QMenu::aboutToShow, item,
            [item, button] { item->setEnabled(button->isEnabled()); });
  };
  itemFor("NewPatch1", add);
  itemFor("DeletePatch1", remove);

  auto* fields = new QGridLayout;
  auto* label1 = new QLabel(T("説明."), this);
  descriptionEdit_ = new QLineEdit(this);
  descriptionEdit_->setObjectName(QStringLiteral("Edit1"));
  label1->setBuddy(descriptionEdit_);
  auto* label2 = new QLabel(T("種類"), this);
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("ComboBox1"));
  kind_->addItems({QStringLiteral("Game Genie"), QStringLiteral("IPS"), QStringLiteral("BPS/UPS")});
  // Adding entries to an empty combo box selects the first one, so the index is put back to -1 for
  // no kind. The change handler is connected further down, so neither step reaches the panel.
  kind_->setCurrentIndex(-1);
  label2->setBuddy(kind_);
  codeLabel_ = new QLabel(QStringLiteral("Code"), this);
  codeLabel_->setObjectName(QStringLiteral("Label9"));
  codeEdit_ = new QLineEdit(this);
  codeEdit_->setObjectName(QStringLiteral("Edit2"));
  codeLabel_->setBuddy(codeEdit_);
  browse_ = art::MakeToolButton("SpeedButton14", art::Tool::kBrowse, T("IPSファイル閲覧"), this);
  browse_->setFixedSize(26, 26);
  browse_->setIconSize(QSize(20, 20));
  fields->addWidget(label1, 0, 0);
  fields->addWidget(descriptionEdit_, 0, 1, 1, 2);
  fields->addWidget(label2, 1, 0);
  fields->addWidget(kind_, 1, 1, 1, 2);
  fields->addWidget(codeLabel_, 2, 0);
  fields->addWidget(codeEdit_, 2, 1);
  fields->addWidget(browse_, 2, 2);
  fields->setRowStretch(3, 1);
  body->addLayout(fields, 1);
  column->addLayout(body, 1);

  connect(descriptionEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_) return;
    panel_.SetDescription(text.toStdString());
    Refresh();
  });
  connect(kind_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (filling_) return;
    if (i < 0) {
      panel_.SetKind(std::nullopt);
    } else {
      panel_.SetKind(kind_->itemText(i).toStdString());
    }
    Refresh();
  });
  connect(codeEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_) return;
    // Refresh may rewrite the field when the panel's text differs from the typed one, and setText
    // moves the cursor to the end. The position is saved first and put back after, so typing in
    // the middle of a code can go on there.
    const int cursor = codeEdit_->cursorPosition();
    panel_.SetCode(text.toStdString());
    Refresh();
    codeEdit_->setCursorPosition(cursor);
  });
  // Runs on Return or when the focus leaves, unlike the handler above, which runs on each change.
  // The panel may alter its fields here, hence the redraw.
  connect(codeEdit_, &QLineEdit::editingFinished, this, [this] {
    panel_.LeaveCodeField();
    Refresh();
  });
  connect(browse_, &QToolButton::clicked, this, &PatchPage::ChooseIpsFile);
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged fires for text, tool tip and colour as well as the tick. Refresh sets all of
    // these, and without this test each would count as a click on the check box.
    if (filling_) return;
    ClickCheck(list_->row(item));
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0) return;
    panel_.Select(row);
    Refresh();
  });
  Refresh();
}

// Copies the panel's fields into the widgets. filling_ must be set before the first widget changes
// and cleared after the last, or a handler would write half-drawn values back to the panel and
// call Refresh again.
void PatchPage::Refresh() {
  filling_ = true;
  heading_->setText(Q(panel_.heading));
  // Rows are rebuilt only when their number changes; otherwise the existing items are updated in
  // place. Going from 3 patches to 4 recreates all four, while renaming one recreates none.
  if (list_->count() != static_cast<int>(panel_.items.size())) {
    list_->clear();
    for (std::size_t i = 0; i < panel_.items.size(); ++i) {
      auto* item = new QListWidgetItem(list_);
      // ItemIsDragEnabled is left out because eventFilter starts the row drag itself.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
  }
  for (std::size_t i = 0; i < panel_.items.size(); ++i) {
    QListWidgetItem* item = list_->item(static_cast<int>(i));
    item->setText(Q(panel_.items[i].text));
    item->setCheckState(panel_.items[i].checked ? Qt::Checked : Qt::Unchecked);
    // A BPS or UPS patch for another file: greyed, its hint says why.
    item->setToolTip(Q(panel_.items[i].hint));
    item->setForeground(panel_.items[i].applicable
                            ? palette().color(QPalette::Text)
                            : palette().color(QPalette::Disabled, QPalette::Text));
  }
  // A notice is delivered once: it is cleared after the hook has had it, and also when no hook is
  // set, so later redraws don't repeat it.
  if (!panel_.notice.empty()) {
    if (hooks_.logLine) hooks_.logLine(panel_.notice);
    panel_.notice.clear();
  }
  list_->setCurrentRow(panel_.selected);
  // Written only when different, since setText would move the cursor to the end and drop the undo
  // history on every keystroke.
  if (descriptionEdit_->text() != Q(panel_.description))
    descriptionEdit_->setText(Q(panel_.description));
  // A kind that is not among the entries gives -1 from findText, so the box shows no choice, just
  // as it does for an unset kind.
  kind_->setCurrentIndex(panel_.kind ? kind_->findText(QString::fromStdString(*panel_.kind)) : -1);
  if (codeEdit_->text() != Q(panel_.code)) codeEdit_->setText(Q(panel_.code));
  codeLabel_->setText(QString::fromStdString(panel_.codeLabel));
  browse_->setVisible(panel_.chooseFileVisible);
  QPalette p = codeEdit_->palette();
  p.setColor(QPalette::Text,
             panel_.codeRed ? QColor(0xFF, 0x00, 0x00) : palette().color(QPalette::Text));
  codeEdit_->setPalette(p);
  filling_ = false;
}

void PatchPage::ShowPatchesForSelectedGame() {
  panel_.ShowPatchesForSelectedGame();
  Refresh();
}

void PatchPage::ClearPatchPanel() {
  panel_.ClearPatchPanel();
  Refresh();
}

void PatchPage::NewPatch() {
  panel_.NewPatch();
  Refresh();
}

void PatchPage::DeleteSelected() {
  panel_.DeleteSelected();
  Refresh();
}

void PatchPage::ClickCheck(int item) {
  // The panel decides whether the tick may change and returns a message if it refuses. The redraw
  // comes before the error box, so the list already shows the panel's own state while the message
  // is open.
  const std::optional<std::string> refused = panel_.ClickCheck(item);
  Refresh();
  if (hooks_.sizeMayHaveChanged) hooks_.sizeMayHaveChanged();
  if (refused) {
    codeEdit_->setFocus();
    CurrentDialogs().Error(this, QString::fromStdString(*refused));
  }
}

void PatchPage::DropFiles(const std::vector<std::filesystem::path>& files) {
  try {
    panel_.DropFiles(files);
  } catch (...) {
    Refresh();  // the patches made before the unreadable file stay
    throw;
  }
  Refresh();
}

void PatchPage::ChooseIpsFile() {
  // Without a hook the button does nothing, and an empty path leaves the present code as it was.
  if (!hooks_.pickIpsFile) return;
  const QString path = hooks_.pickIpsFile();
  if (!path.isEmpty()) codeEdit_->setText(path);  // stored as typing it would be
}

// Returning true consumes the event, so the list never sees it; a break lets it go on to the
// list's normal handling.
bool PatchPage::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Only Shift, Ctrl and Alt are ruled out, so Delete on the numeric keypad, which carries a
      // keypad modifier, still works.
      if (watched == list_ && key->key() == Qt::Key_Delete &&
          (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        DeleteSelected();
        return true;
      }
      if (watched == list_ && IsMenuKey(*key)) {
        OpenMenuAtCurrent(*list_, *menu_);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A right-click makes the patch under the mouse the selected one, then opens the menu.
      if (watched == list_->viewport() && mouse->button() == Qt::RightButton) {
        const QModelIndex at = list_->indexAt(mouse->position().toPoint());
        // A click on empty space keeps the present selection, and the menu opens all the same.
        if (at.isValid() && at.row() != panel_.selected) {
          panel_.Select(at.row());
          Refresh();
        }
        menu_->popup(mouse->globalPosition().toPoint());
        return true;
      }
      if (watched == list_->viewport() && mouse->button() == Qt::LeftButton) {
        const QModelIndex at = list_->indexAt(mouse->position().toPoint());
        // Remembers the row and point where a drag could begin; -1, for a press on empty space,
        // keeps MouseMove from starting one. The press is not consumed, so the list still handles
        // selection and ticking.
        dragFrom_ = at.isValid() ? at.row() : -1;
        pressPoint_ = mouse->position().toPoint();
        if (dragFrom_ >= 0 && dragFrom_ != panel_.selected) {
          panel_.Select(dragFrom_);
          Refresh();
        }
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The distance is the sum of both axes. With a drag distance of 10, a move of 6 across and 5
      // down gives 11 and starts the drag, while 4 and 5 give 9 and do not.
      if (watched == list_->viewport() && dragFrom_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
          (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
              QApplication::startDragDistance()) {
        const int from = dragFrom_;
        // Reset before exec, which runs until the drop is over, so that later moves can't start a
        // second drag from the same press.
        dragFrom_ = -1;
        auto* drag = new QDrag(list_);
        drag->setMimeData(MakeDragData(DragKind::kPatchItem, {from}));
        drag->exec(Qt::MoveAction, Qt::MoveAction);
        return true;
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // The cast holds for both cases, as QDragEnterEvent derives from QDragMoveEvent. Anything
      // that isn't a dragged patch row is offered to the file drop handling.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!DraggedRows(drag->mimeData(), DragKind::kPatchItem)) {
        return HandleFileDrop(event, dropArea_, [this](const auto& files) { DropFiles(files); });
      }
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const auto rows = DraggedRows(drop->mimeData(), DragKind::kPatchItem);
      if (!rows) {
        return HandleFileDrop(event, dropArea_, [this](const auto& files) { DropFiles(files); });
      }
      drop->acceptProposedAction();
      const QModelIndex at = list_->indexAt(drop->position().toPoint());
      // A drop below the last row has no index and moves nothing, though it is still accepted.
      // Dragging row 0 onto row 2 calls Reorder(0, 2).
      if (!rows->empty() && at.isValid()) {
        panel_.Reorder(rows->front(), at.row());
        Refresh();
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace veltor::app
