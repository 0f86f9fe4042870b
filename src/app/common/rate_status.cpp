/*
 * Counts each progress step, shows the resulting status text on a label and passes the step on to
 * another observer. Finish hides the label and logs the summary once; destruction only hides the
 * label.
 */
#include "app/common/rate_status.h"

#include <QLabel>

#include "app/common/coarse_clock.h"

namespace veltor::app {

RateStatus::RateStatus(const base::Clock& clock, std::uint64_t bytesPerStep, std::string stepName,
                       QLabel* line, base::ProgressObserver* forward)
    : rate_(clock, bytesPerStep, std::move(stepName)), line_(line), forward_(forward) {}

RateStatus::~RateStatus() {
  if (line_ != nullptr) line_->hide();
}

void RateStatus::OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) {
  rate_.Step(done, total);
  // With a status drawn at 1000 ms, a step at 1200 ms leaves the label alone and one at 1250 ms
  // redraws it.
  const std::chrono::nanoseconds now = CoarseNow();
  // Until a speed is known every step tries; after that a few times a second, and the last.
  if (line_ != nullptr &&
      (!shown_ || now - lastShown_ >= std::chrono::milliseconds(250) || done >= total)) {
    const std::string status = rate_.StatusText();
    line_->setText(QString::fromStdString(status));
    line_->setVisible(!status.empty());
    // An empty status does not start the 250 ms wait, so the first real text appears without
    // delay.
    if (!status.empty()) {
      shown_ = true;
      lastShown_ = now;
    }
  }
  if (forward_ != nullptr) forward_->OnProgress(done, total, caption);
}

void RateStatus::Finish(base::ActivityLog& log) {
  if (finished_) return;
  finished_ = true;
  if (line_ != nullptr) line_->hide();
  if (rate_.Started() && rate_.Done() > 0) log.LogActivity(rate_.SummaryText());
}

}  // namespace veltor::app
