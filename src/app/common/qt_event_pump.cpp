#include "app/common/qt_event_pump.h"

#include <QCoreApplication>

namespace veltor::app {

void QtEventPump::ProcessMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return;
  // Posted events and timers due now; input too, as the operation wants to hear the user.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  last_ = std::chrono::steady_clock::now();
}

}  // namespace veltor::app
