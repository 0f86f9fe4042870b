// The main window's MultiROM side: the list grid and its page, the compact bar, the patch page,
// the Share warning, saving and flashing. Every decision is the core's; this file binds widgets
// to it.
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <ctime>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/common/dialogs.h"
#include "app/common/qt_event_pump.h"
#include "app/common/rate_status.h"
#include "app/common/texts.h"
#include "app/main_window/cart_panel.h"
#include "app/main_window/flash_support.h"
#include "app/main_window/main_window.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_model.h"
#include "app/multirom/multirom_page.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/patches/patch_page.h"
#include "base/display_text.h"
#include "base/runtime_error_report.h"
#include "coled/colour_editor.h"
#include "dumper/rom_dumper.h"
#include "emulator/emulator_launch.h"
#include "linker/flash_writer.h"
#include "multirom/builder.h"
#include "multirom/catalogue_ips.h"
#include "multirom/list_files.h"
#include "multirom/patch_host.h"
#include "patches/patch_panel.h"
#include "platform/dat_checks.h"
#include "platform/process_launcher.h"
#include "platform/user_folders.h"
#include "shell/app_session.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"

namespace veltor::app {

namespace {

// Compares the logical column, not the visual one: Qt keeps a section's logical index when the
// user drags the column elsewhere, so a double-click on Share is recognised wherever the column
// stands.
bool IsShareColumn(int logicalColumn) {
  return logicalColumn == static_cast<int>(catalogue::Index(catalogue::Column::kShare));
}

}  // namespace

// Here, where the flash support is a whole type.
MainWindow::~MainWindow() {
  // This body runs before the members and the child widgets are destroyed, so the filter and the
  // log sink are detached first. An event or a log line raised during the teardown then no longer
  // reaches this half-destroyed window.
  qApp->removeEventFilter(this);
  log_.SetSink(nullptr);
  // The grids let go of their models before the models let go of the core's rows.
  sortGrid1_->setModel(nullptr);
  StringGrid1()->setModel(nullptr);
}

// The flasher's progress is counted into the running RateStatus, if there is one, and the panel is
// redrawn either way. The rate pointer refers to a local of FlashMultiRom or FlashFile, so both
// put it back before they return.
void FlashSupport::OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) {
  if (rate != nullptr) rate->OnProgress(done, total, caption);
  window_.ShowFlashPanel();
}

// The grid belongs to the page, so this may be called only once multiRomPage_ exists.
MultiRomGrid* MainWindow::StringGrid1() const { return multiRomPage_->StringGrid1(); }

// Must run once, after the grids, pages, compact bar and cartridge panel have been made, since it
// dereferences them all. A second call would connect every signal twice, and one press of Delete
// would then remove two entries. The flash support is created first because the lines below take
// its flasher and launcher.
void MainWindow::ConnectMultiRom() {
  flash_ = std::make_unique<FlashSupport>(*this, this, linker_);
  if (flash_->flasher_) {
    linker::ImageFlasher& f = *flash_->flasher_;
    f.setTitle = [this](const std::string& title) {
      setWindowTitle(QString::fromStdString(title));
    };
    // The cartridge's saves are kept before the image goes over them.
    f.beforeWrite = [this] { return BackUpSramBeforeWrite(); };
    // The flasher switches the window's timers through this. Both stop together, but the idle
    // timer starts again only when idleEnabled_ is set, so a flash doesn't turn on idle work that
    // was off before it.
    f.setTimers = [this](bool enabled) {
      if (enabled) {
        timer1_.start();
        if (idleEnabled_) idleTimer_.start();
      } else {
        timer1_.stop();
        idleTimer_.stop();
      }
    };
  }
  // A launcher set beforehand is kept; the flash support's own is only the fallback.
  if (launcher_ == nullptr) launcher_ = &flash_->launcher_;

  MultiRomGrid* list = StringGrid1();
  // The same commands also arrive from the page's buttons, the compact bar and the patch page
  // further down. They all end in the same methods, so a change to one of those methods holds for
  // every way in.
  connect(list, &MultiRomGrid::CatalogueRowsDropped, this, &MainWindow::DropCatalogueRows);
  connect(list, &MultiRomGrid::ListRowDropped, this, &MainWindow::MoveListEntry);
  connect(list, &MultiRomGrid::EntryDoubleClicked, this, &MainWindow::ListEntryDoubleClicked);
  connect(list, &MultiRomGrid::EntrySelected, this, &MainWindow::SelectListEntry);
  connect(list, &MultiRomGrid::DeletePressed, this, &MainWindow::RemoveListEntry);
  connect(list, &MultiRomGrid::LoadListRequested, this, &MainWindow::LoadListWithDialog);
  connect(list, &MultiRomGrid::SaveListRequested, this, &MainWindow::SaveListWithDialog);
  connect(list, &MultiRomGrid::RemoveRequested, this, &MainWindow::RemoveListEntry);
  connect(list, &MultiRomGrid::ClearRequested, this, &MainWindow::ClearMultiRomList);
  connect(list, &MultiRomGrid::FlashRequested, this, &MainWindow::FlashMultiRom);
  connect(list, &MultiRomGrid::SaveImageRequested, this, &MainWindow::SaveMultiRomImage);
  // The column commands of either grid act on both.
  connect(list, &ColumnGrid::ColumnMoved, this, &MainWindow::MoveCatalogueColumn);
  connect(list, &ColumnGrid::HideColumnRequested, this, &MainWindow::HideColumn);
  connect(list, &ColumnGrid::ShowAllColumnsRequested, this, &MainWindow::ShowAllColumns);
  connect(list, &ColumnGrid::RestoreDefaultWidthsRequested, this,
          &MainWindow::RestoreDefaultWidths);
  connect(list, &ColumnGrid::AutoFitRequested, this, &MainWindow::AutoFitColumn);
  // Whichever grid had its widths released is passed first and the other second, here and in the
  // mirrored connection below.
  connect(list, &ColumnGrid::WidthsReleased, this,
          [this] { ColumnsFollow(StringGrid1(), sortGrid1_); });
  connect(sortGrid1_, &ColumnGrid::WidthsReleased, this,
          [this] { ColumnsFollow(sortGrid1_, StringGrid1()); });

  connect(multiRomPage_, &MultiRomPage::LoadListRequested, this, &MainWindow::LoadListWithDialog);
  connect(multiRomPage_, &MultiRomPage::SaveListRequested, this, &MainWindow::SaveListWithDialog);
  connect(multiRomPage_, &MultiRomPage::RemoveRequested, this, &MainWindow::RemoveListEntry);
  connect(multiRomPage_, &MultiRomPage::ClearRequested, this, &MainWindow::ClearMultiRomList);
  connect(multiRomPage_, &MultiRomPage::SaveImageRequested, this, &MainWindow::SaveMultiRomImage);
  connect(multiRomPage_, &MultiRomPage::FlashRequested, this, &MainWindow::FlashMultiRom);
  connect(multiRomPage_, &MultiRomPage::PreviewRequested, this, &MainWindow::ShowPreview);
  connect(multiRomPage_, &MultiRomPage::FilesDropped, this, &MainWindow::DropFilesOnList);
  connect(compactBar_, &CompactBar::FlashRequested, this, &MainWindow::FlashMultiRom);
  connect(compactBar_, &CompactBar::FilesDropped, this, &MainWindow::DropFilesOnList);
  connect(compactBar_, &CompactBar::CatalogueRowsDropped, this,
          [this](const std::vector<int>& rows, QPoint at) {
            // As a drop on the list grid at the same point of its viewport.
            DropCatalogueRows(rows, ListDropPoint{StringGrid1()->EntryAt(at)});
          });
  connect(patchPage_, &PatchPage::FlashRequested, this, &MainWindow::FlashMultiRom);
  // Tab index 1 is the patch page. Its contents are read again on each switch to it, so it shows
  // the game selected by then.
  connect(pageControl2_, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1) patchPage_->ShowPatchesForSelectedGame();
  });

  connect(sortGrid1_, &CatalogueGrid::RowDoubleClicked, this,
          &MainWindow::CatalogueRowDoubleClicked);
  // TopSelectedRow can answer a negative row when nothing is selected; AddCatalogueRow turns that
  // away with its range check.
  connect(sortGrid1_, &CatalogueGrid::AddToListRequested, this,
          [this](bool strip) { AddCatalogueRow(sortGrid1_->TopSelectedRow(), strip); });
  connect(sortGrid1_, &CatalogueGrid::ApplyIpsRequested, this, &MainWindow::ApplyIpsToCatalogueRow);
  connect(sortGrid1_, &CatalogueGrid::RunInEmulatorRequested, this,
          &MainWindow::RunCatalogueRowInEmulator);
  // The paths of all selected rows are copied out first, and the check then runs once over the
  // whole set.
  connect(sortGrid1_, &CatalogueGrid::CheckDatsRequested, this, [this] {
    std::vector<std::filesystem::path> files;
    for (int row : sortGrid1_->SelectedRows()) {
      files.emplace_back(
          std::string(session_.state.catalogue.Entry(row).Cell(catalogue::Column::kFile)));
    }
    platform::CheckFilesAgainstDats(files, session_.settings.datFiles, log_);
  });
  connect(sortGrid1_, &CatalogueGrid::EditRequested, this, &MainWindow::OpenColourEditor);

  connect(groupBox1_, &CartPanel::CatalogueRowDroppedOnCart, this, [this](int row) {
    const catalogue::RomCatalogue& cat = session_.state.catalogue;
    if (row < 0 || row >= cat.Count()) return;
    FlashFile(cat.Entry(row).Cell(catalogue::Column::kFile));
  });
  // Only the first of several dropped files is flashed; the cartridge takes one image, and the
  // rest are ignored.
  connect(groupBox1_, &CartPanel::FilesDropped, this,
          [this](const std::vector<std::filesystem::path>& files) {
            if (!files.empty()) FlashFile(files.front());
          });
  RefreshCapacity();
}

// Called after each change to the list's entries to bring the views in line: the catalogue is
// repainted, the list grid moved to the list's current entry, the patches shown for it and the
// capacity counted again. The catalogue's viewport is updated, not the grid itself, because a Qt
// item view paints its cells on the viewport.
void MainWindow::AfterListChange() {
  sortGrid1_->viewport()->update();
  StringGrid1()->ShowCurrent(session_.list.Current());
  patchPage_->ShowPatchesForSelectedGame();
  RefreshCapacity();
}

void MainWindow::AddCatalogueRow(int row, bool strip) {
  auto& cat = session_.state.catalogue;
  if (row < 0 || row >= cat.Count()) return;
  // The new entry is the last one, so with five entries after the addition the current index
  // becomes 4. If nothing was added the current entry stays, but the views are still refreshed.
  if (session_.list.AddFromCatalogue(cat, row, strip)) {
    session_.list.SetCurrent(session_.list.Count() - 1);
  }
  AfterListChange();
  // Pending events are handled here, so other slots may run and change the list or the catalogue
  // before this returns. Nothing after this call may rely on the row index.
  flash_->pump_.ProcessMessages();
}

// On the Share column the answer of the toggle decides: kToggled shows the new value, kUnchanged
// ends the click, and any other answer falls through and treats it as a click on an ordinary
// column. There the game is added or shown, but only for a plain double-click.
void MainWindow::CatalogueRowDoubleClicked(int row, int logicalColumn, bool plain) {
  auto& cat = session_.state.catalogue;
  if (row < 0 || row >= cat.Count()) return;
  if (IsShareColumn(logicalColumn)) {
    const multirom::ShareToggle t = session_.list.ToggleCatalogueShare(cat, row);
    if (t == multirom::ShareToggle::kToggled) {
      ShowShareResult(cat.Entry(row).Cell(catalogue::Column::kShare));
      return;
    }
    if (t == multirom::ShareToggle::kUnchanged) return;
  }
  if (!plain) return;
  session_.list.AddOrShowFromCatalogue(cat, row, session_.settings.record.stripOnAdd);
  AfterListChange();
}

// Shared end of a Share toggle from either grid. Both viewports are repainted and the capacity
// counted again, whichever grid was clicked. The warning appears only when the new value is "Yes"
// and the setting for it is on; switching Share off never brings it up.
void MainWindow::ShowShareResult(std::string_view share) {
  sortGrid1_->viewport()->update();
  StringGrid1()->viewport()->update();
  RefreshCapacity();
  if (share == "Yes" && session_.settings.record.shareWarning) form2_->ShowOver(this);
}

// droppingRows_ is up only while the core adds the rows and is lowered again before
// AfterListChange, so the refresh runs with the flag down.
void MainWindow::DropCatalogueRows(const std::vector<int>& rows, ListDropPoint at) {
  droppingRows_ = true;
  session_.list.DropFromCatalogue(session_.state.catalogue, rows, at.entry,
                                  session_.settings.record.stripOnAdd);
  droppingRows_ = false;
  AfterListChange();
}

void MainWindow::DropFilesOnList(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  auto& list = session_.list;
  list.BeginUpdate();
  // Ends the update on every way out, an exception included, so BeginUpdate is always matched. As
  // a local it is destroyed at the end of the method, which means AfterListChange still runs
  // inside the update. AddDropped is handed the event pump, so events may be handled while the
  // files are read.
  struct Thaw {
    const multirom::MultiRomList& list;
    ~Thaw() { list.EndUpdate(); }
  } thaw{list};
  list.AddDropped(files, &session_.state.catalogue, session_.state.titles, session_.Files(),
                  flash_->pump_);
  AfterListChange();
}

void MainWindow::MoveListEntry(int from, int to) {
  session_.list.MoveEntry(from, to);
  AfterListChange();
}

// Unlike in the catalogue, a double-click on Share ends here whatever the toggle answered, so it
// never removes the entry. On any other column it does. RemoveListEntry takes no index, so the
// clicked entry has to be made current first.
void MainWindow::ListEntryDoubleClicked(int entry, int logicalColumn) {
  auto& list = session_.list;
  if (entry < 0 || entry >= list.Count()) return;
  list.SetCurrent(entry);
  if (IsShareColumn(logicalColumn)) {
    if (list.ToggleListShare(session_.state.catalogue, entry) == multirom::ShareToggle::kToggled) {
      ShowShareResult(list.Entry(entry).Cell(catalogue::Column::kShare));
    }
    return;
  }
  RemoveListEntry();
}

// The list counts entries from 0 while selectedListRow counts from 1, so entry 0 is stored as 1.
// Only the patches need refreshing, since a selection changes neither the entries nor the
// capacity.
void MainWindow::SelectListEntry(int entry) {
  if (entry < 0 || entry >= session_.list.Count()) return;
  session_.list.SetCurrent(entry);
  session_.selectedListRow = entry + 1;
  patchPage_->ShowPatchesForSelectedGame();
}

void MainWindow::RemoveListEntry() {
  if (session_.list.Empty()) return;
  session_.list.RemoveEntry(session_.state.catalogue, session_.patches);
  AfterListChange();
}

// The patch panel is emptied before the common refresh, which then asks for the selected game's
// patches on the emptied list.
void MainWindow::ClearMultiRomList() {
  session_.list.ClearList(session_.state.catalogue, session_.patches);
  patchPage_->ClearPatchPanel();
  AfterListChange();
}

// Recomputes capacity_, which Sources and FlashMultiRom read, so it must run before either uses
// it. Without a linker the cartridge size is 0. The last known size is passed along as well and is
// replaced only by a size other than 0: after a 32 Mbit cartridge is gone, the call receives 0 and
// the remembered 32.
void MainWindow::RefreshCapacity() {
  const int cart = linker_ != nullptr ? linker_->cartSizeMbit : 0;
  capacity_ =
      multirom::RefreshCapacity(session_.list.Entries(), cart, session_.settings.lastEepromType);
  if (cart != 0) session_.settings.lastEepromType = static_cast<std::uint8_t>(cart);
  multiRomPage_->ShowCapacity(capacity_);
  compactBar_->ShowCapacity(capacity_);
  // The gauge is reset only while no flash is running, as otherwise a refresh in the middle of one
  // would wipe its progress and caption.
  if (capacity_.resetFlashProgress && linker_ != nullptr && !linker_->flags.flashInProgress) {
    linker::LinkerIndicators& ui = linker_->indicators;
    ui.gaugeProgress = 1;
    ui.gaugeCaption.clear();
    ui.statusVisible = false;
    groupBox1_->Show(ui);
  }
}

// The folder is a reference into the settings, so assigning to it is what remembers it. A
// cancelled dialog leaves it alone; a chosen file sets it before loading, whether or not the file
// then loads.
void MainWindow::LoadListWithDialog() {
  std::string& folder = session_.settings.romListDir;
  const QString path = CurrentDialogs().PickOpenFile(
      this, T("リスト読込"), QString::fromStdString(folder),
      QtFilter(QStringLiteral("VELTOR MultiROM-List (*.VXL)|*.vxl|Quillon MultiROM-List "
                              "(*.QNF)|*.qnf|All files (*.*)|*.*")));
  if (path.isEmpty()) return;
  folder = QFileInfo(path).absolutePath().toStdString();
  // The file's extension picks the reader, not the dialog's filter, and case doesn't matter:
  // "games.qnf" becomes "QNF" and is imported. Every other extension is opened as the program's
  // own list format.
  if (QFileInfo(path).suffix().toUpper() == QStringLiteral("QNF")) {
    multirom::ImportQnfFile(path.toStdString(), session_.list, session_.state.catalogue,
                            session_.state.titles, session_.patches, session_.Files(), log_,
                            flash_->pump_);
    AfterListChange();
    return;
  }
  OpenListFile(path);
}

void MainWindow::SaveListWithDialog() {
  if (session_.list.Empty()) return;
  std::string& folder = session_.settings.romListDir;
  const QString path = CurrentDialogs().PickSaveFile(
      this, T("リスト保存"), QString::fromStdString(folder),
      QtFilter(QStringLiteral("VELTOR MultiROM (*.VXL)|*.vxl|All files (*.*)|*.*")),
      QStringLiteral("vxl"));
  if (path.isEmpty()) return;
  multirom::SaveListFile(session_.list, session_.patches, path.toStdString(), log_);
  folder = QFileInfo(path).absolutePath().toStdString();
}

// Gathers what the builder needs for saving, flashing and the preview. The SRAM bank count comes
// from capacity_, so callers run RefreshCapacity first.
multirom::BuildSources MainWindow::Sources() const {
  const base::Settings& r = session_.settings.record;
  return {session_.list,
          session_.patches,
          session_.state.titles,
          session_.Environment().programDir,
          {r.advancedMenu, r.menuForeColor, r.menuBackColor},
          capacity_.cartSramBanks,
          log_};
}

void MainWindow::SaveMultiRomImage() {
  RefreshCapacity();
  const multirom::BuildSources sources = Sources();
  // Checked before the dialog opens, so the user isn't asked for a file name when the image can't
  // be saved anyway.
  if (!multirom::CanSaveMultiRom(sources, flash_->errorBox_)) return;
  std::string& folder = session_.settings.multiRomDir;
  const QString path = CurrentDialogs().PickSaveFile(
      this, T("マルチロムをディスクに保存"), QString::fromStdString(folder),
      QtFilter(QStringLiteral("Gameboy ROMs|*.gbc; *.gb|Color Gameboy ROMs|*.gbc|Non-Color "
                              "Gameboy ROMs|*.gb|All files|*.*")),
      QStringLiteral("gbc"));
  if (path.isEmpty()) return;
  // The folder goes along by address, so the saving routine can update the setting itself; the
  // list dialogs assign it here instead.
  multirom::SaveMultiRomToDisk(sources, path.toStdString(), flash_->errorBox_, &folder);
}

void MainWindow::FlashMultiRom() {
  RefreshCapacity();
  // Has to come before the conditions and the rate below, which dereference linker_.
  if (flash_->flasher_ == nullptr || linker_ == nullptr) {
    log_.LogActivity("FLASH ERROR: Paravox not enabled.");
    flash_->errorBox_.ShowError("ERROR: Paravot not enabled.");
    return;
  }
  const multirom::BuildSources sources = Sources();
  const multirom::FlashConditions conditions{linker_->flags.linkerUsable, linker_->cartSizeMbit,
                                             capacity_.fits};
  RateStatus rate(linker_->Timing().Clock(), 16384, "bank", groupBox1_->RateLabel());
  flash_->rate = &rate;
  multirom::FlashMultiRom(sources, conditions, platform::FlashTempDir(session_.settings.record),
                          *flash_->flasher_, flash_->errorBox_, session_.Files());
  flash_->rate = nullptr;
  // Finish reports to the log only for a flash that really started, so a refused one leaves no
  // rate there.
  if (flash_->flasher_->Last().started) rate.Finish(log_);
  ShowFlashPanel();
  RefreshCapacity();
}

void MainWindow::FlashFile(const std::filesystem::path& image) {
  if (flash_->flasher_ == nullptr) return;
  RateStatus rate(linker_->Timing().Clock(), 16384, "bank", groupBox1_->RateLabel());
  base::ProgressObserver* outer = flash_->rate;  // a flash this one was refused by
  // A flash already under way keeps its own rate: its pointer stays in place during this call and
  // is put back after it, so its progress goes on being counted there. Only a call that found no
  // other flash finishes its own rate.
  flash_->rate = outer != nullptr ? outer : &rate;
  flash_->flasher_->FlashImageFile(image);
  flash_->rate = outer;
  if (outer == nullptr && flash_->flasher_->Last().started) rate.Finish(log_);
  ShowFlashPanel();
}

void MainWindow::ShowFlashPanel() {
  if (linker_ != nullptr) groupBox1_->Show(linker_->indicators);
}

// An empty result means the dialog was cancelled, and the remembered folder is then left as it
// was.
QString MainWindow::PickIpsFile() {
  std::string& folder = session_.settings.ipsDir;
  const QString path = CurrentDialogs().PickOpenFile(
      this, T("IPSファイル閲覧"), QString::fromStdString(folder),
      QtFilter(
          QStringLiteral("IPS-files (*.ips)|*.ips|BPS- and UPS-files (*.bps *.ups)|*.bps;*.ups|"
                         "All files (*.*)|*.*")));
  if (!path.isEmpty()) folder = QFileInfo(path).absolutePath().toStdString();
  return path;
}

void MainWindow::ApplyIpsToCatalogueRow() {
  auto& cat = session_.state.catalogue;
  if (cat.Count() == 0) return;
  const int row = sortGrid1_->TopSelectedRow();
  if (row < 0) return;
  const QString ips = PickIpsFile();
  if (ips.isEmpty()) return;
  const multirom::CatalogueIpsResult r = multirom::ApplyIpsToCatalogueFile(
      cat, row, ips.toStdString(), session_.list, session_.state.titles,
      session_.Environment().programDir, session_.settings.record.backup, log_);
  // A refused patch returns without AfterListChange, since neither the file nor the list has
  // changed.
  if (!r.refusal.empty()) {
    // A BPS or UPS patch for another ROM: nothing was written.
    log_.LogActivity("ERROR: " + r.refusal);
    CurrentDialogs().Error(this, QString::fromStdString(base::DisplayText("ERROR: " + r.refusal)));
    return;
  }
  AfterListChange();
}

void MainWindow::RunCatalogueRowInEmulator() {
  const auto& cat = session_.state.catalogue;
  // The current row comes first, and the top selected row stands in when there is no current one.
  const int row = sortGrid1_->currentIndex().isValid() ? sortGrid1_->currentIndex().row()
                                                       : sortGrid1_->TopSelectedRow();
  if (cat.Count() == 0 || row < 0 || row >= cat.Count()) return;
  emulator::RunInEmulator(session_.settings.record, cat.Entry(row).Cell(catalogue::Column::kFile),
                          *launcher_);
}

void MainWindow::ShowPreview() {
  if (linker_ != nullptr && linker_->flags.flashInProgress) return;
  RefreshCapacity();
  // The window is made on the first preview and reused afterwards, also when Start fails. The
  // pause callback reads the flash flag each time it is asked, so a flash begun while the preview
  // is open is noticed too.
  if (preview_ == nullptr) {
    preview_ = new PreviewWindow(this);
    preview_->SetPaused([this] { return linker_ != nullptr && linker_->flags.flashInProgress; });
  }
  const multirom::BuildSources sources = Sources();
  // Start answers an empty text on success; otherwise the text is the reason, and the window isn't
  // brought up.
  const QString why = preview_->Start(sources);
  if (!why.isEmpty()) {
    CurrentDialogs().Error(this, why);
    return;
  }
  preview_->show();
  // Calling show on a window that is already visible doesn't bring it forward, so it is raised and
  // activated as well.
  preview_->raise();
  preview_->activateWindow();
}

}  // namespace veltor::app
