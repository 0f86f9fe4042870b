#include "cli/app_state.h"

namespace veltor::cli {

namespace {

shell::AppEnvironment EnvironmentOf(const CliSession& s) {
  shell::AppEnvironment env;
  env.programDir = s.ProgramDir();
  env.settings = s.Environment();
  env.debugFileReady = true;
  return env;
}

}  // namespace

CliAppState::CliAppState(CliSession& session)
    : session_(session),
      store_(session.ProgramDir() / "settings.ini", session.ForeignSettingsPath()),
      app_(EnvironmentOf(session), store_, session.Log(), session.Files()) {
  app_.StartUp(false);
  app_.ReportDamagedFiles();
  // No window here: its layout is not ours to store. Reading stored the defaults of what was
  // missing; the file as it is comes back, so only what the run sets is written over it.
  app_.settings.layoutFromWindow = false;
  store_.Reload();
  session.Errors().SetStatusProvider(&app_);
}

CliAppState::~CliAppState() {
  app_.SaveSettingsAtClose();
  app_.WriteBackOnHide();
  for (const auto& failure : app_.WriteFailures()) session_.ReportWriteBackFailure(failure);
  // The closing lines wait for the end of the command, when an error that ended it has been
  // counted too.
  session_.KeepStatus(app_.CurrentStatus());
  session_.CloseDebugFileAtEnd();
}

}  // namespace veltor::cli
