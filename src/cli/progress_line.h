#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/progress.h"
#include "base/progress_rate.h"

namespace veltor::cli {

// One line on a terminal's stderr that rewrites itself while long work runs: step n of N, the
// percentage, the speed and the time left. Time is the clock the work runs on: the virtual
// linker's simulated time (what real hardware would take), or the wall clock. Off in a pipe and
// with --json, so logs never get carriage returns.
class ProgressLine final : public base::ProgressObserver {
 public:
  // `bytesPerStep` 0 shows steps per second instead of KiB/s; `stepName` is "bank", "file".
  ProgressLine(bool enabled, base::Clock& clock, std::uint64_t bytesPerStep,
               std::string_view stepName, std::int64_t minimumTotal = 0);
  ~ProgressLine() override;

  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override;
  // Ends the line (a log line may follow).
  void Finish();

  // Whether a progress line stands unfinished on the terminal: the console's log lines clear it
  // first, and it is drawn again at the next step.
  static bool& LineOpen();

  // "1:05" or "12 s": the time left as a person reads it.
  static std::string Duration(double seconds);

 private:
  bool enabled_;
  std::string stepName_;
  std::int64_t minimumTotal_;
  base::ProgressRate rate_;
};

// Whether stderr is a terminal.
bool StderrIsTerminal();

}  // namespace veltor::cli
