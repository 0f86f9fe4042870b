#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/qt_event_pump.h"
#include "base/activity_log.h"
#include "base/clock.h"
#include "base/runtime_error_report.h"
#include "base/settings_store.h"
#include "platform/linker_stack.h"
#include "platform/posix_file_access.h"
#include "shell/app_session.h"

namespace veltor::app {

// The desktop program's command line: the console's --home and linker options, and the rest as
// the system's own arguments (a list file, "/DEBUGLEVEL n").
struct DesktopOptions {
  std::optional<std::filesystem::path> home;
  platform::LinkerConfig linker;
  std::vector<std::string> arguments;
  // --lang ja|en: the windows' language for this run, whatever the settings say.
  std::optional<std::string> language;
};
// Answers the usage complaint, when there is one.
std::optional<std::string> ParseDesktopArguments(const std::vector<std::string>& argv,
                                                 DesktopOptions& options);
extern const char* const kDesktopUsage;

// Everything one run of the window owns below the widgets: the clock, the pump, the log, the
// error report, the settings store in the program folder, the linker stack and the session.
class DesktopSession {
 public:
  // The windows' language at start: --lang, else the stored Language, else Japanese.
  static std::string StartLanguage(const DesktopOptions& options,
                                   const std::filesystem::path& programDir);
  // `programDir` is already resolved (and prepared); `executable` the program's full path.
  DesktopSession(const DesktopOptions& options, std::filesystem::path programDir,
                 std::string executable, int screenWidth, int screenHeight);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  shell::AppSession& Session() { return *session_; }
  base::ActivityLog& Log() { return log_; }
  base::RuntimeErrorReport& Errors() { return errors_; }
  base::IniSettingsStore& Store() { return store_; }
  // Null when no backend could be had (the reason went to the log).
  linker::Linker* Linker() { return stack_->Linker(); }
  platform::LinkerStack& Stack() { return *stack_; }
  const std::filesystem::path& ProgramDir() const { return programDir_; }
  const base::FileAccess& Files() const { return files_; }

 private:
  std::filesystem::path programDir_;
  base::SystemClock clock_;
  QtEventPump pump_;
  base::ActivityLog log_;
  base::RuntimeErrorReport errors_;
  platform::PosixFileAccess files_;
  base::IniSettingsStore store_;
  std::unique_ptr<platform::LinkerStack> stack_;
  std::unique_ptr<shell::AppSession> session_;
};

}  // namespace veltor::app
