#include "app/main_window/log_page.h"
#include "app/common/texts.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>

#include "app/common/dialogs.h"
#include "base/display_text.h"
#include "base/text_file.h"

namespace veltor::app {

LogPage::LogPage(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("Memo3"));
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lime on black by the palette: a style sheet would be parsed and would style the page and
  // its scroll bars at every start, for a page that is seldom shown.
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, QColor(0x00, 0xff, 0x00));
  setPalette(colours);
  QFont f = font();
  f.setPixelSize(16);
  setFont(f);
  setAccessibleName(QStringLiteral("Activity log"));

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* clear = menu_->addAction(T("履歴を消去"));
  clear->setObjectName(QStringLiteral("ClearLog1"));
  connect(clear, &QAction::triggered, this, &LogPage::ClearLog);
  QAction* save = menu_->addAction(T("履歴を保存..."));
  save->setObjectName(QStringLiteral("SaveLog1"));
  connect(save, &QAction::triggered, this, [this] { SaveLog(folder_); });
}

void LogPage::OnActivityLine(std::string_view, std::string_view line) {
  lines_.emplace_back(line);
  pending_.push_back(QString::fromStdString(base::DisplayText(line)));
  if (isVisible()) TakePendingLines();
}

void LogPage::TakePendingLines() {
  if (pending_.isEmpty()) return;
  // One edit for them all: each line of it still becomes a paragraph of its own.
  appendPlainText(pending_.join(QLatin1Char('\n')));
  pending_.clear();
}

QString LogPage::Text() {
  TakePendingLines();
  return toPlainText();
}

void LogPage::showEvent(QShowEvent* event) {
  TakePendingLines();
  QPlainTextEdit::showEvent(event);
}

void LogPage::ClearLog() {
  lines_.clear();
  pending_.clear();
  clear();
}

QString LogPage::SaveLog(const QString& folder) {
  const QString file = CurrentDialogs().PickSaveFile(
      this, QString(), folder,
      QStringLiteral("LOG-Files (*.log)|*.log|Text-files (*.txt)|*.txt|All files (*.*)|*.*"),
      QStringLiteral("log"));
  if (file.isEmpty()) return {};
  const QString dir = QFileInfo(file).absolutePath();
  if (!QFileInfo(dir).isDir()) {
    CurrentDialogs().Error(this, QStringLiteral("The folder ") + QDir::toNativeSeparators(dir) +
                                     QStringLiteral(" does not exist."));
    return {};
  }
  try {
    base::WriteTextLines(file.toStdString(), lines_);
  } catch (const std::exception& e) {
    CurrentDialogs().Error(this, QString::fromStdString(base::DisplayText(e.what())));
    return {};
  }
  folder_ = dir;
  emit LogSaved(dir);
  return dir;
}

void LogPage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    menu_->popup(event->globalPosition().toPoint());
    return;
  }
  QPlainTextEdit::mousePressEvent(event);
}

void LogPage::contextMenuEvent(QContextMenuEvent* event) {
  // The pop-up menu opens on the button press; the editor's own menu stays away.
  event->accept();
}

}  // namespace veltor::app
