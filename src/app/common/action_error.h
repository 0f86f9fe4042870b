#pragma once

#include <string_view>

class QWidget;

namespace veltor::base {
class ActivityLog;
}

namespace veltor::app {

// An action that failed on a file, the emulator or the linker: the log line and an error box,
// both "ERROR: " and the text (which names the file and the reason).
void ShowActionError(base::ActivityLog& log, QWidget* parent, std::string_view text);

}  // namespace veltor::app
