#pragma once

#include <time.h>

#include <chrono>

namespace veltor::app {

// The monotonic clock at the kernel's tick (a few milliseconds), for the speed line's throttle
// that a scan asks once for each of its 65,535 files: the precise clock costs five times as
// much to read.
inline std::chrono::nanoseconds CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace veltor::app
