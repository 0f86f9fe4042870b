#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/common/action_host.h"
#include "base/activity_log.h"
#include "base/clock.h"
#include "shell/busy_rules.h"

class QLabel;
class QSplitter;
class QTabWidget;

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}
namespace veltor::base {
class RuntimeErrorReport;
}
namespace veltor::sram {
class SramManager;
}

namespace veltor::app {

class BackupsDialog;
class CartPanel;
class CatalogueGrid;
class CatalogueModel;
class ColourEditorController;
class ColourEditorWindow;
class ColumnGrid;
class CompactBar;
class DumperController;
class DumperWindow;
class FoldersPage;
class LogPage;
class MultiRomController;
class MultiRomGrid;
class MultiRomPage;
class OptionsDialog;
class PatchPage;
class PreviewWindow;
class ProgressWindow;
class RateStatus;
class ShareWarning;
class SramController;
class SramPage;

// Form1, the wiring: the upper tab set (catalogue, SRAM, log, search folders), the splitter, the
// compact MultiROM bar and the lower tab set (MultiROM list, patches) on the left; the cartridge
// panel, the tool bar and the logo on the right. Each feature's actions are its controller's
// (MultiRomController, SramController, DumperController, ColourEditorController); the window
// creates them, places their views, connects the signals, and keeps what is the whole window's:
// the poll (Timer1), the deferred load (Timer2), the idle stripping, the columns both grids share,
// the splitter, the control lock and the one busy state the controllers ask.
class MainWindow final : public QMainWindow, public ActionHost {
  Q_OBJECT

 public:
  MainWindow(shell::AppSession& session, base::ActivityLog& log, linker::Linker* linker = nullptr,
             base::RuntimeErrorReport* errors = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // FormCreate: the session's start-up and the settings applied to the widgets. Answers false
  // for a second instance (nothing else was set up).
  bool FormCreate(bool anotherInstanceRunning);
  // Timer2Timer: the deferred load (normally 100 ms after the window first appeared).
  void RunDeferredLoad();
  // Timer1Timer: one poll of the linker, the cartridge panel drawn from it.
  void PollLinker();
  // One idle step of the background stripping; answers whether it wants another.
  bool IdleStep();
  // The idle work on or off; restarted from the top after a scan or a sort.
  void SetIdleWork(bool enabled);
  void RestartIdleWork();
  bool IdleWorkRunning() const { return idleTimer_.isActive(); }

  // The single-instance message: come forward (restored when minimised).
  void BringForward();

  // SpeedButton1Click, SpeedButton2Click, SpeedButton3Click.
  void RescanSearchFolders();
  void ReloadTitleDatabase();
  void OpenOptions();
  // The catalogue's heading click, column move and width commands (both grids).
  void SortByHeading(int gridColumn);
  void MoveCatalogueColumn(int from, int to);
  void HideColumn(int gridColumn);
  void ShowAllColumns();
  void RestoreDefaultWidths();
  void AutoFitColumn(int gridColumn);
  void ApplyGridScrollBars();
  // The splitter rule: the lower tab set, or the compact MultiROM bar in its place.
  void ApplySplitterRule();
  // Where the splitter stands: the height of the upper tab set.
  void SetUpperTabsHeight(int height);

  void ShowProgressWindow();
  void HideProgressWindow();

  // ActionHost. The lock is counted: the controls come back when the last lock (a scan, a
  // cartridge operation, an open dialog) is gone.
  bool MayStart(shell::Action action) override;
  void BeginAction() override;
  void EndAction() override;
  void LockMainControls() override;
  void UnlockMainControls() override;
  void HoldTimers(bool held) override;
  void ShowTitle(const QString& title) override;
  QWidget* DialogParent() override { return this; }

  // The features.
  MultiRomController& MultiRom() { return *multiRom_; }
  SramController& Sram() { return *sram_; }
  // Null without a linker.
  DumperController* Dumper() { return dumper_.get(); }
  ColourEditorController& ColourEditor() { return *colourEditor_; }

  // The views, by what they are (their object names are the system's control names). The
  // secondary windows (share warning, options, dumper, colour editor, backups) are built the
  // first time they are asked for: the window starts without them.
  QTabWidget* UpperTabs() const { return upperTabs_; }
  QTabWidget* LowerTabs() const { return lowerTabs_; }
  CatalogueGrid* CatalogueView() const { return catalogueGrid_; }
  MultiRomPage* ListPage() const;
  MultiRomGrid* ListGrid() const;
  CompactBar* CompactListBar() const;
  PatchPage* Patches() const;
  ShareWarning* ShareWarningBox() const;
  PreviewWindow* Preview() const;
  SramPage* SramTab() const;
  BackupsDialog* Backups() const;
  DumperWindow* DumperBox() const;
  ColourEditorWindow* ColourEditorBox() const;
  sram::SramManager* SramManagerOrNull() const;
  LogPage* LogView() const { return logPage_; }
  FoldersPage* Folders() const { return folders_; }
  CartPanel* CartridgePanel() const { return cartPanel_; }
  ProgressWindow* ProgressBox() const { return progressWindow_; }
  // Form4, built the first time it is asked for (the window starts without it).
  OptionsDialog* Options();
  QSplitter* Splitter() const { return splitter_; }
  QTimer& PollTimer() { return pollTimer_; }
  QTimer& DeferredLoadTimer() { return deferredLoadTimer_; }
  shell::AppSession& Session() { return session_; }
  // The widths of the catalogue grid as they stand (0: hidden).
  std::array<int, 9> CatalogueWidths() const;
  // The settings as the widgets hold them, read back before they are written at exit.
  void ReadBackSettings();
  // A progress window was shown and hidden around the last deferred load or rescan.
  int ProgressWindowShows() const { return progressShows_; }

 signals:
  // SpeedButton19, or a double-click on a cartridge picture.
  void RomDumperRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeRightColumn();
  void MakeFeatures();
  void ConnectColumns();
  void ApplySettingsToWidgets();
  void FormResize();
  // The SRAM page shown again: its grid's columns follow what the window's size did meanwhile.
  void FitSramColumnsOnShow();
  void ApplyDisplayDepth();
  void SetMainControlsEnabled(bool enabled);
  void ColumnsFollow(ColumnGrid* from, ColumnGrid* to);
  int CatalogueCurrentRow() const;
  // A cartridge operation claimed or released the linker: the controls locked for its length,
  // and a close asked for meanwhile carried out once nothing runs.
  void BusyStateChanged();
  void CloseWhenIdle();
  // closeEvent while something runs: asks, stops what may be stopped, or waits for it.
  void AskToCloseWhileBusy();

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker* linker_;
  base::RuntimeErrorReport* errors_;
  std::unique_ptr<CatalogueModel> catalogueModel_;
  std::unique_ptr<MultiRomController> multiRom_;
  std::unique_ptr<SramController> sram_;
  std::unique_ptr<DumperController> dumper_;
  std::unique_ptr<ColourEditorController> colourEditor_;
  base::SystemClock wallClock_;           // what a scan's speed is measured on
  std::unique_ptr<RateStatus> scanRate_;  // the running scan's speed line
  QSplitter* splitter_ = nullptr;
  QTabWidget* upperTabs_ = nullptr;
  QTabWidget* lowerTabs_ = nullptr;
  bool pageScan_ = false;  // the catalogue page's own scan (and cache merge) is running
  QWidget* lowerPane_ = nullptr;
  CatalogueGrid* catalogueGrid_ = nullptr;
  LogPage* logPage_ = nullptr;
  FoldersPage* folders_ = nullptr;
  CartPanel* cartPanel_ = nullptr;
  QLabel* logo_ = nullptr;
  ProgressWindow* progressWindow_ = nullptr;
  OptionsDialog* optionsDialog_ = nullptr;
  QTimer pollTimer_;
  QTimer deferredLoadTimer_;
  QTimer idleTimer_;
  bool idleEnabled_ = false;
  bool created_ = false;
  bool shown_ = false;
  bool closing_ = false;
  int lockDepth_ = 0;
  bool operationLocked_ = false;
  int actionDepth_ = 0;
  bool closeWhenIdle_ = false;
  int refCatalogueWidth_ = 0;
  int refWindowHeight_ = 0;
  int refSramGridWidth_ = 0;  // StringGrid2's width at the last resize
  int upperHeight_ = 0;       // PageControl1's height as the splitter or the resize rule left it
  int progressShows_ = 0;
};

}  // namespace veltor::app
