#include "app/common/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace veltor::app {

namespace {
Dialogs* g_dialogs = nullptr;
}  // namespace

void Dialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("VELTOR"), text, QMessageBox::Ok);
}

void Dialogs::Inform(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("VELTOR"), text, QMessageBox::Ok);
}

bool Dialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}

QString Dialogs::PickFolder(QWidget* parent, const QString& caption, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

QString Dialogs::PickOpenFile(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, start, QtFilter(filter));
}

QString Dialogs::PickSaveFile(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, caption, start, QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);  // asks before overwriting
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

Dialogs& CurrentDialogs() {
  static Dialogs own;
  return g_dialogs != nullptr ? *g_dialogs : own;
}

void SetDialogs(Dialogs* dialogs) { g_dialogs = dialogs; }

QString QtFilter(const QString& windowsFilter) {
  // "Name (*.a)|*.a|Other (*.*)|*.*": the names carry their patterns already; "*.*" is every
  // file here, extension or not.
  const QStringList parts = windowsFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    name.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    filters << name;
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace veltor::app
