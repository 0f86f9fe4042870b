#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "base/file_access.h"
#include "base/runtime_error_report.h"
#include "base/settings.h"
#include "platform/linker_stack.h"
#include "platform/posix_file_access.h"
#include "platform/program_dir_lock.h"

namespace veltor::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Activity lines go to stderr as their bare text, one per line.
class StderrActivitySink final : public base::ActivitySink {
 public:
  void OnActivityLine(std::string_view text, std::string_view line) override;
};

// Error boxes of the console: "ERROR: ..." texts on stderr.
class StderrErrorBox final : public base::ErrorBox {
 public:
  void ShowError(std::string_view text) override;
};

// How the console reaches the linker, and whether it reports the port accesses.
struct LinkerOptions : platform::LinkerConfig {
  bool stats = false;
};

struct GlobalOptions {
  std::optional<std::filesystem::path> home;
  bool json = false;
  bool noSramBackup = false;  // --no-sram-backup: this once, without the SRAM backup
  std::uint8_t debugLevel = 0;
  LinkerOptions linker;
  std::vector<std::string> datFiles;  // --dat FILE, in place of the DatFiles setting
};

// What one run of the console owns: its clock, log, error report and program folder.
class CliSession {
 public:
  // `prepareProgramDir`: create and seed the program folder (commands that only read files
  // leave the user's disk as it is).
  CliSession(const GlobalOptions& options, const char* argv0, bool prepareProgramDir = true);

  bool Json() const { return options_.json; }
  bool SkipSramBackup() const { return options_.noSramBackup; }
  const LinkerOptions& Linker() const { return options_.linker; }
  const std::filesystem::path& ProgramDir() const { return programDir_; }
  base::ActivityLog& Log() { return log_; }
  base::RuntimeErrorReport& Errors() { return errors_; }
  const base::FileAccess& Files() const { return files_; }
  base::ErrorBox& ErrorBoxes() { return errorBox_; }

  // The settings in ProgramDir/settings.ini, defaults for what it lacks. Reading never writes
  // the file.
  base::SettingsState StoredSettings() const;
  // The DAT files to check dumps and images against: those given with --dat, else the
  // DatFiles setting's.
  std::vector<std::string> DatFiles() const;
  base::SettingsEnvironment Environment() const;
  std::filesystem::path ForeignSettingsPath() const;
  int RuntimeErrors() const { return errors_.RuntimeErrorCount(); }

  // The boundary of an operation: a file error that escaped it is reported like any unhandled
  // error, and the command fails.
  template <typename Fn>
  int Guarded(Fn&& fn) {
    int status = kExitFailed;
    try {
      status = fn();
      if (writeBackFailed_ && status == kExitOk) status = kExitFailed;
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      errors_.ReportRuntimeError(error);
      // The report's short line says what kind of error it was; a console user also needs to
      // know which file and why.
      const base::RuntimeErrorInfo info = base::DescribeException(error);
      if (!info.message.empty()) std::fprintf(stderr, "%s\n", info.message.c_str());
    }
    if (closeDebugFile_) {
      closeDebugFile_ = false;
      LogClosingLines();
    }
    return status;
  }

  // The program's state was started: the run ends with the closing debug lines, written when
  // the command is over.
  void CloseDebugFileAtEnd() { closeDebugFile_ = true; }
  // The program state's counts as they were at its end, for an error reported after it: an
  // error that ends a command is reported once the command's state is gone.
  void KeepStatus(const base::RuntimeStatus& status) {
    lastStatus_.status = status;
    errors_.SetStatusProvider(&lastStatus_);
  }

  // Takes the program folder's lock for this command (waiting a few seconds for another
  // writer); answers false after saying who holds it.
  bool LockProgramDir(std::string_view command);

  // A file the run should have written back (settings, cache, patch store) was not: says which
  // and why on stderr, and the run fails whatever the command itself did.
  void ReportWriteBackFailure(const std::string& message);

  // Writes the result document (with a final newline) to stdout.
  static void PrintJson(const std::string& json);

 private:
  GlobalOptions options_;
  base::SystemClock clock_;
  base::EventPump pump_;
  StderrActivitySink sink_;
  StderrErrorBox errorBox_;
  base::ActivityLog log_;
  base::RuntimeErrorReport errors_;
  std::filesystem::path programDir_;
  platform::PosixFileAccess files_;
  platform::ProgramDirLock lock_;
  bool writeBackFailed_ = false;
  bool closeDebugFile_ = false;
  struct KeptStatus final : base::RuntimeStatusProvider {
    base::RuntimeStatus status;
    base::RuntimeStatus CurrentStatus() const override { return status; }
  } lastStatus_;

  void LogClosingLines();
};

}  // namespace veltor::cli
