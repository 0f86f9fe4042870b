/*
 * Stops exceptions at the event that raised them, since they must not travel through Qt's event
 * loop.
 */
#include "app/common/guarded_application.h"

#include <exception>

#include "app/common/dialogs.h"
#include "base/display_text.h"

namespace veltor::app {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // Without a report set, the error is dropped and the event still ends.
    if (report_ != nullptr) report_->ReportRuntimeError(std::current_exception());
    return false;
  }
}

void MessageErrorBox::ShowError(std::string_view text) {
  CurrentDialogs().Error(nullptr, QString::fromStdString(base::DisplayText(text)));
}

}  // namespace veltor::app
