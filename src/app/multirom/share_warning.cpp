/*
 * Shows the Share warning as a non-modal dialog and keeps the caller's setting in step with its
 * check box. ShowOver places and shows it; showEvent locks the main window's controls and loads
 * the box, and hideEvent unlocks them and stores the box. OK and Escape both just hide the dialog,
 * so the storing and unlocking sit in one place.
 */
#include "app/multirom/share_warning.h"
#include "app/common/texts.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace veltor::app {

namespace {

constexpr const char* kWarningText =
    "You have enabled the option 'Share' for a Game. This means that all games with 'Share' "
    "enabled use the same SRAM-space on the cart, they share the SRAM-Space. This allows you to "
    "effectively reduce SRAM-usage. The disadvantage of this is that all games with 'Share' "
    "enabled will overwrite each other's saves. So this option is only useful for games which "
    "don't store important data in SRAM, like the highscore. DO NOT ENABLE 'Share' FOR GAMES "
    "WHICH STORE IMPORTANT DATA in SRAM like game-progress because you risk loosing your "
    "savegames if you do so !";

}  // namespace

// The setting is held by reference and written at each hide, so it must outlive the dialog. The
// window flags ask for a title bar but no close button.
ShareWarning::ShareWarning(bool& shareWarningSetting, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      setting_(shareWarningSetting),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(T("VELTOR -警告"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(T("警告:"), this);
  heading->setObjectName(QStringLiteral("Label1"));
  QFont big = heading->font();
  big.setPixelSize(24);
  big.setBold(true);
  heading->setFont(big);
  QPalette red = heading->palette();
  red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  heading->setPalette(red);
  layout->addWidget(heading);

  memo_ = new QPlainTextEdit(QString::fromLatin1(kWarningText), this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setWordWrapMode(QTextOption::WordWrap);
  memo_->setBackgroundRole(QPalette::Window);
  memo_->viewport()->setAutoFillBackground(false);
  memo_->setAccessibleName(QStringLiteral("Warning"));
  // Mouse events of a scrolling text widget arrive at its viewport, so the filter sits there and
  // not on memo_ itself.
  memo_->viewport()->installEventFilter(this);
  layout->addWidget(memo_, 1);

  againBox_ = new QCheckBox(T("次回もこの警告を表示する"), this);
  againBox_->setObjectName(QStringLiteral("CheckBox1"));
  layout->addWidget(againBox_);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("Button1"));
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, &QWidget::hide);
  resize(430, 300);
}

void ShareWarning::ShowOver(QWidget* mainWindow) {
  if (mainWindow != nullptr) {
    const QRect g = mainWindow->geometry();
    // Half the difference in size is added to the main window's corner: at left 100 and 800 wide,
    // a dialog 430 wide goes to 100 + 185 = 285. Without a main window the position is left as it
    // is.
    move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
  }
  show();
  raise();
  activateWindow();
}

void ShareWarning::showEvent(QShowEvent* event) {
  if (hooks_.lockMainControls) hooks_.lockMainControls();
  // Loaded at each show, as the same dialog can be shown again after the setting has changed.
  againBox_->setChecked(setting_);
  QDialog::showEvent(event);
}

void ShareWarning::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (hooks_.unlockMainControls) hooks_.unlockMainControls();
  // The box is stored after the unlock hook has run, so that hook still sees the old setting.
  setting_ = againBox_->isChecked();
}

void ShareWarning::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // It stays in front until it is answered.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
    // Raised from the event loop, once the activation change has been dealt with. The dialog may
    // have been answered by then, hence the second isVisible; with this as the context the call is
    // dropped if the dialog is gone.
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) raise();
    });
  }
}

bool ShareWarning::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // A click on the text is swallowed and moves the focus to the check box, so it sets no cursor
    // and starts no selection in the memo.
    againBox_->setFocus();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ShareWarning::keyPressEvent(QKeyEvent* event) {
  // Escape answers it as OK does: hidden, the setting stored, the tool buttons back.
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace veltor::app
