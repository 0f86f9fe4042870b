// veltor: the desktop program. The arguments, the program folder, one window per folder, then
// the main window and its secondary windows, and the event loop.

#include <QFileInfo>
#include <QScreen>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/artwork.h"
#include "app/common/dialogs.h"
#include "app/common/guarded_application.h"
#include "app/common/single_instance.h"
#include "app/common/texts.h"
#include "app/desktop_session.h"
#include "app/main_window/main_window.h"
#include "app/multirom/multirom_controller.h"
#include "app/program_folder.h"
#include "base/program_dir.h"
#include "platform/linker_options.h"

int main(int argc, char** argv) {
  using namespace veltor;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(app::kDesktopUsage, stdout);
      std::fputs(platform::kLinkerOptionsHelp, stdout);
      return 0;
    }
    if (a == "--version") {
      std::puts("veltor v1.4");
      return 0;
    }
  }
  app::DesktopOptions options;
  if (auto problem = app::ParseDesktopArguments(args, options)) {
    std::fprintf(stderr, "veltor: %s\n", problem->c_str());
    std::fputs(app::kDesktopUsage, stderr);
    return 2;
  }

  app::GuardedApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELTOR"));
  // No display name: Qt would append it to every title, and the captions name the program
  // already ("VELTOR -警告" would read "VELTOR -警告 — VELTOR").
  QGuiApplication::setDesktopFileName(QStringLiteral("veltor"));
  QApplication::setWindowIcon(app::art::ProgramIcon());

  const base::ProgramDirInputs inputs = base::ProcessProgramDirInputs(options.home, argv[0]);
  const base::ProgramDirChoice choice = base::ResolveProgramDir(inputs);
  if (choice.source == base::ProgramDirSource::kNone ||
      !base::PrepareProgramDir(choice, base::DefaultSeedDirs(inputs.executableDir))) {
    app::CurrentDialogs().Error(
        nullptr, QStringLiteral("VELTOR has no program folder of its own: give --home DIR, or "
                                "set VELTOR_HOME, XDG_DATA_HOME or HOME."));
    return 2;
  }
  if (!app::CheckProgramFolderWritable(choice.dir)) return 2;

  app::SingleInstance instance(choice.dir);
  const app::SingleInstance::Role role = instance.Claim();
  if (role == app::SingleInstance::Role::kError) {
    app::CurrentDialogs().Error(nullptr, QStringLiteral("ERROR: ") + instance.Error());
    return 1;
  }
  const QString listArgument =
      options.arguments.empty() ? QString() : QString::fromStdString(options.arguments.front());
  if (role == app::SingleInstance::Role::kSecond) {
    // The first instance comes forward (and loads the list); this one saves nothing. Its
    // debug file lines are the start-up's own.
    instance.Notify(listArgument.endsWith(QStringLiteral(".vxl"), Qt::CaseInsensitive)
                        ? QFileInfo(listArgument).absoluteFilePath()
                        : QString());
  }

  const QSize screen = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->size()
                           : QSize(1024, 768);
  app::DesktopSession desktop(options, choice.dir, base::ExecutablePath(argv[0]).string(),
                              screen.width(), screen.height());
  app::MessageErrorBox errorBox;
  desktop.Errors().SetErrorBox(&errorBox);
  application.SetErrorReport(&desktop.Errors());

  // The texts are chosen before any window is made.
  std::vector<std::filesystem::path> dataDirs{choice.dir};
  for (const auto& d : base::DefaultSeedDirs(inputs.executableDir)) dataDirs.push_back(d);
  if (!app::InstallLanguage(app::DesktopSession::StartLanguage(options, choice.dir), dataDirs)) {
    std::fprintf(stderr, "veltor: no English translation (veltor_en.qm) found; Japanese it is\n");
  }

  app::MainWindow window(desktop.Session(), desktop.Log(), desktop.Linker(), &desktop.Errors());
  if (!window.FormCreate(role == app::SingleInstance::Role::kSecond)) {
    window.close();  // the closing debug lines only
    return 0;
  }
  instance.Listen(
      [&window](const QString& listFile) {
        window.BringForward();
        if (!listFile.isEmpty()) window.MultiRom().OpenListFile(listFile);
      },
      [&desktop](const QString& line) { desktop.Log().LogActivity(line.toStdString()); });
  window.show();
  const int status = QApplication::exec();
  instance.Release();
  return status;
}
