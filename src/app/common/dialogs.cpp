/*
 * Callers ask for message boxes and file pickers through CurrentDialogs(), which hands out the
 * object last given to SetDialogs or, failing that, a built-in one. The built-in methods run
 * blocking Qt dialogs. Both file pickers pass their Windows-style filter text through
 * QtNameFilters before the dialog opens, and answer with a path or, when cancelled, an empty
 * string.
 */
#include "app/common/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace veltor::app {

namespace {
// Not owned: nothing here deletes it, so an object put in place must live until it is replaced or
// reset with null.
Dialogs* g_dialogs = nullptr;
}  // namespace

void Dialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("VELTOR"), text, QMessageBox::Ok);
}

void Dialogs::Inform(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("VELTOR"), text, QMessageBox::Ok);
}

bool Dialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  // Escape or closing the box comes back as No, so only a deliberate Yes gives true.
  return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}

QString Dialogs::PickFolder(QWidget* parent, const QString& caption, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

namespace {

// Each picker's filters are converted here, once.
void SetFilters(QFileDialog& dialog, const QString& windowsFilter, int startFilter) {
  const QStringList filters = QtNameFilters(windowsFilter);
  dialog.setNameFilters(filters);
  // An index out of range leaves the first filter selected, which is Qt's own choice.
  if (startFilter >= 0 && startFilter < filters.size())
    dialog.selectNameFilter(filters[startFilter]);
}

}  // namespace

QString Dialogs::PickOpenFile(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter, int startFilter) {
  QFileDialog dialog(parent, caption, start);
  SetFilters(dialog, filter, startFilter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The list is checked as well, because first() must not be called on an empty one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString Dialogs::PickSaveFile(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, caption, start);
  SetFilters(dialog, filter, 0);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt adds this only to a typed name that has no suffix of its own.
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

QStringList QtNameFilters(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Steps over name and pattern together; "A|*.a|B" has three parts, so the loop ends before the
  // lone B.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const int open = name.indexOf(QLatin1Char('('));
    // "LOG-Files (*.log)" is cut to "LOG-Files ", and the space left over is trimmed when the
    // filter is put together.
    if (open >= 0) name.truncate(open);
    QStringList patterns;
    for (QString p : parts[i + 1].split(QLatin1Char(';'))) {
      p = p.trimmed();
      if (p.isEmpty()) continue;
      patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
    }
    // A pattern part that is empty or holds only semicolons yields no filter.
    if (patterns.isEmpty()) continue;
    filters << name.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

}  // namespace veltor::app
