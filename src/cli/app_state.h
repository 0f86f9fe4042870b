#pragma once

#include "base/settings_store.h"
#include "cli/cli_session.h"
#include "shell/app_session.h"

namespace veltor::cli {

// The program's own state for a console command, as the desktop program keeps it: created from
// ProgramDir's settings and title database at the start, and at the end written back the way
// the window's close does (settings, cache, patch store).
class CliAppState {
 public:
  explicit CliAppState(CliSession& session);
  ~CliAppState();
  CliAppState(const CliAppState&) = delete;
  CliAppState& operator=(const CliAppState&) = delete;

  shell::AppSession& App() { return app_; }

 private:
  CliSession& session_;
  base::IniSettingsStore store_;
  shell::AppSession app_;
};

}  // namespace veltor::cli
