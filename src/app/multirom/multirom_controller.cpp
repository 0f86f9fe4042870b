/*
 * Runs the MultiROM list from the widgets' signals: edits to the list, list files, capacity, image
 * building, flashing, patches and the preview. Attach supplies the catalogue grid and the
 * cartridge panel, and must come before the first edit. A slot typically asks the host whether the
 * action may start, lets the core change the session's list, and ends in AfterListChange, which
 * redraws grids, patches, capacity and title. RefreshCapacity stores capacity_, which Sources
 * hands to the save, flash and preview builds, so those refresh it first. A flash's failure is
 * held back and shown by ReportFailedFlash once it has ended.
 */
#include "app/multirom/multirom_controller.h"

#include <QFileInfo>
#include <QTabWidget>

#include "app/catalogue/catalogue_grid.h"
#include "app/common/action_error.h"
#include "app/common/action_host.h"
#include "app/common/dialogs.h"
#include "app/common/rate_status.h"
#include "app/common/texts.h"
#include "app/main_window/cart_panel.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_model.h"
#include "app/multirom/multirom_page.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/patches/patch_page.h"
#include "base/display_text.h"
#include "emulator/emulator_launch.h"
#include "linker/flash_writer.h"
#include "multirom/catalogue_ips.h"
#include "multirom/list_files.h"
#include "multirom/patch_host.h"
#include "patches/patch_panel.h"
#include "platform/dat_checks.h"
#include "platform/user_folders.h"
#include "shell/app_session.h"

namespace veltor::app {

namespace {

// The image is being built for as long as this lives: the list it reads stays as it is.
class BuildRunning {
 public:
  // The earlier value is kept and put back, so a scope nested in another leaves the flag up until
  // the outer one ends.
  explicit BuildRunning(shell::AppSession& s) : s_(s), was_(s.imageBuildRunning) {
    s_.imageBuildRunning = true;
  }
  ~BuildRunning() { s_.imageBuildRunning = was_; }
  BuildRunning(const BuildRunning&) = delete;
  BuildRunning& operator=(const BuildRunning&) = delete;

 private:
  shell::AppSession& s_;
  bool was_;
};

bool IsShareColumn(int logicalColumn) {
  return logicalColumn == static_cast<int>(catalogue::Index(catalogue::Column::kShare));
}

}  // namespace

// Says nothing while a cartridge operation or a flash is under way, because a modal box would hold
// the linker up in the middle of it. A flash's own failure therefore has to be read from the
// flasher's Last(), as ReportFailedFlash does. Without a linker the box opens at once.
void FlashErrorBox::ShowError(std::string_view text) {
  if (linker_ != nullptr && (linker_->flags.operation != linker::CartOperation::kNone ||
                             linker_->flags.flashInProgress)) {
    return;
  }
  CurrentDialogs().Error(parent_, QString::fromStdString(base::DisplayText(std::string(text))));
}

// The flash's progress: the running flash's speed line, and the cartridge panel drawn.
class MultiRomController::FlashProgress final : public base::ProgressObserver {
 public:
  explicit FlashProgress(MultiRomController& c) : c_(c) {}
  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override {
    if (rate != nullptr) rate->OnProgress(done, total, caption);
    c_.ShowFlashPanel();
  }
  // Points to a local of FlashMultiRom or FlashFile and is not owned, so both reset it before that
  // local goes away.
  base::ProgressObserver* rate = nullptr;

 private:
  MultiRomController& c_;
};

// Without a linker flasher_ stays empty, and the flash slots answer with an error instead.
// patchPanel_ is built on *patchHost_, and C++ initialises members in the order the class declares
// them, so patchHost_ has to be declared first.
MultiRomController::MultiRomController(shell::AppSession& session, base::ActivityLog& log,
                                       linker::Linker* linker, ActionHost& host, QObject* parent)
    : QObject(parent),
      session_(session),
      log_(log),
      linker_(linker),
      host_(host),
      model_(std::make_unique<MultiRomModel>(session.list)),
      patchHost_(std::make_unique<multirom::ListPatchHost>(session.list, session.state.catalogue)),
      patchPanel_(std::make_unique<patches::PatchPanel>(session.patches, *patchHost_)),
      errorBox_(host.DialogParent(), linker),
      flashProgress_(std::make_unique<FlashProgress>(*this)) {
  page_ = new MultiRomPage(model_.get());
  bar_ = new CompactBar;
  bar_->hide();
  PatchPage::Hooks patchHooks;
  patchHooks.pickIpsFile = [this] { return PickIpsFile(); };
  patchHooks.logLine = [this](const std::string& line) { log_.LogActivity(line); };
  patchHooks.sizeMayHaveChanged = [this] {
    RefreshCapacity();
    ShowListTitle();  // a patch switched on or off changes what a saved list holds
  };
  patches_ = new PatchPage(*patchPanel_, std::move(patchHooks));
  if (linker_ != nullptr) {
    flasher_ = std::make_unique<linker::ImageFlasher>(*linker_, errorBox_);
    flasher_->SetProgress(flashProgress_.get());
    flasher_->setTitle = [this](const std::string& title) {
      // The flash's end gives the plain title back: the list's, with its file and mark.
      if (title == "VELTOR") {
        ShowListTitle();
      } else {
        host_.ShowTitle(QString::fromStdString(title));
      }
    };
    // The cartridge's saves are kept before the image goes over them.
    flasher_->beforeWrite = [this] { return !backUpBeforeWrite_ || backUpBeforeWrite_(); };
    // The sense is turned round: the flasher's false, timers off, becomes a hold of true.
    flasher_->setTimers = [this](bool enabled) { host_.HoldTimers(!enabled); };
  }

  MultiRomGrid* list = Grid();
  connect(list, &MultiRomGrid::CatalogueRowsDropped, this, &MultiRomController::DropCatalogueRows);
  connect(list, &MultiRomGrid::ListRowDropped, this, &MultiRomController::MoveListEntry);
  connect(list, &MultiRomGrid::EntryDoubleClicked, this,
          &MultiRomController::ListEntryDoubleClicked);
  connect(list, &MultiRomGrid::EntrySelected, this, &MultiRomController::SelectListEntry);
  connect(list, &MultiRomGrid::DeletePressed, this, &MultiRomController::RemoveListEntry);
  connect(list, &MultiRomGrid::LoadListRequested, this, &MultiRomController::LoadListWithDialog);
  connect(list, &MultiRomGrid::SaveListRequested, this, &MultiRomController::SaveListWithDialog);
  connect(list, &MultiRomGrid::RemoveRequested, this, &MultiRomController::RemoveListEntry);
  connect(list, &MultiRomGrid::ClearRequested, this, &MultiRomController::ClearMultiRomList);
  connect(list, &MultiRomGrid::FlashRequested, this, &MultiRomController::FlashMultiRom);
  connect(list, &MultiRomGrid::SaveImageRequested, this, &MultiRomController::SaveMultiRomImage);
  connect(page_, &MultiRomPage::LoadListRequested, this, &MultiRomController::LoadListWithDialog);
  connect(page_, &MultiRomPage::SaveListRequested, this, &MultiRomController::SaveListWithDialog);
  connect(page_, &MultiRomPage::RemoveRequested, this, &MultiRomController::RemoveListEntry);
  connect(page_, &MultiRomPage::ClearRequested, this, &MultiRomController::ClearMultiRomList);
  connect(page_, &MultiRomPage::SaveImageRequested, this, &MultiRomController::SaveMultiRomImage);
  connect(page_, &MultiRomPage::FlashRequested, this, &MultiRomController::FlashMultiRom);
  connect(page_, &MultiRomPage::PreviewRequested, this, &MultiRomController::ShowPreview);
  connect(page_, &MultiRomPage::FilesDropped, this, &MultiRomController::DropFilesOnList);
  connect(bar_, &CompactBar::FlashRequested, this, &MultiRomController::FlashMultiRom);
  connect(bar_, &CompactBar::FilesDropped, this, &MultiRomController::DropFilesOnList);
  connect(bar_, &CompactBar::CatalogueRowsDropped, this,
          [this](const std::vector<int>& rows, QPoint at) {
            // As a drop on the list grid at the same point of its viewport.
            DropCatalogueRows(rows, ListDropPoint{Grid()->EntryAt(at)});
          });
  connect(patches_, &PatchPage::FlashRequested, this, &MultiRomController::FlashMultiRom);
}

// Goes through page_ to reach the grid, so the page must still exist when the controller is
// destroyed.
MultiRomController::~MultiRomController() {
  // The grid lets go of its model before the model lets go of the core's rows.
  Grid()->setModel(nullptr);
}

MultiRomGrid* MultiRomController::Grid() const { return page_->Grid(); }

ShareWarning* MultiRomController::Warning() {
  if (shareWarning_ == nullptr) {
    ShareWarning::Hooks shareHooks;
    shareHooks.lockMainControls = [this] { host_.LockMainControls(); };
    shareHooks.unlockMainControls = [this] { host_.UnlockMainControls(); };
    shareWarning_ = new ShareWarning(session_.settings.record.shareWarning, std::move(shareHooks),
                                     host_.DialogParent());
  }
  return shareWarning_;
}

// To be called once, and before the first list edit: AfterListChange uses catalogue_ without a
// test, and a second call with the same grid would connect its signals again and add each row
// twice. cartPanel_ is tested where the capacity and the flash indicators are drawn.
void MultiRomController::Attach(CatalogueGrid* catalogue, CartPanel* cartPanel) {
  catalogue_ = catalogue;
  cartPanel_ = cartPanel;
  connect(catalogue_, &CatalogueGrid::RowDoubleClicked, this,
          &MultiRomController::CatalogueRowDoubleClicked);
  connect(catalogue_, &CatalogueGrid::AddToListRequested, this, [this](bool strip) {
    // Every selected row, top to bottom, as a drag of them adds them.
    std::vector<int> rows = catalogue_->SelectedRows();
    // With nothing selected the grid's answer for its top row is used; a negative one is turned
    // away by AddCatalogueRow's range check.
    if (rows.empty()) rows.push_back(catalogue_->TopSelectedRow());
    for (int row : rows) AddCatalogueRow(row, strip);
  });
  connect(catalogue_, &CatalogueGrid::ApplyIpsRequested, this,
          &MultiRomController::ApplyIpsToCatalogueRow);
  connect(catalogue_, &CatalogueGrid::RunInEmulatorRequested, this,
          &MultiRomController::RunCatalogueRowInEmulator);
  connect(catalogue_, &CatalogueGrid::CheckDatsRequested, this,
          &MultiRomController::CheckCatalogueRowsAgainstDats);
  connect(cartPanel_, &CartPanel::CatalogueRowDroppedOnCart, this, [this](int row) {
    const catalogue::RomCatalogue& cat = session_.state.catalogue;
    if (row < 0 || row >= cat.Count()) return;
    FlashDroppedFile(cat.Entry(row).Cell(catalogue::Column::kFile));
  });
  connect(cartPanel_, &CartPanel::FilesDropped, this,
          [this](const std::vector<std::filesystem::path>& files) {
            // A flash takes one image, so the first file is used and the rest of the drop is
            // passed over.
            if (!files.empty()) FlashDroppedFile(files.front());
          });
  RefreshCapacity();
}

// The common end of list edits. It redraws from the session's list as it now stands, so it has to
// come after the change and not before.
void MultiRomController::AfterListChange() {
  catalogue_->viewport()->update();
  Grid()->ShowCurrent(session_.list.Current());
  patches_->ShowPatchesForSelectedGame();
  RefreshCapacity();
  ShowListTitle();
}

void MultiRomController::ShowListTitle() {
  host_.ShowTitle(
      QString::fromStdString(session_.listDocument.WindowTitle(session_.list, session_.patches)));
}

bool MultiRomController::MayReplaceList(const QString& path) {
  // No question for an empty list or one without unsaved changes; otherwise a no makes
  // OpenListFile return before the file is read.
  if (session_.list.Empty() || !session_.listDocument.Unsaved(session_.list, session_.patches)) {
    return true;
  }
  return CurrentDialogs().AskYesNo(
      host_.DialogParent(), T("リスト読込"),
      T("今のリストには保存されていない変更があります。\n「%1」を読み込んで今のリストを捨てますか?")
          .arg(QFileInfo(path).fileName()));
}

void MultiRomController::ShowPatchesForSelectedGame() { patches_->ShowPatchesForSelectedGame(); }

void MultiRomController::AddCatalogueRow(int row, bool strip) {
  auto& cat = session_.state.catalogue;
  if (row < 0 || row >= cat.Count() || !host_.MayStart(shell::Action::kAddToList)) return;
  // The new entry becomes current only if it was really added: from 3 entries to 4, the current
  // index is 3. A refused row leaves the current entry as it was.
  if (session_.list.AddFromCatalogue(cat, row, strip)) {
    session_.list.SetCurrent(session_.list.Count() - 1);
  }
  AfterListChange();
  // Lets the window repaint between the rows of a long selection. Events run here, so the
  // catalogue may change before the next row, and each call checks its row anew.
  pump_.ProcessMessages();
}

// In the share column the click switches sharing first. Toggled or unchanged ends it there; any
// other answer goes on to adding the game, as a click in another column does. When plain is false
// it holds back the adding, not the sharing.
void MultiRomController::CatalogueRowDoubleClicked(int row, int logicalColumn, bool plain) {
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
  if (!plain || !host_.MayStart(shell::Action::kAddToList)) return;
  session_.list.AddOrShowFromCatalogue(cat, row, session_.settings.record.stripOnAdd);
  AfterListChange();
}

// Renews just the grids' drawing and the capacity, not the current entry, patches or title as
// AfterListChange does. The warning, if due, comes last, over figures already brought up to date.
void MultiRomController::ShowShareResult(std::string_view share) {
  catalogue_->viewport()->update();
  Grid()->viewport()->update();
  RefreshCapacity();
  if (multirom::ShareWarningDue(share, session_.settings.record.shareWarning)) {
    Warning()->ShowOver(host_.DialogParent());
  }
}

void MultiRomController::DropCatalogueRows(const std::vector<int>& rows, ListDropPoint at) {
  if (!host_.MayStart(shell::Action::kDropOnList)) return;
  droppingRows_ = true;
  session_.list.DropFromCatalogue(session_.state.catalogue, rows, at.entry,
                                  session_.settings.record.stripOnAdd);
  droppingRows_ = false;
  AfterListChange();
}

void MultiRomController::DropFilesOnList(const std::vector<std::filesystem::path>& files) {
  if (files.empty() || !host_.MayStart(shell::Action::kDropOnList)) return;
  // A list file in the drop opens that list (asking first over unsaved changes), as the list
  // button would; the drop's other files go with the list it replaces.
  for (const std::filesystem::path& file : files) {
    // The first list file found ends the search, so of two in one drop the second is not opened.
    // OpenListFile asks for its own permission and about unsaved changes.
    if (multirom::IsListFileName(file)) {
      OpenListFile(QString::fromStdString(file.string()));
      return;
    }
  }
  auto& list = session_.list;
  multirom::DropSkips skips;
  {
    // The guard ends the update at the closing brace, also when AddDropped throws. The inner block
    // matters: the update has to be over before AfterListChange draws the list.
    list.BeginUpdate();
    struct Thaw {
      const multirom::MultiRomList& list;
      ~Thaw() { list.EndUpdate(); }
    } thaw{list};
    skips = list.AddDropped(files, &session_.state.catalogue, session_.state.titles,
                            session_.Files(), pump_);
  }
  const std::string skipped = multirom::DropSkipsLine(skips);
  if (!skipped.empty()) log_.LogActivity(skipped);
  AfterListChange();
}

void MultiRomController::MoveListEntry(int from, int to) {
  if (!host_.MayStart(shell::Action::kDropOnList)) return;
  session_.list.MoveEntry(from, to);
  AfterListChange();
}

void MultiRomController::ListEntryDoubleClicked(int entry, int logicalColumn) {
  auto& list = session_.list;
  if (entry < 0 || entry >= list.Count()) return;
  // Made current before anything else because RemoveListEntry takes no index and removes the
  // current entry. In the share column the click does not remove, even when the toggle changes
  // nothing.
  list.SetCurrent(entry);
  if (IsShareColumn(logicalColumn)) {
    if (list.ToggleListShare(session_.state.catalogue, entry) == multirom::ShareToggle::kToggled) {
      ShowShareResult(list.Entry(entry).Cell(catalogue::Column::kShare));
    }
    return;
  }
  RemoveListEntry();
}

void MultiRomController::SelectListEntry(int entry) {
  if (entry < 0 || entry >= session_.list.Count()) return;
  session_.list.SetCurrent(entry);
  // Counted from 1 here, while the list counts from 0: entry 0 is stored as row 1.
  session_.selectedListRow = entry + 1;
  patches_->ShowPatchesForSelectedGame();
}

void MultiRomController::RemoveListEntry() {
  if (session_.list.Empty() || !host_.MayStart(shell::Action::kRemoveFromList)) return;
  session_.list.RemoveEntry(session_.state.catalogue, session_.patches);
  AfterListChange();
}

void MultiRomController::ClearMultiRomList() {
  if (!host_.MayStart(shell::Action::kClearList)) return;
  const int count = session_.list.Count();
  // Only more than one game is asked about; a single entry or an empty list is cleared without a
  // question.
  if (count > 1 &&
      !CurrentDialogs().AskYesNo(host_.DialogParent(), T("リスト消去"),
                                 T("リストの%1本のゲームをすべて消去しますか?").arg(count))) {
    return;
  }
  session_.list.ClearList(session_.state.catalogue, session_.patches);
  patches_->ClearPatchPanel();
  AfterListChange();
}

// Without a linker the capacity is worked out for a cartridge size of 0. The result is kept in
// capacity_ because Sources and FlashMultiRom read it later, so it has to be renewed after the
// list or the cartridge changes. The cartridge panel is drawn again only if ResetFlashGauge
// returns true.
void MultiRomController::RefreshCapacity() {
  capacity_ = session_.ListCapacity(linker_ != nullptr ? linker_->cartSizeMbit : 0);
  page_->ShowCapacity(capacity_);
  bar_->ShowCapacity(capacity_);
  if (cartPanel_ != nullptr && linker_ != nullptr &&
      multirom::ResetFlashGauge(capacity_, linker_->flags.flashInProgress, linker_->indicators)) {
    cartPanel_->Show(linker_->indicators);
  }
}

void MultiRomController::LoadListWithDialog() {
  if (!host_.MayStart(shell::Action::kLoadList)) return;
  std::string& folder = session_.settings.romListDir;
  const QString path = CurrentDialogs().PickOpenFile(
      host_.DialogParent(), T("リスト読込"), QString::fromStdString(folder),
      QStringLiteral("VELTOR MultiROM-List (*.VXL)|*.vxl|Quillon MultiROM-List "
                     "(*.QNF)|*.qnf|All files (*.*)|*.*"));
  if (path.isEmpty()) return;
  folder = QFileInfo(path).absolutePath().toStdString();
  OpenListFile(path);
}

void MultiRomController::OpenListFile(const QString& path) {
  // Asked here again although the dialog path asked before: events ran while the dialog was open,
  // and DropFilesOnList arrives having asked only for a drop.
  if (!host_.MayStart(shell::Action::kLoadList) || !MayReplaceList(path)) return;
  // Gives the loader the two switches for the host's timers, hold and release, so that it can
  // quiet the poll while it works.
  multirom::PollControl poll{[this] { host_.HoldTimers(true); },
                             [this] { host_.HoldTimers(false); }};
  const multirom::ListLoad loaded = multirom::OpenAnyListFile(
      path.toStdString(), session_.list, session_.state.catalogue, session_.state.titles,
      session_.patches, session_.Files(), log_, pump_, poll);
  catalogue_->viewport()->update();
  session_.KeepDamaged(multirom::DamagedList(path.toStdString(), loaded));
  if (loaded == multirom::ListLoad::kNoFile) return;
  // The list is tied to its file only after a plain kLoaded of the tool's own format; another
  // outcome is marked restored, just as a QNF list is.
  if (loaded == multirom::ListLoad::kLoaded && !multirom::IsQnfListFile(path.toStdString())) {
    session_.listDocument.MarkSaved(path.toStdString(), session_.list, session_.patches);
  } else {
    session_.listDocument.MarkRestored();  // the other tool's list is in no file of ours
  }
  AfterListChange();
}

void MultiRomController::SaveListWithDialog() {
  if (session_.list.Empty() || !host_.MayStart(shell::Action::kSaveList)) return;
  std::string& folder = session_.settings.romListDir;
  const QString path = CurrentDialogs().PickSaveFile(
      host_.DialogParent(), T("リスト保存"), QString::fromStdString(folder),
      QStringLiteral("VELTOR MultiROM (*.VXL)|*.vxl|All files (*.*)|*.*"), QStringLiteral("vxl"));
  if (path.isEmpty()) return;
  // MarkSaved runs only when the write succeeded, so after a failure the unsaved changes still
  // count; the folder is remembered in both cases.
  if (multirom::SaveListFile(session_.list, session_.patches, path.toStdString(), log_)) {
    session_.listDocument.MarkSaved(path.toStdString(), session_.list, session_.patches);
    ShowListTitle();
  }
  folder = QFileInfo(path).absolutePath().toStdString();
}

// capacity_.cartSramBanks is as old as the last RefreshCapacity, so the save, flash and preview
// slots each run that first.
multirom::BuildSources MultiRomController::Sources() const {
  const base::Settings& r = session_.settings.record;
  return {session_.list,
          session_.patches,
          session_.state.titles,
          session_.Environment().programDir,
          {r.advancedMenu, r.menuForeColor, r.menuBackColor},
          capacity_.cartSramBanks,
          log_};
}

void MultiRomController::SaveMultiRomImage() {
  if (!host_.MayStart(shell::Action::kSaveImage)) return;
  RefreshCapacity();
  const multirom::BuildSources sources = Sources();
  if (!multirom::CanSaveMultiRom(sources, errorBox_)) return;
  std::string& folder = session_.settings.multiRomDir;
  const QString path = CurrentDialogs().PickSaveFile(
      host_.DialogParent(), T("マルチロムをディスクに保存"), QString::fromStdString(folder),
      QStringLiteral("Gameboy ROMs|*.gbc; *.gb|Color Gameboy ROMs|*.gbc|Non-Color "
                     "Gameboy ROMs|*.gb|All files|*.*"),
      QStringLiteral("gbc"));
  // Asked a second time because events run while the dialog is open and another action may have
  // begun. Only then are the action and the build flag raised, and they fall in reverse order, the
  // flag first.
  if (path.isEmpty() || !host_.MayStart(shell::Action::kSaveImage)) return;
  const ActionScope action(host_);
  const BuildRunning building(session_);
  multirom::SaveMultiRomToDisk(sources, path.toStdString(), errorBox_, &folder);
}

void MultiRomController::FlashMultiRom() {
  // During a cartridge operation the core refuses it with its busy line; a scan holds it off.
  if (session_.Busy() == shell::BusyState::kScan) return;
  RefreshCapacity();
  if (flasher_ == nullptr || linker_ == nullptr) {
    log_.LogActivity("FLASH ERROR: Paravox not enabled.");
    errorBox_.ShowError("ERROR: Paravot not enabled.");
    return;
  }
  const ActionScope action(host_);
  const multirom::BuildSources sources = Sources();
  // The last value is a refusal: true when the session does not let a flash start. It is handed to
  // the core rather than acted on here, so that the core words the reason.
  const multirom::FlashConditions conditions{linker_->flags.linkerUsable, linker_->cartSizeMbit,
                                             capacity_.fits,
                                             !session_.MayStart(shell::Action::kFlash)};
  RateStatus rate(linker_->Timing().Clock(), 16384, "bank", cartPanel_->RateLabel());
  flashProgress_->rate = &rate;
  const BuildRunning building(session_);
  multirom::FlashMultiRom(sources, conditions, platform::FlashTempDir(session_.settings.record),
                          *flasher_, errorBox_, session_.Files());
  flashProgress_->rate = nullptr;
  if (flasher_->Last().started) rate.Finish(log_);
  ShowFlashPanel();
  RefreshCapacity();
  ReportFailedFlash();
}

void MultiRomController::ReportFailedFlash() {
  // Shown once the flash has ended: a box inside its pump would hold the linker still.
  const linker::ImageFlasher::Outcome& last = flasher_->Last();
  if (!last.started || last.failure.empty()) return;
  QString what = QString::fromStdString(last.failure);
  // Gives the failure its full stop, so the box reads as sentences: "Erase failed" becomes "ERROR:
  // Erase failed. The cartridge holds no whole MultiROM now".
  if (!what.endsWith(QLatin1Char('.'))) what += QLatin1Char('.');
  const QString next =
      last.linkerGone ? QStringLiteral("check the Paravox's cable and power, then flash it again.")
                      : QStringLiteral("flash it again.");
  CurrentDialogs().Error(
      host_.DialogParent(),
      QStringLiteral("ERROR: %1 The cartridge holds no whole MultiROM now: %2").arg(what, next));
}

void MultiRomController::SetForgetDumperTitle(std::function<void()> forget) {
  if (flasher_ != nullptr) flasher_->forgetDumperTitle = std::move(forget);
}

void MultiRomController::FlashFile(const std::filesystem::path& image) {
  if (flasher_ == nullptr) {  // no port backend could be had: said as the button says it
    log_.LogActivity("FLASH ERROR: Paravox not enabled.");
    errorBox_.ShowError("ERROR: Paravot not enabled.");
    return;
  }
  if (session_.Busy() == shell::BusyState::kScan) return;
  const ActionScope action(host_);
  RateStatus rate(linker_->Timing().Clock(), 16384, "bank", cartPanel_->RateLabel());
  // Events run during a flash, so a second FlashFile can arrive inside the first. Then outer is
  // the first one's speed line: it stays in place for the call and is put back after it, and
  // finishing and reporting are left to the outer flash. Alone, outer is null and this call's own
  // rate is used and finished here.
  base::ProgressObserver* outer = flashProgress_->rate;  // a flash this one was refused by
  flashProgress_->rate = outer != nullptr ? outer : &rate;
  flasher_->FlashImageFile(image);
  flashProgress_->rate = outer;
  if (outer == nullptr && flasher_->Last().started) rate.Finish(log_);
  ShowFlashPanel();
  if (outer == nullptr) ReportFailedFlash();
}

// Without a linker there is nothing to ask about; FlashFile then shows the error. The flags are
// tried from 64 down to 4 Mbit and the first one set names the cartridge, with a plain word if
// none is.
void MultiRomController::FlashDroppedFile(const std::filesystem::path& image) {
  // A drop is easily a slip, and the flash replaces what the cartridge holds: asked first.
  if (linker_ != nullptr) {
    const linker::LinkerIndicators& shown = linker_->indicators;
    const QString cartridge = shown.cart64Shown   ? QStringLiteral("64 Mbit flash cartridge")
                              : shown.cart16Shown ? QStringLiteral("16 Mbit flash cartridge")
                              : shown.cart4Shown  ? QStringLiteral("4 Mbit flash cartridge")
                                                  : QStringLiteral("cartridge");
    // The three values go in with one arg call, so a "%2" inside a file name is left as text;
    // chained calls would replace it.
    const QString text =
        QStringLiteral("Flash \"%1\" onto the %2 (%3)? The MultiROM on it is replaced.")
            .arg(QString::fromStdString(image.string()), cartridge,
                 QString::fromStdString(shown.portText));
    if (!CurrentDialogs().AskYesNo(host_.DialogParent(), T("マルチロムを書込む"), text)) return;
  }
  FlashFile(image);
}

// Runs at each progress step and after each flash; the panel is missing until Attach.
void MultiRomController::ShowFlashPanel() {
  if (linker_ != nullptr && cartPanel_ != nullptr) cartPanel_->Show(linker_->indicators);
}

// Shared by the patch page and ApplyIpsToCatalogueRow. An empty result means cancelled, and then
// the folder stays as it was.
QString MultiRomController::PickIpsFile() {
  std::string& folder = session_.settings.ipsDir;
  const QString path = CurrentDialogs().PickOpenFile(
      host_.DialogParent(), T("IPSファイル閲覧"), QString::fromStdString(folder),

      QStringLiteral("IPS-files (*.ips)|*.ips|BPS- and UPS-files (*.bps *.ups)|*.bps;*.ups|"
                     "All files (*.*)|*.*"));
  if (!path.isEmpty()) folder = QFileInfo(path).absolutePath().toStdString();
  return path;
}

int MultiRomController::CatalogueCurrentRow() const { return catalogue_->CommandRow(); }

void MultiRomController::ApplyIpsToCatalogueRow() {
  auto& cat = session_.state.catalogue;
  if (cat.Count() == 0) return;
  const int row = catalogue_->TopSelectedRow();
  if (row < 0) return;
  const QString ips = PickIpsFile();
  // Asked after the picker has closed, since an operation may have begun while it was open.
  if (ips.isEmpty() || !host_.MayStart(shell::Action::kReloadTitles)) return;
  // The catalogue's own file is rewritten, not a copy: asked first, naming both files.
  const QString rom = QString::fromStdString(
      base::DisplayText(std::string(cat.Entry(row).Cell(catalogue::Column::kFile))));
  // Read from the same setting that is passed to ApplyIpsToCatalogueFile below, so the question
  // tells what will be done.
  const QString kept = session_.settings.record.backup
                           ? QStringLiteral(
                                 "a copy of it as it is now goes to the backup folder "
                                 "first.")
                           : QStringLiteral("no copy of it is kept (backups are off).");
  if (!CurrentDialogs().AskYesNo(
          host_.DialogParent(), T("IPSパッチを使用"),
          QStringLiteral("Patch \"%1\" with \"%2\"? The file itself is changed; %3")
              .arg(rom, QFileInfo(ips).fileName(), kept))) {
    return;
  }
  const multirom::CatalogueIpsResult r = multirom::ApplyIpsToCatalogueFile(
      cat, row, ips.toStdString(), session_.list, session_.state.titles,
      session_.Environment().programDir, session_.settings.record.backup, log_);
  if (!r.refusal.empty()) {
    // A BPS or UPS patch for another ROM: nothing was written.
    log_.LogActivity("ERROR: " + r.refusal);
    CurrentDialogs().Error(host_.DialogParent(),
                           QString::fromStdString(base::DisplayText("ERROR: " + r.refusal)));
    return;
  }
  AfterListChange();
}

void MultiRomController::RunCatalogueRowInEmulator() {
  const auto& cat = session_.state.catalogue;
  const int row = CatalogueCurrentRow();
  if (cat.Count() == 0 || row < 0 || row >= cat.Count()) return;
  const std::string problem = emulator::StartEmulator(
      session_.settings.record, cat.Entry(row).Cell(catalogue::Column::kFile), *launcher_);
  // An empty text is success; otherwise it holds the reason, which goes to ShowActionError.
  if (!problem.empty()) ShowActionError(log_, host_.DialogParent(), problem);
}

void MultiRomController::CheckCatalogueRowsAgainstDats() {
  std::vector<std::filesystem::path> files;
  for (int row : catalogue_->SelectedRows()) {
    files.emplace_back(
        std::string(session_.state.catalogue.Entry(row).Cell(catalogue::Column::kFile)));
  }
  platform::CheckFilesAgainstDats(files, session_.settings.datFiles, log_);
}

void MultiRomController::ShowPreview() {
  if (!host_.MayStart(shell::Action::kPreview)) return;
  RefreshCapacity();
  // One window is made on first use and used again. Its pause test is handed over as a function,
  // so it follows the flash state of the moment and can hold the preview back while the cartridge
  // is written.
  if (preview_ == nullptr) {
    preview_ = new PreviewWindow(host_.DialogParent());
    preview_->SetPaused([this] { return session_.Busy() == shell::BusyState::kFlash; });
  }
  const multirom::BuildSources sources = Sources();
  // An empty text means the preview started. On a refusal the reason is shown and the window is
  // not brought up.
  const QString why = preview_->Start(sources);
  if (!why.isEmpty()) {
    CurrentDialogs().Error(host_.DialogParent(), why);
    return;
  }
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
}

}  // namespace veltor::app
