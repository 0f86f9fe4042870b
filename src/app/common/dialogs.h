#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace veltor::app {

// The message boxes and file pickers the windows ask, behind one seam: the program shows Qt's
// dialogs, a test answers them from a script and reads what was asked.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // An error box with one OK button.
  virtual void Error(QWidget* parent, const QString& text);
  // A notice with one OK button.
  virtual void Inform(QWidget* parent, const QString& text);
  // A warning box with Yes and No, No being the default. Answers Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text);
  // Empty when cancelled. A picker's filter is the system's own Windows-style text (see
  // QtNameFilters); `startFilter` counts its pairs from 0.
  virtual QString PickFolder(QWidget* parent, const QString& caption, const QString& start);
  virtual QString PickOpenFile(QWidget* parent, const QString& caption, const QString& start,
                               const QString& filter, int startFilter = 0);
  virtual QString PickSaveFile(QWidget* parent, const QString& caption, const QString& start,
                               const QString& filter, const QString& defaultSuffix);
};

// The dialogs in use (the program's own unless a test put others in place).
Dialogs& CurrentDialogs();
void SetDialogs(Dialogs* dialogs);  // null: the program's own again

// The Windows-style filters of the system ("LOG-Files (*.log)|*.log|...") as Qt's name filters:
// one per pair, the display name's words followed by the patterns of the pair's pattern part
// ("Gameboy ROMs|*.gbc; *.gb" gives "Gameboy ROMs (*.gbc *.gb)"; "*.*" is every file here,
// extension or not). Qt reads the patterns from the parentheses, so the display name's own
// are replaced. A name without a pattern part is left out.
QStringList QtNameFilters(const QString& windowsFilter);

}  // namespace veltor::app
