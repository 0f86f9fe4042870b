#pragma once

#include <chrono>

#include "base/event_pump.h"

namespace veltor::app {

// The desktop's pump: long operations run on the window's thread and let the event loop run
// wherever they call ProcessMessages, so the window repaints and Ctrl+C or the stop button
// reach the operation. A scan calls it for every file; running the loop at most every few
// milliseconds keeps the window just as alive at a fraction of the cost. Re-entry into the
// system's work is held off by the session's flags and the locked controls, not here. The
// interval is read on the kernel's coarse clock: a scan asks for every one of its 65,535 files,
// and the precise clock costs several times as much to read (in a virtual machine without a
// usable TSC, a system call each time).
class QtEventPump final : public base::EventPump {
 public:
  void ProcessMessages() override;

  static constexpr std::chrono::milliseconds kInterval{8};

 private:
  std::chrono::nanoseconds last_{};  // on the coarse clock (since boot): the first call pumps
};

}  // namespace veltor::app
