#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "app/common/coarse_clock.h"
#include "base/activity_log.h"

class QWidget;

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}
namespace veltor::base {
class RuntimeErrorReport;
}

namespace veltor::app {

class ActionHost;
class CatalogueGrid;
class CatalogueModel;
class ColumnGrid;
class MultiRomController;
class OptionsDialog;
class ProgressWindow;
class RateStatus;
class SramController;

// The catalogue: its grid over the core's rows, the scans (the deferred load, a page change, a
// rescan) with the progress window and its rate line, the title database's reload, the heading
// sort, the column commands both grids share, the idle stripping, and the options dialog that
// switches them. It owns the catalogue's model, the deferred load's timer (Timer2) and the idle
// work's (IdleControl1).
class CatalogueController final : public QObject {
  Q_OBJECT

 public:
  CatalogueController(shell::AppSession& session, base::ActivityLog& log, linker::Linker* linker,
                      base::RuntimeErrorReport* errors, ActionHost& host,
                      QObject* parent = nullptr);
  ~CatalogueController() override;
  CatalogueController(const CatalogueController&) = delete;
  CatalogueController& operator=(const CatalogueController&) = delete;

  // The MultiROM list shares the columns; the SRAM grid shares the scroll bar switch.
  void Attach(MultiRomController& list, SramController& sram);
  // The progress window, and later the options dialog, children of `parent` (the main window,
  // after its own controls).
  void MakeDialogs(QWidget* parent);
  // The session's hooks for the scans' progress and the idle switch.
  void InstallSessionHooks();

  CatalogueGrid* Grid() const { return grid_; }
  ProgressWindow* Progress() const { return progressWindow_; }
  // Form4, built the first time it is asked for (the window starts without it).
  OptionsDialog* Options();
  QTimer& DeferredLoadTimer() { return deferredLoadTimer_; }
  // The row the catalogue's commands act on: the current one, else the top selected one.
  int CurrentRow() const;
  // A progress window was shown and hidden around the last deferred load or rescan.
  int ProgressWindowShows() const { return progressShows_; }

  // Timer2Timer: the deferred load (on the event loop's next turn after the window appeared).
  void StartDeferredLoad();
  void RunDeferredLoad();
  // PageControl1 changed to `page` once the window was created (a scan may follow).
  void PageChanged(int page);
  // SpeedButton1Click, SpeedButton2Click, SpeedButton3Click.
  void RescanSearchFolders();
  void ReloadTitleDatabase();
  void OpenOptions();
  // The catalogue's heading click, column move and width commands (both grids).
  void SortByHeading(int gridColumn);
  void MoveCatalogueColumn(int from, int to);
  void HideColumn(int gridColumn);
  // The hidden columns of `menuGrid` (the grid whose menu was used) come back in both grids.
  void ShowAllColumns(const ColumnGrid* menuGrid);
  void ShowAllCatalogueColumns();
  void ShowAllListColumns();
  void RestoreDefaultWidths();
  void AutoFitColumn(int gridColumn);
  // One grid's widths released after a drag: the other takes them.
  void ListWidthsFollowCatalogue();
  void CatalogueWidthsFollowList();
  void ApplyGridScrollBars();
  void RepaintCatalogue();
  // The games in the MultiROM list are highlighted once the load is done, while HighLight is on.
  bool HighlightShown() const;

  // One idle step of the background stripping; answers whether it wants another.
  bool IdleStep();
  // The idle work on or off; restarted from the top after a scan or a sort.
  void SetIdleWork(bool enabled);
  void RestartIdleWork();
  bool IdleWorkRunning() const { return idleTimer_.isActive(); }
  // Held off during a cartridge operation, resumed after it.
  void HoldIdleWork(bool held);
  // The window is closing: nothing more is started.
  void Stop();

  void ShowProgressWindow();
  void HideProgressWindow();

 signals:
  // The options dialog set a new poll interval (Timer1).
  void PollIntervalChanged(int ms);
  // The options dialog cleared the program's stored data: the program ends.
  void QuitRequested();

 private:
  void ClearRegistryAndQuit();
  void IdleTick();
  ColumnGrid* ListGrid() const;

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker* linker_;
  base::RuntimeErrorReport* errors_;
  ActionHost& host_;
  std::unique_ptr<CatalogueModel> model_;
  CatalogueGrid* grid_ = nullptr;
  MultiRomController* list_ = nullptr;
  SramController* sram_ = nullptr;
  ProgressWindow* progressWindow_ = nullptr;
  OptionsDialog* optionsDialog_ = nullptr;
  QWidget* dialogParent_ = nullptr;       // the options dialog's, once it is built
  CoarseClock wallClock_;                 // what a scan's speed is measured on
  std::unique_ptr<RateStatus> scanRate_;  // the running scan's speed line
  QTimer deferredLoadTimer_;
  QTimer idleTimer_;
  bool idleEnabled_ = false;
  bool pageScan_ = false;  // the catalogue page's own scan (and cache merge) is running
  int progressShows_ = 0;
};

}  // namespace veltor::app
