/*
 * Joins the dumping core to its dialog and to the rest of the program. The controller owns the
 * RomDumper and builds the window on first request, handing it callbacks for choosing a file,
 * keeping its position, locking the main controls and checking a finished dump. The window thus
 * needs neither the session nor the host. The last folder and position live in the session's
 * settings record, while controller and window act on the same RomDumper.
 */
#include "app/dumper/dumper_controller.h"

#include <QFileInfo>
#include <QWidget>

#include "app/common/action_host.h"
#include "app/common/dialogs.h"
#include "app/common/texts.h"
#include "app/dumper/dumper_window.h"
#include "dumper/dat_file.h"
#include "dumper/dump_report.h"
#include "dumper/rom_dumper.h"
#include "linker/linker.h"
#include "platform/digests.h"
#include "shell/app_session.h"

namespace veltor::app {

DumperController::DumperController(shell::AppSession& session, base::ActivityLog& log,
                                   linker::Linker& linker, ActionHost& host, QObject* parent)
    : QObject(parent),
      session_(session),
      log_(log),
      linker_(linker),
      host_(host),
      dumper_(std::make_unique<dumper::RomDumper>(linker, session.state.titles, log)) {}

// Defaulted here because the header only forward-declares RomDumper, and unique_ptr needs the
// complete type to delete it.
DumperController::~DumperController() = default;

DumperWindow* DumperController::Window() {
  if (window_ != nullptr) return window_;
  // The hooks capture this and the window keeps a reference to *dumper_, so the controller has to
  // outlive every use of the window.
  DumperWindow::Hooks h;
  h.lockMainControls = [this] { host_.LockMainControls(); };
  h.unlockMainControls = [this] { host_.UnlockMainControls(); };
  h.dumpStarting = [this] { host_.BeginAction(); };
  h.dumpEnded = [this] { host_.EndAction(); };
  h.pickFile = [this](const QString& suggested) { return PickDumpFile(suggested); };
  h.storedPosition = [this] { return StoredPosition(); };
  h.keepPosition = [this](QPoint at) { KeepPosition(at); };
  h.linkerBusy = [this] { return session_.Busy() != shell::BusyState::kIdle; };
  h.headerTitleAsDefault = [this] {
    return session_.settings.record.romDumperHeaderTitleAsDefault;
  };
  h.report = [this](const QString& file, bool& suspect) { return ReportOnDump(file, suspect); };
  h.logDebug = [this](const std::string& line) { log_.LogDebug(line); };
  h.clock = &linker_.Timing().Clock();
  h.log = &log_;
  window_ = new DumperWindow(*dumper_, std::move(h), host_.DialogParent());
  return window_;
}

void DumperController::ShowDumper() {
  // Asked before Window(), so a refused start neither builds nor shows anything.
  if (!host_.MayStart(shell::Action::kDumper)) return;
  Window()->show();
  window_->raise();
  window_->activateWindow();
}

void DumperController::RefreshHeader() {
  // A window not built yet reads the header when it is first shown.
  if (window_ != nullptr) window_->RefreshDumperHeader();
}

void DumperController::RequestStop() { dumper_->RequestStop(); }

QString DumperController::PickDumpFile(const QString& suggested) {
  std::string& folder = session_.settings.record.dumpPath;
  // With a stored folder "/roms" and the suggestion "GAME.gb" the dialog starts at
  // "/roms/GAME.gb"; without one it gets the bare name. folder is a reference into the settings,
  // so a choice updates them directly and a cancelled dialog leaves them alone.
  const QString start = QString::fromStdString(
      folder.empty() ? suggested.toStdString() : folder + "/" + suggested.toStdString());
  const QString path = CurrentDialogs().PickSaveFile(
      window_, T("カート吸出し"), start,
      QStringLiteral("All Gameboy ROMs (*.gb; *.gbc)|*.gb*; *.gbc|Gameboy ROMs "
                     "(*.gb)|*.gb|Gameboy Color ROMs (*.gbc)|*.gbc|All files "
                     "(*.*)|*.*"),
      QStringLiteral("gb"));
  if (!path.isEmpty()) folder = QFileInfo(path).absolutePath().toStdString();
  return path;
}

QPoint DumperController::StoredPosition() const {
  const auto& r = session_.settings.record;
  // Position (0, 0) means none is stored. A 400x300 dumper over an 800x600 main window at (100,
  // 100) then goes to (300, 250).
  if (r.dumpTop == 0 && r.dumpLeft == 0) {
    // Centred on the main window until it has a place of its own.
    const QRect g = host_.DialogParent()->geometry();
    return QPoint(g.left() + (g.width() - window_->width()) / 2,
                  g.top() + (g.height() - window_->height()) / 2);
  }
  return QPoint(r.dumpLeft, r.dumpTop);
}

void DumperController::KeepPosition(QPoint at) {
  session_.settings.record.dumpLeft = at.x();
  session_.settings.record.dumpTop = at.y();
}

std::vector<std::string> DumperController::ReportOnDump(const QString& file, bool& suspect) const {
  std::string error;
  auto report = platform::ReportOnImageFile(file.toStdString(), session_.state.titles, error);
  // An unreadable file yields its error as the only report line, and suspect stays as the caller
  // set it.
  if (!report) return std::vector<std::string>{error};
  dumper::CheckReportAgainstDats(*report, dumper::LoadDatFiles(session_.settings.datFiles, &log_));
  // Asked after the DAT comparison, so that whatever it records in the report counts too.
  suspect = report->Suspect();
  return dumper::DumpReportLines(*report);
}

void DumperController::ForgetTitle() {
  if (dumper_ != nullptr) dumper_->rememberedTitle.clear();
}

}  // namespace veltor::app
