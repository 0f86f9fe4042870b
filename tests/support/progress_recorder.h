/*
 * Collects progress reports for tests: OnProgress appends one string per call to `seen`, in call
 * order and with repeats kept, so 3 of 10 becomes "3/10 caption".
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"

namespace veltor::testing {

// Every progress report as "done/total caption".
struct ProgressRecorder final : base::ProgressObserver {
  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override {
    seen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + std::string(caption));
  }
  std::vector<std::string> seen;
};

}  // namespace veltor::testing
