#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/coled/colour_editor_controller.h"
#include "app/desktop_session.h"
#include "app/dumper/dumper_controller.h"
#include "app/main_window/main_window.h"
#include "app/multirom/multirom_controller.h"
#include "app/sram/sram_controller.h"
#include "base/settings_store.h"
#include "support/rom_builder.h"

namespace veltor::testing {

// The desktop program as it starts over the program folder `home`: the demo ROM set written to
// home/roms and that folder stored as the one search folder, the virtual linker (asked for, as
// --linker virtual does) with the given cartridge, the main window created (FormCreate run) but
// not yet shown. A window made `withoutLinker` is the desktop program's window when no linker
// could be set up.
struct DemoDesktop {
  explicit DemoDesktop(const std::filesystem::path& home, std::string cart = "flash16",
                       std::vector<std::string> arguments = {}, bool secondInstance = false,
                       bool withoutLinker = false)
      : desktop(Prepare(home, std::move(cart), std::move(arguments)), home, std::string(), 1024,
                768),
        window(desktop.Session(), desktop.Log(), withoutLinker ? nullptr : desktop.Linker(),
               &desktop.Errors()) {
    created = window.FormCreate(secondInstance);
  }

  static app::DesktopOptions Prepare(const std::filesystem::path& home, std::string cart,
                                     std::vector<std::string> arguments) {
    WriteDemoRomSet(home / "roms");
    base::IniSettingsStore store(home / "settings.ini", {});
    if (!store.Read(base::kSearchDirsKey, "NrSearchDirs")) {
      store.Write(base::kSearchDirsKey, "NrSearchDirs", 1);
      store.Write(base::kSearchDirsKey, "SearchDir1", (home / "roms").string());
      store.Save();
    }
    app::DesktopOptions options;
    options.linker.backend = "virtual";  // as a user without hardware asks for it
    options.linker.virtualCart = std::move(cart);
    options.arguments = std::move(arguments);
    return options;
  }

  shell::AppSession& session() { return desktop.Session(); }

  app::DesktopSession desktop;
  app::MainWindow window;
  bool created = false;
};

}  // namespace veltor::testing
