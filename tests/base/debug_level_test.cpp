#include "base/debug_level.h"

#include <gtest/gtest.h>

namespace veltor::base {
namespace {

TEST(DebugLevelFromArguments, StartUpRule) {
  struct Case {
    std::vector<std::string> args;
    int level;
  } cases[] = {
      {{}, 0},
      {{"/DEBUGLEVEL", "1"}, 1},
      {{"/debuglevel", "1"}, 1},  // compared upper-cased
      {{"/DebugLevel", "2"}, 2},
      {{"/DEBUGLEVEL", "7"}, 2},    // above 2 becomes 2
      {{"/DEBUGLEVEL", "256"}, 0},  // only the low 8 bits count
      {{"/DEBUGLEVEL", "257"}, 1},
      {{"/DEBUGLEVEL", "-1"}, 2},  // 0xFF
      {{"/DEBUGLEVEL"}, 0},        // no number
      {{"/DEBUGLEVEL", ""}, 0},
      {{"/DEBUGLEVEL", "two"}, 0},
      {{"/DEBUGLEVEL", "1x"}, 0},
      {{"/DEBUGLEVEL", "99999999999"}, 0},     // out of range is no number
      {{"games.vxl", "/DEBUGLEVEL", "1"}, 0},  // only the first argument is looked at
      {{"-DEBUGLEVEL", "1"}, 0},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(DebugLevelFromArguments(c.args), c.level) << shown;
  }
}

}  // namespace
}  // namespace veltor::base
