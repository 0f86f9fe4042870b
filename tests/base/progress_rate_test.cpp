// Speed and time left from progress steps on the work's own clock.
#include "base/progress_rate.h"

#include <gtest/gtest.h>

namespace veltor::base {
namespace {

TEST(ProgressRate, SpeedTimeLeftAndTheClosingSummary) {
  SimulatedClock clock;
  ProgressRate rate(clock, 16384);
  rate.Step(0, 128);
  EXPECT_EQ(rate.StatusText(), "");  // no speed before time has passed
  clock.Advance(10'000'000);
  rate.Step(32, 128);  // 512 KiB in 10 s
  EXPECT_EQ(rate.StatusText(), "51 KiB/s, 30 s left");
  clock.Advance(30'000'000);
  rate.Step(128, 128);
  EXPECT_EQ(rate.SummaryText(), "2.0 MiB in 40 s, 51 KiB/s");
}

TEST(ProgressRate, CountsStepsWhenTheyHaveNoSize) {
  SimulatedClock clock;
  ProgressRate rate(clock, 0, "file");
  rate.Step(0, 300);
  clock.Advance(2'000'000);
  rate.Step(300, 300);
  EXPECT_EQ(rate.SummaryText(), "300 files in 2 s, 150 files/s");
  EXPECT_EQ(ProgressRate::Duration(65), "1:05");
  EXPECT_EQ(ProgressRate::Amount(8192), "8 KiB");
}

}  // namespace
}  // namespace veltor::base
