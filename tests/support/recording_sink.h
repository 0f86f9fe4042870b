#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"

namespace veltor::testing {

// Keeps every activity line: the bare texts, and the lines as the log shows them (time stamp and
// bullet included).
class RecordingSink : public base::ActivitySink {
 public:
  void OnActivityLine(std::string_view text, std::string_view line) override {
    texts.emplace_back(text);
    lines.emplace_back(line);
  }
  std::vector<std::string> texts;
  std::vector<std::string> lines;
};

}  // namespace veltor::testing
