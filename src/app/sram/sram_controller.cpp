/*
 * Runs the actions behind the SRAM page: analysis, transfers between cartridge and file, and
 * backups with their restore. The page calls in through hooks, the work goes to the SRAM manager
 * or the backup functions, and the page is then refreshed from the manager's rows and memo.
 * Transfers and restores set busy_ and switch polling off for their length, which keeps a second
 * action from starting inside a dialog's event loop. A load asks first and then backs the
 * cartridge up before it writes.
 */
#include "app/sram/sram_controller.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <array>
#include <ctime>

#include "app/common/action_host.h"
#include "app/common/dialogs.h"
#include "app/common/rate_status.h"
#include "app/common/texts.h"
#include "app/sram/backups_dialog.h"
#include "app/sram/sram_page.h"
#include "base/display_text.h"
#include "base/text_compare.h"
#include "catalogue/column_order.h"
#include "dumper/rom_dumper.h"
#include "linker/linker.h"
#include "rom/save_kinds.h"
#include "shell/app_session.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"

namespace veltor::app {

namespace {

// Built once and shared by the save and open dialogs, as pairs of label and patterns split by
// bars.
const QString& SramFilter() {
  static const QString filter = QStringLiteral(
      "Gameboy SRAM-files (*.SAV)|*.sav|Musicbox Songs (*.1x; *.2x; *.4x)|*.1x;*.2x;*.4x|All "
      "files (*.*)|*.*");
  return filter;
}

}  // namespace

SramController::SramController(shell::AppSession& session, base::ActivityLog& log,
                               linker::Linker* linker, ActionHost& host, QObject* parent)
    : QObject(parent), session_(session), log_(log), linker_(linker), host_(host) {
  // Without a linker the manager stays null, and the actions that need it return early. It must be
  // made before the page, which receives its pointer below.
  if (linker_ != nullptr) {
    manager_ = std::make_unique<sram::SramManager>(*linker_, session_.state.titles, log_);
  }
  SramPage::Hooks hooks;
  hooks.save = [this](int row) { SaveSram(row); };
  hooks.load = [this](int row) { LoadSram(row); };
  hooks.reanalyse = [this] { AnalyseSram(); };
  hooks.showBackups = [this] { ShowBackups(); };
  hooks.restoreWidths = [this] { RestoreDefaultWidths(); };
  page_ = new SramPage(manager_.get(), std::move(hooks));
}

BackupsDialog* SramController::Backups() {
  if (backups_ == nullptr) {
    // Both functions capture this controller, so the dialog must not call them once the controller
    // is gone.
    backups_ = new BackupsDialog(
        [this] { return sram::ListSramBackups(session_.Environment().programDir); },
        [this](const sram::SramBackup& b) { return RestoreBackup(b); }, host_.DialogParent());
  }
  return backups_;
}

// The page is reached through a plain pointer, so it must still exist when this runs.
SramController::~SramController() {
  // The page outlives this controller (it is the window's child until the window's own end):
  // its grid lets go of the model before the manager's rows, which the model reads, are gone.
  page_->Grid()->setModel(nullptr);
}

void SramController::RestoreDefaultWidths() {
  QTableView* grid = page_->Grid();
  // The widths are worked out from the grid's present width, so the result depends on the window's
  // size at the time of the call.
  const std::array<int, 2> w = catalogue::SramGridDefaultWidths(grid->width());
  grid->setColumnWidth(0, w[0]);
  grid->setColumnWidth(1, w[1]);
}

void SramController::AnalyseSram() {
  if (manager_ == nullptr || busy_ || !host_.MayStart(shell::Action::kSramAnalysis)) return;
  // A named object, so that it lasts until the function returns, after the page is refreshed.
  const ActionScope action(host_);
  // The model's reset has to begin before the analysis replaces the rows, and ShowManager ends it.
  page_->BeginAnalysis();
  manager_->AnalyseCartSram();
  page_->ShowManager();
}

QString SramController::HowToGoOnWithoutBackup() const {
  return QStringLiteral("Switch off \"%1\" (SramBackup) in the options to go on without a backup.")
      .arg(T("書込む前にSRAMをバックアップ"));
}

bool SramController::BackUpSramBeforeWrite() {
  // With no linker there is no cartridge to keep, so the caller is not held up.
  if (linker_ == nullptr) return true;
  // The backup holds the linker, and with it the window's controls, for its length.
  const sram::BackupStep step = sram::BackUpBeforeWrite(
      *linker_, session_.state.titles, log_, session_.Environment().programDir, std::time(nullptr),
      session_.settings.sramBackup, HowToGoOnWithoutBackup().toStdString());
  // The backup setting was passed into the step, so this one answer covers both a backup that was
  // made and one that was switched off.
  if (step.MayWrite()) return true;
  CurrentDialogs().Error(host_.DialogParent(),
                         QString::fromStdString(base::DisplayText(step.text)));
  return false;
}

bool SramController::MayLoadOver(int row, const QString& path) {
  // Grid rows count from 1, so row 1 is rows[0]. The caller has already passed the row through
  // CheckTransferRow.
  const sram::SramRow& game = manager_->rows[static_cast<std::size_t>(row - 1)];
  // One kbit is 1024 bits, or 128 bytes: a game of 64 kbit gives 8192 bytes.
  const qint64 saveBytes = qint64{rom::KbitOf(game.type)} * 128;
  const qint64 fileBytes = QFileInfo(path).size();
  QString text = QStringLiteral(
                     "Load \"%1\" (%2 bytes) into the save of \"%3\" (%4 bytes) on the "
                     "cartridge? Its present save is overwritten.")
                     .arg(path)
                     .arg(fileBytes)
                     .arg(QString::fromStdString(base::DisplayText(base::TrimBlanks(game.title))))
                     .arg(saveBytes);
  // A difference in size is a warning, not a refusal: a file of 32768 bytes for a save of 8192 can
  // still be loaded if the user says yes.
  if (fileBytes != saveBytes) {
    text += QStringLiteral(" The sizes differ: the file is %1 bytes, the save %2.")
                .arg(fileBytes)
                .arg(saveBytes);
  }
  return CurrentDialogs().AskYesNo(host_.DialogParent(), T("選択を読込 (PC --> SRAM)"), text);
}

void SramController::SaveSram(int row) { TransferSram(row, true); }

void SramController::LoadSram(int row) { TransferSram(row, false); }

void SramController::TransferSram(int row, bool saving) {
  // The linker needs no null check of its own, as a manager exists only when there is one.
  if (manager_ == nullptr || busy_ || !linker_->sramAnalysed) return;
  if (!host_.MayStart(saving ? shell::Action::kSramSave : shell::Action::kSramLoad)) return;
  const ActionScope action(host_);
  // Set before the file dialog opens, so that an analysis, a restore or another transfer asked for
  // meanwhile is turned away.
  busy_ = true;
  // The poll stays off from the row's check through the dialog to the end of the transfer.
  session_.state.flags.pollAllowed = false;
  if (manager_->CheckTransferRow(row)) {
    // A reference into the settings: the assignment below is what makes the next dialog start in
    // the same folder.
    std::string& folder = session_.settings.sramDir;
    QString start = QString::fromStdString(folder);
    if (saving) {
      // Proposed as the game's alias: only its printable text, as the dumper proposes a title.
      const std::string name =
          dumper::ProposedFileName(manager_->rows[static_cast<std::size_t>(row - 1)].title);
      // If the title yields no usable name, the dialog starts with the folder alone.
      if (!name.empty()) start = QDir(start).filePath(QString::fromStdString(name + ".sav"));
    }
    QWidget* parent = host_.DialogParent();
    const QString path =
        saving ? CurrentDialogs().PickSaveFile(parent, T("選択を保存 (SRAM --> PC)"), start,
                                               SramFilter(), QStringLiteral("sav"))
               : CurrentDialogs().PickOpenFile(parent, T("選択を読込 (PC --> SRAM)"), start,
                                               SramFilter());
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty()) {
      // Remembered as soon as a file is picked, even if the user then declines the load.
      folder = QFileInfo(path).absolutePath().toStdString();
      // A save file goes over the game's save only once asked and once the cartridge's SRAM
      // is kept.
      if (saving || (MayLoadOver(row, path) && BackUpSramBeforeWrite())) {
        RateStatus rate(linker_->Timing().Clock(), 8192, "bank", page_->RateLabel());
        manager_->SetProgress(&rate);
        // Set on every transfer, so a tick in the box has no effect on a load.
        manager_->emulatorForm = saving && page_->ForEmulator()->isChecked();
        const bool done = saving ? manager_->SaveSelectedSram(row, path.toStdString())
                                 : manager_->LoadSelectedSram(row, path.toStdString());
        // The manager holds a pointer to the local rate object, so it must let go before this
        // block ends.
        manager_->SetProgress(nullptr);
        if (done) rate.Finish(log_);
      }
    }
  }
  // Declined, cancelled and failed transfers all come through here too. A return added above would
  // leave polling off and the controller busy.
  session_.state.flags.pollAllowed = true;
  busy_ = false;
  page_->ShowManager();
  // The refresh drops the selection and falls back to the first row, so the row just worked on is
  // chosen again.
  page_->SelectRow(row);
}

void SramController::ShowBackups() {
  // Backups() builds the dialog on the first call, which is why backups_ can be used directly
  // afterwards.
  Backups()->Reload();
  backups_->show();
  backups_->raise();
  backups_->activateWindow();
}

bool SramController::RestoreBackup(const sram::SramBackup& backup) {
  if (linker_ == nullptr || busy_ || !host_.MayStart(shell::Action::kSramRestore)) return false;
  // A cartridge that was still blank has no title to quote.
  const QString cartridge = backup.cartridge.empty()
                                ? QStringLiteral("a blank cartridge")
                                : QStringLiteral("\"%1\"").arg(
                                      QString::fromStdString(base::DisplayText(backup.cartridge)));
  if (!CurrentDialogs().AskYesNo(
          Backups(), T("SRAMのバックアップ"),
          QStringLiteral("Write the SRAM backup of %1 (%2) back onto the cartridge? Its "
                         "present SRAM is backed up first.")
              .arg(cartridge, QString::fromStdString(backup.stamp)))) {
    return false;
  }
  // Asked again: the question's box let other clicks through.
  if (!host_.MayStart(shell::Action::kSramRestore)) return false;
  // Taken only after the question, so a declined restore never opens the scope.
  const ActionScope action(host_);
  busy_ = true;
  session_.state.flags.pollAllowed = false;
  const auto problem = sram::RestoreWithBackup(
      *linker_, session_.state.titles, log_, session_.Environment().programDir, std::time(nullptr),
      session_.settings.sramBackup, HowToGoOnWithoutBackup().toStdString(), backup.file);
  if (problem) {
    CurrentDialogs().Error(Backups(), QString::fromStdString(base::DisplayText(*problem)));
  } else {
    // TransferSram refuses to run while this is false, so no transfer relies on rows read before
    // the restore.
    linker_->sramAnalysed = false;  // the page reads the cartridge afresh
  }
  session_.state.flags.pollAllowed = true;
  busy_ = false;
  // True even after a failed restore, so the dialog reads its list again; the early returns above
  // give false and leave it alone.
  return true;
}

}  // namespace veltor::app
