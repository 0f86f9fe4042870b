#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/clock.h"
#include "catalogue/title_database.h"
#include "cli/cli_session.h"
#include "cli/json_writer.h"
#include "cli/progress_line.h"
#include "linker/flash_writer.h"
#include "linker/linker.h"
#include "linker/virtual/virtual_paravox.h"
#include "platform/linker_stack.h"

namespace veltor::cli {

// The linker as the console reaches it: the chosen backend, the linker stack over it, the flash
// writer, Ctrl+C as the abort request. With the virtual linker, time is the simulated clock
// that its port accesses move on, and its cartridge lives in ProgramDir/virtual/.
class CliLinker {
 public:
  explicit CliLinker(CliSession& session);
  ~CliLinker();
  CliLinker(const CliLinker&) = delete;
  CliLinker& operator=(const CliLinker&) = delete;

  // Answers why the backend could not be set up, when it could not.
  const std::optional<std::string>& SetupError() const { return setupError_; }
  // The setup error as one "ERROR: ..." line on stderr, unless the backend logged it already.
  void ReportSetupError() const;

  // Polls as the window does (twice with the automatic scan). Answers LinkerUsable.
  bool Detect();
  linker::Linker& Linker() { return *current_; }
  // The virtual linker is in use: its JSON says "virtual": true beside every outcome.
  bool IsVirtual() const { return stack_->Virtual() != nullptr; }
  linker::ImageFlasher& Flasher() { return *flasher_; }
  // The clock the linker runs on (simulated for the virtual linker) and whether a progress line
  // belongs on stderr (a terminal, no --json).
  base::Clock& Clock() { return stack_->Clock(); }
  bool ShowProgress() const;
  // Before a write that could cost a save: the cartridge's whole SRAM into the backup folder,
  // unless `enabled` is off (the SramBackup setting) or --no-sram-backup was given. False, after
  // saying why, when there is no backup and the write must not go ahead.
  bool BackUpSramBeforeWrite(const catalogue::TitleDatabase& titles, bool enabled);
  // How a refused backup's message ends on the console.
  static constexpr std::string_view kHowToGoOnWithoutBackup =
      "Give --no-sram-backup to go on without a backup.";
  // The restore with its backup first; false after saying why.
  bool RestoreWithBackup(const catalogue::TitleDatabase& titles, bool backupEnabled,
                         const std::filesystem::path& backup);
  // The port-access counters, to stderr and into an open JSON object under "stats".
  void ReportStats(JsonWriter* json);
  // The last flash's outcome: with --json one document (`leading` adds its own fields first:
  // result, banks, failedBank and the counters follow), else the counters on stderr. Answers
  // whether the flash succeeded.
  bool ReportFlashOutcome(const std::function<void(JsonWriter&)>& leading = {});
  // Writes the virtual cartridge's files back.
  void Persist();

 private:
  CliSession& session_;
  std::optional<std::string> setupError_;
  linker::Linker* current_ = nullptr;  // for the pump, once the linker exists
  std::unique_ptr<base::EventPump> pump_;
  std::unique_ptr<platform::LinkerStack> stack_;
  std::unique_ptr<linker::ImageFlasher> flasher_;
};

}  // namespace veltor::cli
