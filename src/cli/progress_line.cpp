/*
 * Draws a progress display on stderr and erases it again. OnProgress feeds each step it accepts to
 * rate_, takes the speed and time texts from it, redraws the line in place and marks it open.
 * Finish erases an open line and clears the mark, which is one static flag shared by all
 * ProgressLine objects.
 */
#include "cli/progress_line.h"

#include "base/progress_rate.h"

#include <unistd.h>

#include <cstdio>

namespace veltor::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool& ProgressLine::LineOpen() {
  static bool open = false;
  return open;
}

std::string ProgressLine::Duration(double seconds) { return base::ProgressRate::Duration(seconds); }

ProgressLine::ProgressLine(bool enabled, base::Clock& clock, std::uint64_t bytesPerStep,
                           std::string_view stepName, std::int64_t minimumTotal)
    : enabled_(enabled),
      stepName_(stepName),
      minimumTotal_(minimumTotal),
      rate_(clock, bytesPerStep, std::string(stepName)) {}

// Erases the line also when an exception ends the work before Finish is called.
ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::OnProgress(std::int64_t done, std::int64_t total, std::string_view) {
  // Rejecting totals of zero or less also protects the division in the percentage below.
  if (!enabled_ || total <= 0 || total < minimumTotal_) return;
  rate_.Step(done, total);
  std::string speed = rate_.SpeedText();
  std::string left = rate_.LeftText();
  if (speed.empty()) {
    // One character each, as assign: g++ 12 at -O3 misreads a chained literal assignment as an
    // overlapping copy.
    speed.assign(1, '-');
    left.assign(1, '-');
  }
  // Multiplying before dividing keeps the integer percentage: 1 of 3 gives 100 / 3 = 33, not 0.
  std::fprintf(stderr, "\r\033[K  %s %lld of %lld  %3lld %%  %s  %s left", stepName_.c_str(),
               static_cast<long long>(done), static_cast<long long>(total),
               static_cast<long long>(done * 100 / total), speed.c_str(), left.c_str());
  std::fflush(stderr);
  LineOpen() = true;
}

void ProgressLine::Finish() {
  if (!LineOpen() || !enabled_) return;
  std::fputs("\r\033[K", stderr);
  LineOpen() = false;
}

}  // namespace veltor::cli
