#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "base/clock.h"

namespace veltor::app {

// The monotonic clock at the kernel's tick (a few milliseconds), for the speed line's throttle
// that a scan asks once for each of its 65,535 files: the precise clock costs five times as
// much to read.
inline std::chrono::nanoseconds CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The same clock as the program's Clock, for a speed a scan reads at each of its files: over
// a second or more the tick's few milliseconds do not show in a "files/s" figure.
class CoarseClock final : public base::Clock {
 public:
  std::uint64_t NowMicros() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(CoarseNow() - origin_).count());
  }
  void WaitMicros(std::uint64_t micros) override {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  }

 private:
  std::chrono::nanoseconds origin_ = CoarseNow();
};

}  // namespace veltor::app
