/*
 * Reads the steady clock as microseconds since the object was made, so setting the system's time
 * does not make the readings jump.
 */
#include "base/clock.h"

#include <chrono>
#include <thread>

namespace veltor::base {

namespace {
std::int64_t MonotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : originNanos_(MonotonicNanos()) {}

std::uint64_t SystemClock::NowMicros() const {
  return static_cast<std::uint64_t>(MonotonicNanos() - originNanos_) / 1000;
}

// The sleep may last longer than asked.
void SystemClock::WaitMicros(std::uint64_t micros) {
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

}  // namespace veltor::base
