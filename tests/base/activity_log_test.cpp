/*
 * Checks how activity lines are stamped and formatted, and where each kind of text ends up. Two
 * plain tests cover the pure formatting; the others share LogFixture, which drives a log with a
 * simulated clock, a counting pump and a recording sink, and reads the debug file back from a
 * temporary folder. Debug output depends on the level and on a file that could be started, while
 * activity lines reach the sink whether or not that file can be written.
 */
#include "base/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

using testing::RecordingSink;

// The division by 100 truncates, so 99 ms is still 00000 and 1234 ms gives 12. Five digits are a
// minimum width, not a limit: 1,000,000 ms just fills them, and the largest 32-bit count keeps all
// eight of its digits.
TEST(ActivityTimeStamp, TenthsOfASecondPaddedToFiveDigits) {
  struct Case {
    std::uint32_t ms;
    const char* stamp;
  } cases[] = {
      {0, "00000"},      {50, "00000"},      {99, "00000"},      {1234, "00012"},
      {999999, "09999"}, {1000000, "10000"}, {1200000, "12000"}, {4294967295u, "42949672"}};
  for (const auto& c : cases) EXPECT_EQ(ActivityTimeStamp(c.ms), c.stamp) << c.ms;
}

TEST(FormatActivityLine, BulletStampColonText) {
  EXPECT_EQ(FormatActivityLine("GIVEIO.SYS initialized.", 1234),
            "\x95 00012: GIVEIO.SYS initialized.");
  // Empty text stays empty, with no bullet or stamp; the blank line among the activity lines in
  // the debug file below rests on this.
  EXPECT_EQ(FormatActivityLine("", 1234), "");
}

struct LogFixture : ::testing::Test {
  LogFixture() : log(clock, pump, &sink) { log.SetDebugFile(dir / "log.txt"); }
  std::vector<std::string> DebugLines() {
    return ReadTextLines(dir / "log.txt", veltor::testing::kReadAll);
  }

  testing::TempDir dir;
  SimulatedClock clock{5'000'000};  // the program started 5 s into the tick count
  int pumped = 0;
  CallbackEventPump pump{[this] { ++pumped; }};
  RecordingSink sink;
  // Declared last because its constructor takes the clock, the pump and the sink: members are
  // built in this order and destroyed in reverse, so those three exist before the log and outlast
  // it.
  ActivityLog log;
};

TEST_F(LogFixture, StampCountsFromStartTickAndPumpsMessages) {
  log.SetStartTick(clock.Ticks());
  // Twenty minutes are 1,200,000 ms, hence 12000 in the stamp. Counting from the clock's zero
  // would add the 5 s head start and give 12050.
  clock.AdvanceMillis(20 * 60 * 1000);
  log.LogActivity("Scan done.");
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "\x95 12000: Scan done.");
  EXPECT_EQ(sink.texts[0], "Scan done.");
  EXPECT_EQ(pumped, 1);
}

TEST_F(LogFixture, DebugFileHeaderAndCopiesOfActivityLines) {
  log.SetDebugLevel(1);
  ASSERT_TRUE(log.StartDebugFile(OsFamily::kWindowsNt, "/opt/veltor/veltor"));
  // No start tick is set in this test, yet the stamp counts from the clock's starting value: 1234
  // ms gives 00012, where the raw tick count would give 00062.
  clock.AdvanceMillis(1234);
  log.LogActivity("Paravox enabled.");
  log.LogActivity("");
  log.LogDebug("Reading registry");
  log.LogDebug("");
  const std::vector<std::string> expected = {"VELTOR v1.4 Debugfile",
                                             "",
                                             "VELTOR start. OS: Windows NT",
                                             "EXE: /opt/veltor/veltor",
                                             "\x95 00012: Paravox enabled.",
                                             "",
                                             "Reading registry",
                                             ""};
  EXPECT_EQ(DebugLines(), expected);
  // Every line ends in CR LF.
  EXPECT_EQ(ReadFileBytes(dir / "log.txt", veltor::testing::kReadAll).substr(0, 23),
            "VELTOR v1.4 Debugfile\r\n");
}

TEST_F(LogFixture, StartOverwritesAnOldDebugFile) {
  WriteTextLines(dir / "log.txt", {"old", "lines"});
  log.SetDebugLevel(2);
  ASSERT_TRUE(log.StartDebugFile(OsFamily::kWindows9x, "veltor"));
  EXPECT_EQ(DebugLines()[2], "VELTOR start. OS: Windows 95/98");
  // Four lines are the whole header (title, blank, system, program path), so neither old line
  // survived.
  EXPECT_EQ(DebugLines().size(), 4u);
}

TEST_F(LogFixture, LevelZeroWritesNothingEvenToAnExistingFile) {
  WriteTextLines(dir / "log.txt", {"kept"});
  log.SetDebugLevel(0);
  EXPECT_FALSE(log.StartDebugFile(OsFamily::kOther, "veltor"));
  log.LogDebug("trace");
  log.LogActivity("shown");
  EXPECT_EQ(DebugLines(), std::vector<std::string>{"kept"});
  EXPECT_EQ(sink.lines.size(), 1u);
}

TEST_F(LogFixture, DeletingTheFileStopsDebugOutputSilently) {
  log.SetDebugLevel(1);
  ASSERT_TRUE(log.StartDebugFile(OsFamily::kOther, "veltor"));
  std::filesystem::remove(dir / "log.txt");
  // A debug line must not bring the removed file back. Its text does not go to the sink either,
  // which is why only the activity line is found there.
  log.LogDebug("lost");
  log.LogActivity("still shown");
  EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
  EXPECT_EQ(sink.texts, std::vector<std::string>{"still shown"});
}

TEST_F(LogFixture, TheDebugFileIsNeverWrittenThroughALink) {
  WriteTextLines(dir / "victim", {"precious"});
  std::filesystem::create_symlink(dir / "victim", dir / "log.txt");
  log.SetDebugLevel(1);
  ASSERT_TRUE(log.StartDebugFile(OsFamily::kOther, "veltor"));  // made anew in the link's place
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "log.txt")));
  // A link put there while the program runs is not followed either.
  std::filesystem::remove(dir / "log.txt");
  std::filesystem::create_symlink(dir / "victim", dir / "log.txt");
  log.LogDebug("trace");
  EXPECT_EQ(ReadTextLines(dir / "victim", veltor::testing::kReadAll),
            std::vector<std::string>{"precious"});
}

TEST_F(LogFixture, UncreatableDebugFileDoesNotStopStartUp) {
  log.SetDebugFile(dir / "missing-folder" / "log.txt");
  log.SetDebugLevel(1);
  // The missing folder is not created on demand; the failure comes back as false rather than as an
  // exception, and later activity lines still reach the sink.
  EXPECT_FALSE(log.StartDebugFile(OsFamily::kOther, "veltor"));
  log.LogActivity("goes on");
  EXPECT_EQ(sink.texts.size(), 1u);
}

}  // namespace
}  // namespace veltor::base
