#pragma once

#include <QPointer>
#include <chrono>
#include <optional>
#include <string>

#include "base/activity_log.h"
#include "base/progress.h"
#include "base/progress_rate.h"

class QLabel;

namespace veltor::app {

// The speed and time left of one long operation on a status line of ours under its gauge, and
// one log line of ours when it is over ("2.0 MiB in 41 s, 48 KiB/s"), after the operation's
// own closing line. Steps come through the core's progress convention; `forward` still hears
// them.
class RateStatus final : public base::ProgressObserver {
 public:
  RateStatus(const base::Clock& clock, std::uint64_t bytesPerStep, std::string stepName,
             QLabel* line, base::ProgressObserver* forward = nullptr);
  ~RateStatus() override;
  RateStatus(const RateStatus&) = delete;
  RateStatus& operator=(const RateStatus&) = delete;

  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override;
  // The status line goes; the summary is logged when any step was done.
  void Finish(base::ActivityLog& log);
  const base::ProgressRate& Rate() const { return rate_; }

 private:
  base::ProgressRate rate_;
  QPointer<QLabel> line_;
  base::ProgressObserver* forward_;
  bool finished_ = false;
  // The line is redrawn a few times a second, not at each of a scan's 65,535 files.
  std::chrono::nanoseconds lastShown_{};  // on the coarse clock
  bool shown_ = false;
};

}  // namespace veltor::app
