/*
 * Sets up what a console command runs on and shares: the program folder found once in the
 * constructor, the log, the error report and the folder's lock. Messages for people go to stderr
 * and the JSON document to stdout, so the document can be piped by itself. Settings are read from
 * disk again on every call, not kept. A failed write-back only sets a flag here, which Guarded
 * later turns into the exit status.
 */
#include "cli/cli_session.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/display_text.h"
#include "base/program_dir.h"
#include "base/settings_store.h"
#include "cli/progress_line.h"
#include "platform/user_folders.h"

namespace veltor::cli {

void StderrActivitySink::OnActivityLine(std::string_view text, std::string_view) {
  if (ProgressLine::LineOpen()) {  // a progress line stands there: the log line replaces it
    // The carriage return goes to column one and the escape erases the row, so a short log line
    // leaves no tail of a longer progress line.
    std::fputs("\r\033[K", stderr);
    ProgressLine::LineOpen() = false;
  }
  const std::string shown = base::DisplayText(text);
  std::fprintf(stderr, "%s\n", shown.c_str());
}

void StderrErrorBox::ShowError(std::string_view text) {
  const std::string shown = base::DisplayText(text);
  std::fprintf(stderr, "%s\n", shown.c_str());
}

// The log takes the clock, pump and sink, and the error report takes the log and the error box.
// The class must therefore declare those members first, as members are built in declaration order.
CliSession::CliSession(const GlobalOptions& options, const char* argv0, bool prepareProgramDir)
    : options_(options), log_(clock_, pump_, &sink_), errors_(log_, nullptr, &errorBox_) {
  const base::ProgramDirInputs inputs = base::ProcessProgramDirInputs(options_.home, argv0);
  const base::ProgramDirChoice choice = base::ResolveProgramDir(inputs);
  programDir_ = choice.dir;
  if (choice.source == base::ProgramDirSource::kNone) return;  // the command may need none
  if (!prepareProgramDir) {
    std::error_code ec;
    // With the error code this overload answers false instead of throwing, so a path that cannot
    // be examined counts as absent.
    if (!std::filesystem::is_directory(programDir_, ec)) return;  // nothing to write a log into
  } else if (!base::PrepareProgramDir(choice, base::DefaultSeedDirs(inputs.executableDir))) {
    // Only a warning: the session is still built and the log file still set up, which leaves the
    // command to find out whether it can work.
    std::fprintf(stderr, "WARNING: Cannot create the program folder %s.\n",
                 programDir_.string().c_str());
  }
  log_.SetDebugLevel(options_.debugLevel);
  log_.SetDebugFile(programDir_ / "log.txt");
  log_.StartDebugFile(base::OsFamily::kOther, base::ExecutablePath(argv0).string());
}

base::SettingsEnvironment CliSession::Environment() const {
  return platform::UserSettingsEnvironment();
}

std::filesystem::path CliSession::ForeignSettingsPath() const {
  return platform::ForeignSettingsFile();
}

base::SettingsState CliSession::StoredSettings() const {
  base::IniSettingsStore store(programDir_ / "settings.ini", platform::ForeignSettingsFile());
  return base::ReadAllSettings(store, Environment());
}

std::vector<std::string> CliSession::DatFiles() const {
  // The --dat files replace the setting, they do not add to it, and settings.ini is then not read
  // at all.
  if (!options_.datFiles.empty()) return options_.datFiles;
  return StoredSettings().datFiles;
}

bool CliSession::LockProgramDir(std::string_view command) {
  const std::string program = "veltor-cli " + std::string(command);
  switch (lock_.Acquire(programDir_, program, platform::LockWaitFromEnvironment())) {
    case platform::ProgramDirLock::Outcome::kHeld:
      return true;
    case platform::ProgramDirLock::Outcome::kBusy: {
      const auto& h = lock_.LastHolder();
      std::fprintf(stderr,
                   "ERROR: The program folder %s is in use by %s (process %ld); nothing was done. "
                   "Try again when it has finished.\n",
                   programDir_.string().c_str(),
                   h.program.empty() ? "another program" : h.program.c_str(), h.pid);
      return false;
    }
    case platform::ProgramDirLock::Outcome::kError:
      std::fprintf(stderr, "ERROR: %s\n", lock_.Error().c_str());
      return false;
  }
  // Reached only by an outcome outside the three cases, which counts as not locked.
  return false;
}

void CliSession::LogClosingLines() {
  log_.LogDebug("");
  log_.LogDebug(errors_.ClosingLine());
}

// Guarded looks at the flag once its function has returned, so a call made after that no longer
// changes the status.
void CliSession::ReportWriteBackFailure(const std::string& message) {
  std::fprintf(stderr, "ERROR: %s\n", base::DisplayText(message).c_str());
  writeBackFailed_ = true;
}

void CliSession::PrintJson(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace veltor::cli
