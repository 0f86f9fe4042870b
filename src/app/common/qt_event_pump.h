#pragma once

#include <chrono>

#include "base/event_pump.h"

namespace veltor::app {

// The desktop's pump: long operations run on the window's thread and let the event loop run
// wherever they call ProcessMessages, so the window repaints and Ctrl+C or the stop button
// reach the operation. A scan calls it for every file; running the loop at most every few
// milliseconds keeps the window just as alive at a fraction of the cost. Re-entry into the
// system's work is held off by the session's flags and the locked controls, not here.
class QtEventPump final : public base::EventPump {
 public:
  void ProcessMessages() override;

  static constexpr std::chrono::milliseconds kInterval{8};

 private:
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace veltor::app
