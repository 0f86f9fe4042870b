/*
 * Ties the catalogue grid to the session: loading, scanning, sorting, column layout, the options
 * dialog, the progress window and the background stripping. Signals from the catalogue grid and
 * the MultiROM list's grid end in the same column methods, which write to both grids so that order
 * and widths stay equal. Loads and scans run inside session calls, which reach back through the
 * installed hooks to show progress and lock the controls. Stripping advances one step per tick of
 * a zero-interval timer and starts over after a sort or rescan. Attach, then MakeDialogs, then
 * InstallSessionHooks must have run before the first load.
 */
#include "app/catalogue/catalogue_controller.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <array>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/common/action_host.h"
#include "app/common/rate_status.h"
#include "app/multirom/multirom_controller.h"
#include "app/multirom/multirom_grid.h"
#include "app/options/options_dialog.h"
#include "app/progress/progress_window.h"
#include "app/sram/sram_controller.h"
#include "app/sram/sram_page.h"
#include "base/runtime_error_report.h"
#include "catalogue/title_database.h"
#include "platform/list_file_association.h"
#include "shell/app_session.h"

namespace veltor::app {

// The grid is built from model_.get(), so the class must declare model_ before grid_: members are
// initialised in declaration order, whatever the order written here.
CatalogueController::CatalogueController(shell::AppSession& session, base::ActivityLog& log,
                                         linker::Linker* linker, base::RuntimeErrorReport* errors,
                                         ActionHost& host, QObject* parent)
    : QObject(parent),
      session_(session),
      log_(log),
      linker_(linker),
      errors_(errors),
      host_(host),
      model_(std::make_unique<CatalogueModel>(session.state.catalogue)),
      grid_(new CatalogueGrid(model_.get())) {
  deferredLoadTimer_.setObjectName(QStringLiteral("Timer2"));
  // The load starts on the event loop's next turn after the window is shown, and the load's
  // own pump draws the window (its first pump comes while the cache is read). A fixed 100 ms
  // wait here only delayed the catalogue by that much.
  deferredLoadTimer_.setInterval(0);
  // One shot per start: a repeating timer of interval 0 would ask for the load again on every turn
  // of the event loop.
  deferredLoadTimer_.setSingleShot(true);
  connect(&deferredLoadTimer_, &QTimer::timeout, this, &CatalogueController::RunDeferredLoad);
  idleTimer_.setObjectName(QStringLiteral("IdleControl1"));
  idleTimer_.setInterval(0);  // one step whenever the event loop has nothing else to do
  connect(&idleTimer_, &QTimer::timeout, this, &CatalogueController::IdleTick);

  connect(grid_, &CatalogueGrid::HeadingClicked, this, &CatalogueController::SortByHeading);
  connect(grid_, &CatalogueGrid::ColumnMoved, this, &CatalogueController::MoveCatalogueColumn);
  connect(grid_, &CatalogueGrid::HideColumnRequested, this, &CatalogueController::HideColumn);
  connect(grid_, &CatalogueGrid::ShowAllColumnsRequested, this,
          &CatalogueController::ShowAllCatalogueColumns);
  connect(grid_, &CatalogueGrid::RestoreDefaultWidthsRequested, this,
          &CatalogueController::RestoreDefaultWidths);
  connect(grid_, &CatalogueGrid::AutoFitRequested, this, &CatalogueController::AutoFitColumn);
  connect(grid_, &ColumnGrid::WidthsReleased, this,
          &CatalogueController::ListWidthsFollowCatalogue);
  // The grid gets a callable instead of a value, so each call reads the load flag and the setting
  // as they are then.
  grid_->Highlight().enabled = [this] { return HighlightShown(); };
}

bool CatalogueController::HighlightShown() const {
  return session_.state.flags.loadComplete && session_.settings.record.highLight;
}

// The grid is used here, so it must still be alive when the controller goes; whoever holds the
// widgets has to destroy them later than this object.
CatalogueController::~CatalogueController() {
  // The grid lets go of its model before the model lets go of the core's rows.
  grid_->setModel(nullptr);
}

// Call it once, before any method that uses list_ or sram_, since neither pointer is tested later.
// A second call would connect the signals again, and one column drag would then move the column
// twice.
void CatalogueController::Attach(MultiRomController& list, SramController& sram) {
  list_ = &list;
  sram_ = &sram;
  // The column commands of either grid act on both.
  MultiRomGrid* grid = list.Grid();
  connect(grid, &ColumnGrid::ColumnMoved, this, &CatalogueController::MoveCatalogueColumn);
  connect(grid, &ColumnGrid::HideColumnRequested, this, &CatalogueController::HideColumn);
  // Showing all columns has its own slot for each grid, because the hidden columns are looked up
  // in the grid whose menu was used.
  connect(grid, &ColumnGrid::ShowAllColumnsRequested, this,
          &CatalogueController::ShowAllListColumns);
  connect(grid, &ColumnGrid::RestoreDefaultWidthsRequested, this,
          &CatalogueController::RestoreDefaultWidths);
  connect(grid, &ColumnGrid::AutoFitRequested, this, &CatalogueController::AutoFitColumn);
  connect(grid, &ColumnGrid::WidthsReleased, this, &CatalogueController::CatalogueWidthsFollowList);
}

// Comes before InstallSessionHooks, which copies the progressWindow_ pointer, and before the first
// Options call, which fixes the dialog's parent for good.
void CatalogueController::MakeDialogs(QWidget* parent) {
  progressWindow_ = new ProgressWindow(parent);
  dialogParent_ = parent;
}

// The dialog is built on first use and then kept. Its hooks capture this controller, so it must
// not call them once the controller is gone.
OptionsDialog* CatalogueController::Options() {
  if (optionsDialog_ != nullptr) return optionsDialog_;
  OptionsHooks hooks;
  hooks.lockMainControls = [this] { host_.LockMainControls(); };
  hooks.unlockMainControls = [this] { host_.UnlockMainControls(); };
  hooks.repaintCatalogue = [this] { RepaintCatalogue(); };
  hooks.setIdleWork = [this](bool on) { SetIdleWork(on); };
  hooks.applyGridScrollBars = [this] { ApplyGridScrollBars(); };
  hooks.setPollInterval = [this](int ms) { emit PollIntervalChanged(ms); };
  hooks.clearRegistryAndQuit = [this] { ClearRegistryAndQuit(); };
  optionsDialog_ = new OptionsDialog(session_, linker_, std::move(hooks), dialogParent_);
  return optionsDialog_;
}

void CatalogueController::InstallSessionHooks() {
  session_.hooks.showProgress = [this] { ShowProgressWindow(); };
  session_.hooks.hideProgress = [this] { HideProgressWindow(); };
  session_.hooks.setIdleWork = [this](bool on) { SetIdleWork(on); };
  // The plain window receives progress by default; ShowProgressWindow puts a rate counter in its
  // place and HideProgressWindow puts the window back.
  session_.hooks.progress = progressWindow_;
}

ColumnGrid* CatalogueController::ListGrid() const { return list_->Grid(); }

int CatalogueController::CurrentRow() const { return grid_->CommandRow(); }

void CatalogueController::StartDeferredLoad() { deferredLoadTimer_.start(); }

void CatalogueController::RunDeferredLoad() {
  deferredLoadTimer_.stop();
  // The shared column order stays put while the scan fills the catalogue.
  list_->Grid()->SetColumnsMovable(false);
  session_.RunDeferredLoad();
  list_->Grid()->SetColumnsMovable(true);
  list_->AfterListChange();
  grid_->SettleLayout();
}

void CatalogueController::PageChanged(int page) {
  // Back on the catalogue after the folders changed, a scan may run: the shared column order
  // stays put meanwhile, as for the other scans.
  list_->Grid()->SetColumnsMovable(false);
  pageScan_ = true;  // from the cache merge before the scan to its end
  session_.PageChanged(page);
  pageScan_ = false;
  list_->Grid()->SetColumnsMovable(true);
  // Only page 0 resumes stripping; a change to another page leaves the stripper and its timer as
  // they were.
  if (page == 0) RestartIdleWork();
}

// A refused action returns before the columns are locked, so there is nothing to undo.
void CatalogueController::RescanSearchFolders() {
  if (!host_.MayStart(shell::Action::kRescan)) return;
  list_->Grid()->SetColumnsMovable(false);
  session_.Rescan();
  list_->Grid()->SetColumnsMovable(true);
  grid_->SettleLayout();
  RestartIdleWork();
}

void CatalogueController::ReloadTitleDatabase() {
  if (!host_.MayStart(shell::Action::kReloadTitles)) return;
  catalogue::ReloadTitlesIntoGrids(session_.state.titles, session_.Environment().programDir,
                                   session_.state.catalogue, &session_.list);
}

void CatalogueController::OpenOptions() {
  log_.LogDebug("Opening options");
  if (!host_.MayStart(shell::Action::kOptions)) return;
  Options()->show();
  optionsDialog_->raise();
  optionsDialog_->activateWindow();
}

// The dialog is hidden before the signal goes out; ending the program is left to whoever receives
// QuitRequested.
void CatalogueController::ClearRegistryAndQuit() {
  session_.ClearRegistryData();
  platform::RemoveListFileAssociation(platform::UserDataHome());
  if (optionsDialog_ != nullptr) optionsDialog_->hide();
  emit QuitRequested();
}

void CatalogueController::SortByHeading(int gridColumn) {
  // No heading sort while catalogue rows are being dropped on the list, nor of a catalogue a
  // scan is still filling.
  if (gridColumn < 0 || list_->DroppingRows() || pageScan_ || session_.state.flags.scanInProgress) {
    return;
  }
  auto& state = session_.state;
  // The new state has to be stored first, because the sort below takes its direction from it.
  state.sortState =
      catalogue::HeadingClicked(state.sortState, static_cast<std::size_t>(gridColumn));
  state.catalogue.SortCatalogue(static_cast<std::size_t>(gridColumn), state.sortState.descending,
                                state.columnOrder, &log_);
  RestartIdleWork();
}

void CatalogueController::MoveCatalogueColumn(int from, int to) {
  auto& state = session_.state;
  state.columnOrder = catalogue::MoveColumn(state.columnOrder, static_cast<std::size_t>(from),
                                            static_cast<std::size_t>(to));
  // The sort state refers to a grid position, so it is carried through the same move as the order;
  // otherwise it would point at whichever column now stands there.
  state.sortState = catalogue::SortStateAfterColumnMove(
      state.sortState, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  // Both grids show the order the move left; each scrolls back to its left edge.
  grid_->ApplyColumnOrder(state.columnOrder);
  ListGrid()->ApplyColumnOrder(state.columnOrder);
  grid_->horizontalScrollBar()->setValue(0);
  ListGrid()->horizontalScrollBar()->setValue(0);
}

// Hidden means width 0: the column keeps its place in the order, and ShowAllColumns later finds it
// by that width.
void CatalogueController::HideColumn(int gridColumn) {
  if (gridColumn < 0) return;
  grid_->SetColumnWidth(static_cast<std::size_t>(gridColumn), 0);
  ListGrid()->SetColumnWidth(static_cast<std::size_t>(gridColumn), 0);
}

void CatalogueController::ShowAllColumns(const ColumnGrid* menuGrid) {
  // A copy taken before the loop. With widths 80, 0, 120 and so on, only the second column is
  // reset, in both grids, and the others keep what the user gave them.
  const std::array<int, 9> widths = menuGrid->ColumnWidths();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    if (widths[g] != 0) continue;
    const int w = catalogue::DefaultColumnWidth(g, session_.state.columnOrder, grid_->width());
    grid_->SetColumnWidth(g, w);
    ListGrid()->SetColumnWidth(g, w);
  }
}

void CatalogueController::ShowAllCatalogueColumns() { ShowAllColumns(grid_); }

void CatalogueController::ShowAllListColumns() { ShowAllColumns(ListGrid()); }

void CatalogueController::RestoreDefaultWidths() {
  for (std::size_t g = 0; g < catalogue::kColumnCount; ++g) {
    // Both grids take the default computed from the catalogue grid's width, since separate
    // defaults would let their columns drift apart. Columns that are already visible are
    // overwritten too.
    const int w = catalogue::DefaultColumnWidth(g, session_.state.columnOrder, grid_->width());
    grid_->SetColumnWidth(g, w);
    ListGrid()->SetColumnWidth(g, w);
  }
}

void CatalogueController::AutoFitColumn(int gridColumn) {
  if (gridColumn < 0) return;
  const auto g = static_cast<std::size_t>(gridColumn);
  // The widest text of the column in either grid.
  const int w = std::max(grid_->FittedWidth(g), ListGrid()->FittedWidth(g));
  grid_->SetColumnWidth(g, w);
  ListGrid()->SetColumnWidth(g, w);
}

void CatalogueController::ListWidthsFollowCatalogue() {
  ListGrid()->SetColumnWidths(grid_->ColumnWidths());
}

void CatalogueController::CatalogueWidthsFollowList() {
  grid_->SetColumnWidths(ListGrid()->ColumnWidths());
}

void CatalogueController::ApplyGridScrollBars() {
  const bool bars = session_.settings.record.horzBars;
  grid_->ApplyScrollBars(bars);
  ListGrid()->ApplyScrollBars(bars);
  sram_->Page()->Grid()->setHorizontalScrollBarPolicy(bars ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
}

// A scroll area paints its contents on the viewport, so that is the widget to update. The update
// is queued, not drawn at once.
void CatalogueController::RepaintCatalogue() { grid_->viewport()->update(); }

// Does one step of stripping and answers whether the timer should go on. The conditions are
// gathered anew each time, so a scan that starts or a setting that changes counts from the next
// step.
bool CatalogueController::IdleStep() {
  rom::StripConditions conditions;
  conditions.loadComplete = session_.state.flags.loadComplete;
  conditions.scanInProgress = session_.state.flags.scanInProgress;
  conditions.autostrip = session_.settings.record.autostrip;
  // Nothing may escape from here: the caller is a timer slot, and Qt does not support exceptions
  // passing through its event loop.
  try {
    return session_.state.stripper.Step(session_.state.catalogue, conditions);
  } catch (...) {
    // One unreadable file does not end the stripping of the others.
    if (errors_ != nullptr) errors_->ReportRuntimeError(std::current_exception());
    // True keeps the timer running. This relies on Step having moved past the failing file before
    // it threw, or the same error would come back on the next tick.
    return true;
  }
}

// Without the stop, a timer of interval 0 would keep the processor busy with nothing to do. Once
// stopped, it needs SetIdleWork, RestartIdleWork or HoldIdleWork to start it again.
void CatalogueController::IdleTick() {
  if (!IdleStep()) idleTimer_.stop();
}

void CatalogueController::SetIdleWork(bool enabled) {
  idleEnabled_ = enabled;
  if (enabled) {
    idleTimer_.start();
  } else {
    idleTimer_.stop();
  }
}

// The reset happens even while idle work is switched off, so that switching it on later begins a
// fresh pass.
void CatalogueController::RestartIdleWork() {
  session_.state.stripper.Reset();
  if (idleEnabled_) idleTimer_.start();
}

// A pause that leaves idleEnabled_ alone: work that was switched off stays off after the release.
// Holds are not counted, so one release ends any number of them.
void CatalogueController::HoldIdleWork(bool held) {
  if (held) {
    idleTimer_.stop();
  } else if (idleEnabled_) {
    idleTimer_.start();
  }
}

void CatalogueController::Stop() {
  deferredLoadTimer_.stop();
  idleTimer_.stop();
  if (optionsDialog_ != nullptr) optionsDialog_->hide();
}

// Each call needs one HideProgressWindow after it, which gives back the action, the cursor and the
// control lock taken here.
void CatalogueController::ShowProgressWindow() {
  host_.BeginAction();
  session_.state.flags.progressWindowShown = true;
  // The files the scan goes through, counted on the wall clock.
  scanRate_ = std::make_unique<RateStatus>(wallClock_, 0, "file", progressWindow_->RateLabel(),
                                           progressWindow_);
  session_.hooks.progress = scanRate_.get();
  ++progressShows_;
  const QWidget* window = host_.DialogParent();
  const QRect g = window->geometry();
  // Centres the window over the main one: with a left edge at 100 and widths of 800 and 300, x
  // becomes 100 + 400 - 150 = 350.
  progressWindow_->move(g.left() + g.width() / 2 - progressWindow_->width() / 2,
                        g.top() + g.height() / 2 - progressWindow_->height() / 2);
  progressWindow_->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  host_.LockMainControls();
}

void CatalogueController::HideProgressWindow() {
  session_.state.flags.progressWindowShown = false;
  if (scanRate_) {
    scanRate_->Finish(log_);
    // The hook is pointed back at the window before the counter is destroyed, so the session never
    // holds a pointer to a deleted object.
    session_.hooks.progress = progressWindow_;
    scanRate_.reset();
  }
  progressWindow_->hide();
  // Qt keeps override cursors on a stack, and this takes off one level, matching the one set when
  // the window was shown.
  if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  host_.UnlockMainControls();
  host_.EndAction();
}

}  // namespace veltor::app
