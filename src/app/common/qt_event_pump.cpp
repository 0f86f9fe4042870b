#include "app/common/qt_event_pump.h"

#include <QCoreApplication>

namespace veltor::app {

void QtEventPump::ProcessMessages() {
  // Posted events and timers due now; input too, as the operation wants to hear the user.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace veltor::app
