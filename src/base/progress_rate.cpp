/*
 * Turns step counts and clock readings into texts for speed, time left and a closing summary. The
 * first Step starts the timing and later ones move its end, so the texts describe the state at the
 * latest Step, not at the moment of asking.
 */
#include "base/progress_rate.h"

#include <cstdio>

namespace veltor::base {

void ProgressRate::Step(std::int64_t done, std::int64_t total) {
  const std::uint64_t now = clock_.NowMicros();
  // After one Step the elapsed time is still zero, so SpeedText and LeftText stay empty until a
  // later one.
  if (!started_) {
    started_ = true;
    startMicros_ = now;
  }
  lastMicros_ = now;
  done_ = done;
  total_ = total;
}

double ProgressRate::Seconds() const {
  return started_ ? static_cast<double>(lastMicros_ - startMicros_) / 1e6 : 0.0;
}

std::string ProgressRate::Duration(double seconds) {
  if (seconds < 0) seconds = 0;
  // Rounded before the unit is chosen: 59.6 becomes 60 and prints "1:00", not "60 s". Hours are
  // not split off, so 3725 prints "62:05".
  const auto s = static_cast<long>(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string ProgressRate::Amount(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024u * 1024u) {
    std::snprintf(text, sizeof text, "%llu KiB", static_cast<unsigned long long>(bytes / 1024));
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text;
}

std::string ProgressRate::SpeedText() const {
  const double seconds = Seconds();
  if (done_ <= 0 || seconds <= 0) return {};
  const double perSecond = static_cast<double>(done_) / seconds;
  char text[48];
  // 64 steps of 16384 bytes in 2 seconds are 32 steps a second, shown as "512 KiB/s".
  if (bytesPerStep_ != 0) {
    std::snprintf(text, sizeof text, "%.0f KiB/s",
                  perSecond * static_cast<double>(bytesPerStep_) / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f %ss/s", perSecond, stepName_.c_str());
  }
  return text;
}

std::string ProgressRate::LeftText() const {
  const double seconds = Seconds();
  if (done_ <= 0 || seconds <= 0) return {};
  const double perSecond = static_cast<double>(done_) / seconds;
  // 30 of 90 steps in 10 seconds leave 60 at 3 a second: "20 s". If done passes total, Duration
  // turns the negative time into 0.
  return Duration(static_cast<double>(total_ - done_) / perSecond);
}

std::string ProgressRate::StatusText() const {
  const std::string speed = SpeedText();
  if (speed.empty() || total_ <= 0) return {};
  return speed + ", " + LeftText() + " left";
}

std::string ProgressRate::SummaryText() const {
  const std::string amount = bytesPerStep_ != 0
                                 ? Amount(static_cast<std::uint64_t>(done_) * bytesPerStep_)
                                 : std::to_string(done_) + " " + stepName_ + "s";
  // Empty when no time has passed; the summary then ends after the duration.
  const std::string speed = SpeedText();
  return amount + " in " + Duration(Seconds()) + (speed.empty() ? "" : ", " + speed);
}

}  // namespace veltor::base
