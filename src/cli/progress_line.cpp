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
      clock_(clock),
      bytesPerStep_(bytesPerStep),
      stepName_(stepName),
      minimumTotal_(minimumTotal) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::OnProgress(std::int64_t done, std::int64_t total, std::string_view) {
  if (!enabled_ || total <= 0 || total < minimumTotal_) return;
  const std::uint64_t now = clock_.NowMicros();
  if (!started_) {
    started_ = true;
    startMicros_ = now;
  }
  const double seconds = static_cast<double>(now - startMicros_) / 1e6;
  std::string speed = "-";
  std::string left = "-";
  if (done > 0 && seconds > 0) {
    const double perSecond = static_cast<double>(done) / seconds;
    char text[48];
    if (bytesPerStep_ != 0) {
      std::snprintf(text, sizeof text, "%.0f KiB/s",
                    perSecond * static_cast<double>(bytesPerStep_) / 1024.0);
    } else {
      std::snprintf(text, sizeof text, "%.0f %ss/s", perSecond, stepName_.c_str());
    }
    speed = text;
    left = Duration(static_cast<double>(total - done) / perSecond);
  }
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
