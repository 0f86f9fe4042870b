#pragma once

#include <functional>
#include <utility>

namespace veltor::base {

// Long operations run on the caller's thread and call ProcessMessages where the window would
// handle pending messages (inside LogActivity, between banks, between files). The console's
// pump does nothing; the desktop's runs the event loop once.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessMessages() {}
};

// A pump that runs a given function each time: the desktop wires its event loop here, and tests
// use it to act "between messages" (press Ctrl+C in the middle of an operation, say).
class CallbackEventPump final : public EventPump {
 public:
  explicit CallbackEventPump(std::function<void()> onPump) : onPump_(std::move(onPump)) {}
  void ProcessMessages() override {
    if (onPump_) onPump_();
  }

 private:
  std::function<void()> onPump_;
};

}  // namespace veltor::base
