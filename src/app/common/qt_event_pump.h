#pragma once

#include "base/event_pump.h"

namespace veltor::app {

// The desktop's pump: long operations run on the window's thread and let the event loop run
// once wherever they call ProcessMessages, so the window repaints and Ctrl+C or the stop button
// reach the operation. Re-entry into the system's work is held off by the session's flags and
// the locked controls, not here.
class QtEventPump final : public base::EventPump {
 public:
  void ProcessMessages() override;
};

}  // namespace veltor::app
