#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/event_pump.h"

namespace veltor::base {

// 0 Windows 95/98, 1 Windows NT, 2 any other system (this one).
enum class OsFamily : std::uint8_t { kWindows9x = 0, kWindowsNt = 1, kOther = 2 };

inline constexpr char kLogBullet = '\x95';  // the bullet of the Windows-1252 code page
inline constexpr std::string_view kVersionText = "v1.4";

// Tenths of a second, zero-padded to five digits (longer values are written in full).
std::string ActivityTimeStamp(std::uint32_t elapsedMillis);
// Bullet, space, stamp, ": ", text; an empty text is an empty line without bullet or stamp.
std::string FormatActivityLine(std::string_view text, std::uint32_t elapsedMillis);

// Where activity lines are shown: the log page of the window, stderr of the console.
class ActivitySink {
 public:
  virtual ~ActivitySink() = default;
  // `text` is what the caller logged, `line` the stamped line of the log page.
  virtual void OnActivityLine(std::string_view text, std::string_view line) = 0;
};

// The activity log and the debug file. Activity lines are user-visible progress and results;
// debug lines are the internal trace that only log.txt receives, and only when the program was
// started with a debug level and the file exists.
class ActivityLog {
 public:
  ActivityLog(Clock& clock, EventPump& pump, ActivitySink* sink = nullptr)
      : clock_(clock), pump_(pump), sink_(sink), startTick_(clock.Ticks()) {}

  void SetSink(ActivitySink* sink) { sink_ = sink; }
  void SetStartTick(std::uint32_t tick) { startTick_ = tick; }
  std::uint32_t StartTick() const { return startTick_; }
  std::uint32_t ElapsedMillis() const { return clock_.Ticks() - startTick_; }

  void SetDebugLevel(std::uint8_t level) { debugLevel_ = level; }
  std::uint8_t DebugLevel() const { return debugLevel_; }
  bool Debugging() const { return debugLevel_ == 1 || debugLevel_ == 2; }
  void SetDebugFile(std::filesystem::path path) { debugFile_ = std::move(path); }
  const std::filesystem::path& DebugFile() const { return debugFile_; }

  // Creates the debug file anew with its four header lines when debugging is on. A file that
  // cannot be created leaves debugging on but without output (every later line needs the file to
  // exist), and start-up goes on. Answers whether the file was written.
  bool StartDebugFile(OsFamily os, std::string_view executablePath);

  // Appends a stamped line to the log, copies it to the debug file when debugging, then lets
  // pending messages run so the line shows at once and long loops stay responsive.
  void LogActivity(std::string_view text);
  // The same, but a text already logged through here in this log's life is not logged again: a
  // note the user needs once per run, not at every operation.
  void LogActivityOnce(std::string_view text);
  // One line to the debug file only, which is opened and closed for it so that a crash keeps
  // everything written so far. A missing file or a failed write drops the line silently.
  void LogDebug(std::string_view text);

  EventPump& Pump() { return pump_; }

 private:
  Clock& clock_;
  EventPump& pump_;
  ActivitySink* sink_;
  std::uint32_t startTick_;
  std::uint8_t debugLevel_ = 0;
  std::filesystem::path debugFile_;
  std::set<std::string, std::less<>> loggedOnce_;
};

// The third header line of the debug file.
std::string DebugStartLine(OsFamily os);

}  // namespace veltor::base
