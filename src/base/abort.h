#pragma once

namespace veltor::base {

// One operation's stop request: its own stop button sets it directly, Ctrl+C through the
// session's AbortSwitch while the operation runs.
class AbortToken {
 public:
  void Request() { requested_ = true; }
  bool Requested() const { return requested_; }
  void Clear() { requested_ = false; }

 private:
  bool requested_ = false;
};

// Ctrl+C's way to the operation that runs now. With none running a request sets nothing, so no
// later operation can find itself stopped by an old key press.
class AbortSwitch {
 public:
  void RequestAbort() {
    if (current_ != nullptr) current_->Request();
  }
  bool OperationRunning() const { return current_ != nullptr; }

  // Arms `token` (cleared first) for as long as this object lives.
  class Arm {
   public:
    Arm(AbortSwitch& s, AbortToken& token) : switch_(s), previous_(s.current_) {
      token.Clear();
      s.current_ = &token;
    }
    ~Arm() { switch_.current_ = previous_; }
    Arm(const Arm&) = delete;
    Arm& operator=(const Arm&) = delete;

   private:
    AbortSwitch& switch_;
    AbortToken* previous_;
  };

 private:
  AbortToken* current_ = nullptr;
};

}  // namespace veltor::base
