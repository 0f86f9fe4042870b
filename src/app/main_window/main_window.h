#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/common/action_host.h"
#include "base/activity_log.h"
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
class CartController;
class CartPanel;
class CatalogueController;
class CatalogueGrid;
class ColourEditorController;
class ColourEditorWindow;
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
class ShareWarning;
class SramController;
class SramPage;

// Form1, the wiring: the upper tab set (catalogue, SRAM, log, search folders), the splitter, the
// compact MultiROM bar and the lower tab set (MultiROM list, patches) on the left; the cartridge
// panel, the tool bar and the logo on the right. Each feature's actions are its controller's
// (CatalogueController, CartController, MultiRomController, SramController, DumperController,
// ColourEditorController); the window
// creates them, places their views, connects the signals, and keeps what is the whole window's:
// the splitter and the resize rule, the control lock, the one busy state the controllers ask, and
// the close.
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
  // The features' entry points the tests and the keys use, each its controller's.
  void RunDeferredLoad();
  void PollLinker();
  bool IdleWorkRunning() const;
  void RescanSearchFolders();
  void ReloadTitleDatabase();
  void OpenOptions();
  void SortByHeading(int gridColumn);
  void ApplyGridScrollBars();

  // The single-instance message: come forward (restored when minimised).
  void BringForward();

  // The splitter rule: the lower tab set, or the compact MultiROM bar in its place.
  void ApplySplitterRule();
  // Where the splitter stands: the height of the upper tab set.
  void SetUpperTabsHeight(int height);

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
  CatalogueController& Catalogue() { return *catalogue_; }
  CartController& Cartridge() { return *cart_; }

  // The views, by what they are (their object names are the system's control names).
  QTabWidget* UpperTabs() const { return upperTabs_; }
  QTabWidget* LowerTabs() const { return lowerTabs_; }
  CatalogueGrid* CatalogueView() const;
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
  CartPanel* CartridgePanel() const;
  ProgressWindow* ProgressBox() const;
  OptionsDialog* Options() const;
  QSplitter* Splitter() const { return splitter_; }
  QTimer& PollTimer();
  QTimer& DeferredLoadTimer();
  shell::AppSession& Session() { return session_; }
  // The widths of the catalogue grid as they stand (0: hidden).
  std::array<int, 9> CatalogueWidths() const;
  // The settings as the widgets hold them, read back before they are written at exit.
  void ReadBackSettings();
  // A progress window was shown and hidden around the last deferred load or rescan.
  int ProgressWindowShows() const;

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
  void ConnectFeatures();
  void InstallSessionHooks();
  void ApplySettingsToWidgets();
  void FormResize();
  // The SRAM page shown again: its grid's columns follow what the window's size did meanwhile.
  void FitSramColumnsOnShow();
  // The catalogue shown again: the same for its grid (and the list's, which shares its widths).
  void FitCatalogueColumnsOnShow();
  void ApplyDisplayDepth();
  void SetMainControlsEnabled(bool enabled);
  // PageControl1 and PageControl2 changed page.
  void UpperPageChanged(int page);
  void LowerPageChanged(int page);
  void SplitterMoved();
  // The colour editor for the catalogue's current row; its INI written, the titles read again.
  void EditCatalogueRow();
  void UserIniWritten();
  void ShowDumper();
  void KeepLogFolder(const QString& folder);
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
  std::unique_ptr<CatalogueController> catalogue_;
  std::unique_ptr<CartController> cart_;
  std::unique_ptr<MultiRomController> multiRom_;
  std::unique_ptr<SramController> sram_;
  std::unique_ptr<DumperController> dumper_;
  std::unique_ptr<ColourEditorController> colourEditor_;
  QSplitter* splitter_ = nullptr;
  QTabWidget* upperTabs_ = nullptr;
  QTabWidget* lowerTabs_ = nullptr;
  QWidget* lowerPane_ = nullptr;
  LogPage* logPage_ = nullptr;
  FoldersPage* folders_ = nullptr;
  QLabel* logo_ = nullptr;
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
};

}  // namespace veltor::app
