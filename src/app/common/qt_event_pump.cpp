#include "app/common/qt_event_pump.h"

#include <time.h>

#include <QCoreApplication>

namespace veltor::app {

namespace {

// The monotonic clock at the kernel's tick (a few milliseconds): a scan asks it once for each
// of 65,535 files, and the precise clock costs five times as much to read.
std::chrono::nanoseconds CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

void QtEventPump::ProcessMessages() {
  const std::chrono::nanoseconds now = CoarseNow();
  if (last_ != std::chrono::nanoseconds{} && now - last_ < kInterval) return;
  // Posted events and timers due now; input too, as the operation wants to hear the user.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  last_ = CoarseNow();
}

}  // namespace veltor::app
