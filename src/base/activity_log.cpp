/*
 * Turns logged text into stamped lines and hands each one to the sink, then to the debug file when
 * debugging, and last lets the event pump run. Debug lines are only appended to a file that
 * already exists, so StartDebugFile has to come before the first line meant to stay: it removes
 * the old file together with whatever was appended to it.
 */
#include "base/activity_log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/text_file.h"

namespace veltor::base {

std::string ActivityTimeStamp(std::uint32_t elapsedMillis) {
  // The division drops the remainder: 12345 ms gives 123, stamped 00123. From 10000000 ms on the
  // stamp has six digits.
  std::string digits = std::to_string(elapsedMillis / 100);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return digits;
}

std::string FormatActivityLine(std::string_view text, std::uint32_t elapsedMillis) {
  if (text.empty()) return {};
  std::string line;
  line.reserve(text.size() + 10);
  line += kLogBullet;
  line += ' ';
  line += ActivityTimeStamp(elapsedMillis);
  line += ": ";
  line += text;
  return line;
}

std::string DebugStartLine(OsFamily os) {
  switch (os) {
    case OsFamily::kWindowsNt:
      return "VELTOR start. OS: Windows NT";
    case OsFamily::kWindows9x:
      return "VELTOR start. OS: Windows 95/98";
    case OsFamily::kOther:
      break;
  }
  return "VELTOR start. OS: Linux";
}

bool ActivityLog::StartDebugFile(OsFamily os, std::string_view executablePath) {
  if (!Debugging() || debugFile_.empty()) return false;
  // Made anew, never opened through whatever stands at its name: the old file (or a link put
  // there) is removed and the new one created exclusively, which follows no link.
  std::error_code ec;
  std::filesystem::remove(debugFile_, ec);
  std::FILE* file = std::fopen(debugFile_.c_str(), "wbx");
  if (file == nullptr) return false;
  const std::string header = "VELTOR " + std::string(kVersionText) + " Debugfile\r\n\r\n" +
                             DebugStartLine(os) + "\r\nEXE: " + std::string(executablePath) +
                             "\r\n";
  const bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // Closed even after a short write, and the result counts because buffered bytes may fail to
  // reach the disk only here.
  return std::fclose(file) == 0 && ok;
}

void ActivityLog::LogActivityOnce(std::string_view text) {
  // Remembered before it is logged, so a handler run by the pump cannot log it a second time.
  if (!loggedOnce_.emplace(text).second) return;
  LogActivity(text);
}

void ActivityLog::LogActivity(std::string_view text) {
  const std::string line = FormatActivityLine(text, ElapsedMillis());
  if (sink_ != nullptr) sink_->OnActivityLine(text, line);
  if (Debugging()) LogDebug(line);
  pump_.ProcessMessages();
}

void ActivityLog::LogDebug(std::string_view text) {
  if (!Debugging() || debugFile_.empty()) return;
  AppendLineIfExists(debugFile_, text);
}

}  // namespace veltor::base
