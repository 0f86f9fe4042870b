/*
 * Checks what happens when an error reaches the program's reporter: it is sorted into a kind,
 * counted, and shown in places that depend on the debug level. Activity lines land in a recording
 * sink, the status block in a real debug file and the full message in a fake error box, so each
 * test can tell which of the three was used. StartDebugging has to come before the report in tests
 * that look at the debug file or expect the box.
 */
#include "base/runtime_error_report.h"

#include <gtest/gtest.h>

#include <new>

#include "base/errors.h"
#include "base/text_file.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

// Members are built in the order declared, so log and report come last, after the clock, pump,
// sink and box they are given. They are also destroyed first.
struct ReportFixture : ::testing::Test {
  using Sink = testing::RecordingSink;
  class Box : public ErrorBox {
   public:
    void ShowError(std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
  };
  class Status : public RuntimeStatusProvider {
   public:
    // Fields not set here must appear as 0 in the status block.
    RuntimeStatus CurrentStatus() const override {
      RuntimeStatus s;
      s.searchDirCount = 3;
      s.romCount = 120;
      s.catalogueSizeEntries = 121;
      s.nextPatchId = -2147483647;
      s.lastEepromType = 64;
      return s;
    }
  };

  // The report starts without a status provider; a test that wants real figures sets one.
  ReportFixture() : log(clock, pump, &sink), report(log, nullptr, &box) {
    log.SetDebugFile(dir / "log.txt");
  }
  void StartDebugging(std::uint8_t level) {
    log.SetDebugLevel(level);
    ASSERT_TRUE(log.StartDebugFile(OsFamily::kOther, "veltor"));
  }
  // The first four lines are the header written by StartDebugFile and are cut off. The file must
  // hold at least those four.
  std::vector<std::string> DebugLinesAfterHeader() {
    auto lines = ReadTextLines(dir / "log.txt", veltor::testing::kReadAll);
    return {lines.begin() + 4, lines.end()};
  }

  testing::TempDir dir;
  SimulatedClock clock;
  EventPump pump;
  Sink sink;
  Box box;
  ActivityLog log;
  RuntimeErrorReport report;
};

TEST_F(ReportFixture, ShortMessagesByKind) {
  struct Case {
    RuntimeErrorKind kind;
    const char* text;
  } cases[] = {{RuntimeErrorKind::kInputOutput, "I/O Error"},
               {RuntimeErrorKind::kStackOverflow, "ERROR: Stack overflow."},
               {RuntimeErrorKind::kOutOfMemory, "ERROR: Out of memory."},
               {RuntimeErrorKind::kPrivilegedInstruction, "ERROR: Invalid port access."}};
  for (const auto& c : cases) report.ReportRuntimeError(RuntimeErrorInfo{c.kind, "E", "m"});
  // This kind has no short message: it raises the count to 5 while the sink stays at four lines.
  report.ReportRuntimeError(RuntimeErrorInfo{RuntimeErrorKind::kOther, "E", "m"});
  EXPECT_EQ(sink.texts,
            (std::vector<std::string>{"I/O Error", "ERROR: Stack overflow.",
                                      "ERROR: Out of memory.", "ERROR: Invalid port access."}));
  EXPECT_EQ(report.RuntimeErrorCount(), 5);
  EXPECT_TRUE(box.shown.empty());  // the box belongs to level 2
  EXPECT_EQ(report.ClosingLine(), "VELTOR end. 5 Runtime-error(s) occured.");
}

TEST_F(ReportFixture, ExceptionsAreSortedIntoKinds) {
  // The generic parameter keeps each error's own class, which make_exception_ptr needs to store it
  // whole. The plain 42 shows that a thrown value need not be a std::exception.
  auto kindOf = [](auto error) { return DescribeException(std::make_exception_ptr(error)).kind; };
  EXPECT_EQ(kindOf(FileError(100, "read")), RuntimeErrorKind::kInputOutput);
  EXPECT_EQ(kindOf(std::bad_alloc()), RuntimeErrorKind::kOutOfMemory);
  EXPECT_EQ(kindOf(PortAccessError("port 0x378")), RuntimeErrorKind::kPrivilegedInstruction);
  EXPECT_EQ(kindOf(std::logic_error("x")), RuntimeErrorKind::kOther);
  EXPECT_EQ(kindOf(42), RuntimeErrorKind::kOther);
}

TEST_F(ReportFixture, LevelOneWritesTheStatusBlockButShowsNothingForOtherErrors) {
  StartDebugging(1);
  Status status;
  report.SetStatusProvider(&status);
  report.ReportRuntimeError(std::make_exception_ptr(std::logic_error("bad index")));
  // A logic_error is listed under the general name std::exception, while a FileError, in the next
  // test, is listed under its own. The block is 17 lines long.
  const std::vector<std::string> expected = {
      "----------------------------------------",
      "Runtime Error : bad index",
      "STATUS: Error Code           :std::exception",
      "        Nr of Searchdirs     :3",
      "        Nr of ROMs           :120",
      "        Entries add. data    :121",
      "        Nr of ROMs in MRL    :0",
      "        Entries add. data MRL:0",
      "        Selected ROM         :0",
      "        Selected ROM in MRL  :0",
      "        Cache entries        :0",
      "        Nr of patches        :0",
      "        Nr patches sel game  :0",
      "        Nr patches active    :0",
      "        Nr entries INI-cache :0",
      "        Patch ID             :-2147483647",
      "        Last EEPROM type     :64",
  };
  EXPECT_EQ(DebugLinesAfterHeader(), expected);
  EXPECT_TRUE(sink.texts.empty());
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(ReportFixture, LevelTwoShowsTheBoxFirstAndLogsTheShortLineToo) {
  StartDebugging(2);
  report.ReportRuntimeError(std::make_exception_ptr(FileError(2, "Cannot open x.sav")));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0], "FileError: Cannot open x.sav");
  EXPECT_EQ(sink.texts, std::vector<std::string>{"I/O Error"});
  // No status provider is set here, yet the block still has all its 17 lines, at indexes 0 to 16.
  const auto lines = DebugLinesAfterHeader();
  ASSERT_EQ(lines.size(), 18u);  // the status block, then the copy of the activity line
  EXPECT_EQ(lines[2], "STATUS: Error Code           :FileError");
  // Only the last 9 characters, the length of "I/O Error", are compared, which leaves open what
  // the log puts before them.
  EXPECT_EQ(lines[17].substr(lines[17].size() - 9), "I/O Error");
}

TEST_F(ReportFixture, AnErrorBoxThatFailsIsCountedAndDoesNotRecurse) {
  class ThrowingBox : public ErrorBox {
   public:
    void ShowError(std::string_view) override { throw std::runtime_error("no display"); }
  } throwing;
  report.SetErrorBox(&throwing);
  StartDebugging(2);
  report.ReportRuntimeError(RuntimeErrorInfo{RuntimeErrorKind::kOther, "E", "m"});
  // One for the error reported and one for the exception that came out of the box. The second is
  // counted without being shown in the box, which would throw again.
  EXPECT_EQ(report.RuntimeErrorCount(), 2);
}

}  // namespace
}  // namespace veltor::base
