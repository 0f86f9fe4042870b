#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace veltor::base {

// Speed and time left of a long operation, from its progress steps on the clock the work runs
// on (the virtual linker's simulated time is what real hardware would take).
class ProgressRate {
 public:
  // `bytesPerStep` 0 counts steps (`stepName`: "file") instead of bytes.
  ProgressRate(const Clock& clock, std::uint64_t bytesPerStep, std::string stepName = "bank")
      : clock_(clock), bytesPerStep_(bytesPerStep), stepName_(std::move(stepName)) {}

  // A step report; the first one starts the clock.
  void Step(std::int64_t done, std::int64_t total);
  bool Started() const { return started_; }
  std::int64_t Done() const { return done_; }
  double Seconds() const;

  // While it runs: "48 KiB/s, 12 s left" (empty before the speed is known).
  std::string StatusText() const;
  // Once it is over: "2.0 MiB in 41 s, 48 KiB/s" or "65535 files in 3 s, 21845 files/s".
  std::string SummaryText() const;

  // The two halves of the status: "48 KiB/s" (or "150 files/s") and "12 s"; empty while
  // unknown.
  std::string SpeedText() const;
  std::string LeftText() const;

  // "1:05" or "12 s".
  static std::string Duration(double seconds);
  // "512 KiB", "2.0 MiB".
  static std::string Amount(std::uint64_t bytes);

 private:
  const Clock& clock_;
  std::uint64_t bytesPerStep_;
  std::string stepName_;
  std::uint64_t startMicros_ = 0;
  std::uint64_t lastMicros_ = 0;
  std::int64_t done_ = 0;
  std::int64_t total_ = 0;
  bool started_ = false;
};

}  // namespace veltor::base
