// The main window's SRAM page, backups, ROM dumper and colour editor: widgets bound to the
// core's SRAM manager, backups, dumper and colour editor.
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <array>
#include <cerrno>
#include <ctime>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/dialogs.h"
#include "app/common/rate_status.h"
#include "app/common/texts.h"
#include "app/dumper/dumper_window.h"
#include "app/main_window/flash_support.h"
#include "app/main_window/main_window.h"
#include "app/sram/backups_dialog.h"
#include "app/sram/sram_page.h"
#include "base/display_text.h"
#include "base/errors.h"
#include "catalogue/column_order.h"
#include "coled/colour_editor.h"
#include "dumper/dump_report.h"
#include "dumper/rom_dumper.h"
#include "platform/digests.h"
#include "rom/rom_header.h"
#include "shell/app_session.h"
#include "shell/window_rules.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"

namespace veltor::app {

namespace {

const QString& SramFilter() {
  static const QString filter = QtFilter(QStringLiteral(
      "Gameboy SRAM-files (*.SAV)|*.sav|Musicbox Songs (*.1x; *.2x; *.4x)|*.1x;*.2x;*.4x|All "
      "files (*.*)|*.*"));
  return filter;
}

}  // namespace

// Without a linker no SRAM manager and no ROM dumper are made: the page is handed the empty
// manager pointer, and form5_ is not built, which ShowDumper tests for. The backups dialog and the
// colour editor are built either way.
void MainWindow::MakeSramDumperAndEditor() {
  if (linker_ != nullptr) {
    sramManager_ = std::make_unique<sram::SramManager>(*linker_, session_.state.titles, log_);
    romDumper_ = std::make_unique<dumper::RomDumper>(*linker_, session_.state.titles, log_);
  }
  SramPage::Hooks sramHooks;
  sramHooks.save = [this](int row) { SaveSram(row); };
  sramHooks.load = [this](int row) { LoadSram(row); };
  sramHooks.reanalyse = [this] { AnalyseSram(); };
  sramHooks.showBackups = [this] { ShowBackups(); };
  // Reads sramPage_ when it runs, and that member is assigned only after the page's constructor
  // returns, so the hook works from then on and not during construction. The widths come from the
  // grid's width at the moment of the call.
  sramHooks.restoreWidths = [this] {
    const std::array<int, 2> w =
        catalogue::SramGridDefaultWidths(sramPage_->StringGrid2()->width());
    sramPage_->StringGrid2()->setColumnWidth(0, w[0]);
    sramPage_->StringGrid2()->setColumnWidth(1, w[1]);
  };
  sramPage_ = new SramPage(sramManager_.get(), std::move(sramHooks));

  backups_ =
      new BackupsDialog([this] { return sram::ListSramBackups(session_.Environment().programDir); },
                        [this](const sram::SramBackup& b) { return RestoreBackup(b); }, this);

  if (romDumper_ != nullptr) {
    DumperWindow::Hooks h;
    h.lockMainControls = [this] { LockMainControls(); };
    h.unlockMainControls = [this] { UnlockMainControls(); };
    h.pickFile = [this](const QString& suggested) {
      // A reference into the settings, so the assignment after the dialog is what remembers the
      // folder; a cancelled dialog leaves it alone. With folder "/roms" and suggestion "A.gb" the
      // dialog starts at "/roms/A.gb", with an empty folder at "A.gb".
      std::string& folder = session_.settings.record.dumpPath;
      const QString start = QString::fromStdString(
          folder.empty() ? suggested.toStdString() : folder + "/" + suggested.toStdString());
      const QString path = CurrentDialogs().PickSaveFile(
          form5_, T("カート吸出し"), start,
          QtFilter(QStringLiteral("All Gameboy ROMs (*.gb; *.gbc)|*.gb*; *.gbc|Gameboy ROMs "
                                  "(*.gb)|*.gb|Gameboy Color ROMs (*.gbc)|*.gbc|All files "
                                  "(*.*)|*.*")),
          QStringLiteral("gb"));
      if (!path.isEmpty()) folder = QFileInfo(path).absolutePath().toStdString();
      return path;
    };
    h.storedPosition = [this] {
      const auto& r = session_.settings.record;
      // Both values at zero stand for no stored place. A main window at left 100, 800 wide, and a
      // dumper 300 wide then give 100 + (800 - 300) / 2 = 350 for the left edge.
      if (r.dumpTop == 0 && r.dumpLeft == 0) {
        // Centred on the main window until it has a place of its own.
        const QRect g = geometry();
        return QPoint(g.left() + (g.width() - form5_->width()) / 2,
                      g.top() + (g.height() - form5_->height()) / 2);
      }
      return QPoint(r.dumpLeft, r.dumpTop);
    };
    h.keepPosition = [this](QPoint at) {
      session_.settings.record.dumpLeft = at.x();
      session_.settings.record.dumpTop = at.y();
    };
    h.linkerBusy = [this] { return linker_->flags.linkerBusy || linker_->flags.flashInProgress; };
    h.headerTitleAsDefault = [this] {
      return session_.settings.record.romDumperHeaderTitleAsDefault;
    };
    h.report = [this](const QString& file, bool& suspect) {
      std::string error;
      auto report = platform::ReportOnImageFile(file.toStdString(), session_.state.titles, error);
      // An image that gives no report comes back as one line holding the error, and suspect keeps
      // the value the caller set.
      if (!report) return std::vector<std::string>{error};
      dumper::CheckReportAgainstDats(*report,
                                     dumper::LoadDatFiles(session_.settings.datFiles, &log_));
      suspect = report->Suspect();
      return dumper::DumpReportLines(*report);
    };
    h.logDebug = [this](const std::string& line) { log_.LogDebug(line); };
    h.clock = &linker_->Timing().Clock();
    h.log = &log_;
    form5_ = new DumperWindow(*romDumper_, std::move(h), this);
  }

  colourEditor_ = std::make_unique<coled::ColourEditor>();
  ColourEditorWindow::Hooks c;
  c.write = [this] {
    // Written before the reload, so that the reloaded titles can take up the new entry; the
    // catalogue is repainted last, to draw with them.
    coled::WriteUserIni(session_.Environment().programDir / "USER.INI", colourEditor_->Entry());
    ReloadTitleDatabase();
    sortGrid1_->viewport()->update();
  };
  c.storedPosition = [this] {
    const auto& r = session_.settings.record;
    return r.coledTop == 0 && r.coledLeft == 0 ? QPoint() : QPoint(r.coledLeft, r.coledTop);
  };
  c.keepPosition = [this](QPoint at) {
    session_.settings.record.coledLeft = at.x();
    session_.settings.record.coledTop = at.y();
  };
  c.highlight = [this] { return sortGrid1_->Highlight().normal; };
  form6_ = new ColourEditorWindow(*colourEditor_, std::move(c), this);
}

// Keeps out while a transfer or a restore holds sramBusy_, because both let events run with the
// cartridge in use, and a click could otherwise start a second reading in the middle.
void MainWindow::AnalyseSram() {
  if (sramManager_ == nullptr || sramBusy_) return;
  sramPage_->BeginAnalysis();
  sramManager_->AnalyseCartSram();
  sramPage_->ShowManager();
}

// True means the write may go on, not that a backup exists: it is also the answer when backups are
// switched off or the linker is not usable. False comes only from a backup that was tried and
// failed, after the user has been told.
bool MainWindow::BackUpSramBeforeWrite() {
  if (!session_.settings.sramBackup || linker_ == nullptr || !linker_->flags.linkerUsable) {
    return true;
  }
  // Nothing else reaches the linker while the backup reads it (its pump lets events run).
  LockMainControls();
  const sram::BackupOutcome b = sram::BackUpCartSram(
      *linker_, session_.state.titles, log_, session_.Environment().programDir, std::time(nullptr));
  UnlockMainControls();
  if (b.ok) return true;
  CurrentDialogs().Error(
      this, QStringLiteral("ERROR: The cartridge's SRAM could not be backed up (%1); nothing was "
                           "written. Switch off \"%2\" (SramBackup) in the options to go on "
                           "without a backup.")
                .arg(QString::fromStdString(base::DisplayText(b.error)),
                     T("書込む前にSRAMをバックアップ")));
  return false;
}

void MainWindow::SaveSram(int row) { TransferSram(row, true); }

void MainWindow::LoadSram(int row) { TransferSram(row, false); }

// Saving and loading share one path so that both hold sramBusy_ and the poll in the same way.
// sramBusy_ goes up before the first dialog, since dialogs and the backup let events run, and a
// second transfer, a restore or an analysis started from them then returns at once.
void MainWindow::TransferSram(int row, bool saving) {
  if (sramManager_ == nullptr || sramBusy_ || !linker_->sramAnalysed) return;
  sramBusy_ = true;
  // The poll stays off from the row's check through the dialog to the end of the transfer.
  session_.state.flags.pollAllowed = false;
  if (sramManager_->CheckTransferRow(row)) {
    std::string& folder = session_.settings.sramDir;
    const QString start = QString::fromStdString(folder);
    const QString path =
        saving ? CurrentDialogs().PickSaveFile(this, T("選択を保存 (SRAM --> PC)"), start,
                                               SramFilter(), QStringLiteral("sav"))
               : CurrentDialogs().PickOpenFile(this, T("選択を読込 (PC --> SRAM)"), start,
                                               SramFilter());
    if (!path.isEmpty()) {
      // Remembered as soon as a file is picked, so it changes even when the backup then fails and
      // nothing is loaded.
      folder = QFileInfo(path).absolutePath().toStdString();
      // A save file goes over the game's save only once the cartridge's SRAM is kept.
      if (saving || BackUpSramBeforeWrite()) {
        LockMainControls();
        RateStatus rate(linker_->Timing().Clock(), 8192, "bank", sramPage_->RateLabel());
        // The manager holds a pointer to a local object from here on; it is taken back right after
        // the transfer, before rate goes out of scope.
        sramManager_->SetProgress(&rate);
        // Set anew for each transfer: a load gets false even with the box ticked, since the choice
        // belongs to saving.
        sramManager_->emulatorForm = saving && sramPage_->ForEmulator()->isChecked();
        const bool done = saving ? sramManager_->SaveSelectedSram(row, path.toStdString())
                                 : sramManager_->LoadSelectedSram(row, path.toStdString());
        sramManager_->SetProgress(nullptr);
        if (done) rate.Finish(log_);
        UnlockMainControls();
      }
    }
  }
  // A refused row, a cancelled dialog and a failed backup come through here as well, so the poll
  // and the busy mark are given back in each case.
  session_.state.flags.pollAllowed = true;
  sramBusy_ = false;
  sramPage_->ShowManager();
  sramPage_->SelectRow(row);
}

void MainWindow::ShowBackups() {
  backups_->Reload();
  backups_->show();
  backups_->raise();
  backups_->activateWindow();
}

// True means that the user agreed and the attempt has ended, not that the SRAM was written: a
// failed backup or a failed write shows its own box and still returns true. False means no linker,
// a transfer under way, or a no to the question.
bool MainWindow::RestoreBackup(const sram::SramBackup& backup) {
  if (linker_ == nullptr || sramBusy_) return false;
  const QString cartridge = QString::fromStdString(base::DisplayText(backup.cartridge));
  if (!CurrentDialogs().AskYesNo(
          backups_, T("SRAMのバックアップ"),
          QStringLiteral("Write the SRAM backup of \"%1\" (%2) back onto the cartridge? Its "
                         "present SRAM is backed up first.")
              .arg(cartridge, QString::fromStdString(backup.stamp)))) {
    return false;
  }
  sramBusy_ = true;
  session_.state.flags.pollAllowed = false;
  if (BackUpSramBeforeWrite()) {
    LockMainControls();
    const auto problem = sram::RestoreSramBackup(*linker_, backup.file, log_);
    UnlockMainControls();
    if (problem) {
      CurrentDialogs().Error(backups_, QString::fromStdString(base::DisplayText(*problem)));
    } else {
      linker_->sramAnalysed = false;  // the page reads the cartridge afresh
    }
  }
  session_.state.flags.pollAllowed = true;
  sramBusy_ = false;
  return true;
}

void MainWindow::ShowDumper() {
  if (form5_ == nullptr) return;
  // Not while a flash writes the cartridge.
  if (linker_->flags.flashInProgress) return;
  form5_->show();
  form5_->raise();
  form5_->activateWindow();
}

void MainWindow::OpenColourEditor() {
  const auto& cat = session_.state.catalogue;
  // The current cell decides; the top selected row stands in only when the grid has no current
  // cell. If that gives a negative row, the next test ends the call.
  const int row = sortGrid1_->currentIndex().isValid() ? sortGrid1_->currentIndex().row()
                                                       : sortGrid1_->TopSelectedRow();
  if (row < 0 || row >= cat.Count()) return;
  const catalogue::CatalogueRow& r = cat.Entry(row);
  using catalogue::Column;
  using catalogue::RowData;
  const std::filesystem::path file = std::string(r.Cell(Column::kFile));
  std::array<std::uint8_t, rom::kHeaderBytes> head{};
  const base::FileHead got = session_.Files().ReadHead(file, head, 0);
  // Thrown to the caller rather than shown here. A file shorter than the header is no failure:
  // just the bytesRead bytes that came are parsed below.
  if (!got.opened || got.readError) {
    throw base::FileError(EIO, "Cannot read the header of " + file.string() + ".");
  }
  const rom::RomHeaderSummary h =
      rom::ParseRomHeader(std::span<const std::uint8_t>(head.data(), got.bytesRead));
  colourEditor_->Open(h.title, r.Cell(Column::kCgb), r.Data(RowData::kBgPalette),
                      r.Data(RowData::kObjPalette), r.Data(RowData::kWinPalette),
                      r.Cell(Column::kTitle), r.Cell(Column::kCrc), r.Cell(Column::kCc));
  form6_->ShowOpened();
}

}  // namespace veltor::app
