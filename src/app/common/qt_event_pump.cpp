#include "app/common/qt_event_pump.h"

#include <QCoreApplication>

#include "app/common/coarse_clock.h"

namespace veltor::app {

void QtEventPump::ProcessMessages() {
  if (CoarseNow() - last_ < kInterval) return;
  // Posted events and timers due now; input too, as the operation wants to hear the user.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  last_ = CoarseNow();
}

}  // namespace veltor::app
