/*
 * Logs a failed action's line first, then shows that line, through DisplayText, in an error box.
 */
#include "app/common/action_error.h"

#include <QString>
#include <string>

#include "app/common/dialogs.h"
#include "base/activity_log.h"
#include "base/display_text.h"

namespace veltor::app {

void ShowActionError(base::ActivityLog& log, QWidget* parent, std::string_view text) {
  std::string line(text);
  // Text that already begins with the prefix isn't given a second one.
  if (line.rfind("ERROR: ", 0) != 0) line = "ERROR: " + line;
  log.LogActivity(line);
  CurrentDialogs().Error(parent, QString::fromStdString(base::DisplayText(line)));
}

}  // namespace veltor::app
