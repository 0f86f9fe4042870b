#pragma once

#include <filesystem>

#include "app/common/qt_event_pump.h"
#include "base/clock.h"
#include "base/file_access.h"
#include "base/settings_store.h"
#include "shell/app_session.h"
#include "support/rom_builder.h"

namespace veltor::testing {

// A session started as the desktop program starts it, over the program folder `home`, with the
// demo ROM set written to home/roms and that folder searched. The deferred load is the caller's,
// once the window listens to the log.
struct DemoSession {
  explicit DemoSession(const std::filesystem::path& home)
      : store(home / "settings.ini", {}),
        session(Environment(home), store, log, base::DefaultFileAccess()) {
    WriteDemoRomSet(home / "roms");
    session.StartUp(false);
    session.state.folders.Append((home / "roms").string());
  }
  static shell::AppEnvironment Environment(const std::filesystem::path& home) {
    shell::AppEnvironment env;
    env.programDir = home;
    return env;
  }

  base::SystemClock clock;
  app::QtEventPump pump;
  base::ActivityLog log{clock, pump};
  base::IniSettingsStore store;
  shell::AppSession session;
};

}  // namespace veltor::testing
