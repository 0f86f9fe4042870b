#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "multirom/builder.h"
#include "multirom/capacity.h"
#include "shell/busy_rules.h"

class QLabel;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}
namespace veltor::base {
class RuntimeErrorReport;
}
namespace veltor::multirom {
class ListPatchHost;
}
namespace veltor::patches {
class PatchPanel;
}
namespace veltor::emulator {
class ProgramLauncher;
}
namespace veltor::sram {
class SramManager;
struct SramBackup;
}  // namespace veltor::sram
namespace veltor::dumper {
class RomDumper;
}
namespace veltor::coled {
class ColourEditor;
}

namespace veltor::app {

class CartPanel;
class CatalogueGrid;
class CatalogueModel;
class ColumnGrid;
class CompactBar;
class FlashSupport;
class MultiRomGrid;
class MultiRomModel;
class MultiRomPage;
class PatchPage;
class PreviewWindow;
class ShareWarning;
class RateStatus;
class SramPage;
class BackupsDialog;
class DumperWindow;
class ColourEditorWindow;
struct ListDropPoint;
class FoldersPage;
class LogPage;
class OptionsDialog;
class ProgressWindow;

// Form1: the upper tab set (catalogue, SRAM, log, search folders), the splitter, the compact
// MultiROM bar and the lower tab set (MultiROM list, patches) on the left; the cartridge panel,
// the tool bar and the logo on the right. It shows the session's state and passes each user
// action to the core call that decides it; Timer1 polls the linker, Timer2 runs the deferred
// load once, the idle work strips the catalogue's files.
class MainWindow final : public QMainWindow {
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

  // The single-instance message: come forward (restored when minimised), and load a list file
  // passed along, as the list button's load does.
  void BringForward();
  void OpenListFile(const QString& path);

  // SpeedButton1Click, SpeedButton2Click, SpeedButton3Click.
  void RescanSearchFolders();
  void ReloadTitleDatabase();
  void OpenOptions();
  // The catalogue's heading click, column move and width commands.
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

  // The MultiROM list: adds, drops, moves, removal, Share, the capacity display.
  void AddCatalogueRow(int row, bool strip);
  void CatalogueRowDoubleClicked(int row, int logicalColumn, bool plain);
  void DropCatalogueRows(const std::vector<int>& rows, ListDropPoint at);
  void DropFilesOnList(const std::vector<std::filesystem::path>& files);
  void MoveListEntry(int from, int to);
  void ListEntryDoubleClicked(int entry, int logicalColumn);
  void SelectListEntry(int entry);
  void RemoveListEntry();
  void ClearMultiRomList();
  void RefreshCapacity();
  const multirom::Capacity& LastCapacity() const { return capacity_; }
  // List files (OpenDialog2, SaveDialog2), the image to disk (SaveDialog4), flashing.
  void LoadListWithDialog();
  void SaveListWithDialog();
  void SaveMultiRomImage();
  void FlashMultiRom();
  void FlashFile(const std::filesystem::path& image);
  // The catalogue's menu: an IPS file onto its ROM file (OpenDialog3), the emulator.
  void ApplyIpsToCatalogueRow();
  void RunCatalogueRowInEmulator();
  void SetProgramLauncher(emulator::ProgramLauncher* launcher) { launcher_ = launcher; }
  // The menu as the flashed cartridge will show it, running.
  void ShowPreview();

  // The SRAM page: the analysis, the transfers of grid row `row` (from 1), the backups.
  void AnalyseSram();
  void SaveSram(int row);
  void LoadSram(int row);
  void ShowBackups();
  bool RestoreBackup(const sram::SramBackup& backup);
  // Before a flash or a save file goes over the cartridge's saves: the whole SRAM kept (when
  // SramBackup is on); false, after an error box saying so, when it could not be.
  bool BackUpSramBeforeWrite();
  // The ROM dumper (SpeedButton19, a double-click on a cartridge picture).
  void ShowDumper();
  // The colour editor for the catalogue's current row (the catalogue item "編集").
  void OpenColourEditor();

  void ShowProgressWindow();
  void HideProgressWindow();
  // Counted: the controls come back when the last lock (a scan, a cartridge operation, an open
  // dialog) is gone.
  void LockMainControls();
  void UnlockMainControls();
  // The one busy rule for a user's action (a refusal goes to the debug file).
  bool MayStart(shell::Action action);

  QTabWidget* PageControl1() const { return pageControl1_; }
  QTabWidget* PageControl2() const { return pageControl2_; }
  CatalogueGrid* SortGrid1() const { return sortGrid1_; }
  MultiRomPage* MultiRom() const { return multiRomPage_; }
  MultiRomGrid* StringGrid1() const;
  CompactBar* DropTarget1() const { return compactBar_; }
  PatchPage* Patches() const { return patchPage_; }
  ShareWarning* Form2() const { return form2_; }
  PreviewWindow* Preview() const { return preview_; }
  SramPage* Sram() const { return sramPage_; }
  BackupsDialog* Backups() const { return backups_; }
  DumperWindow* Form5() const { return form5_; }
  ColourEditorWindow* Form6() const { return form6_; }
  sram::SramManager* SramManagerOrNull() const { return sramManager_.get(); }
  LogPage* Memo3() const { return memo3_; }
  FoldersPage* Folders() const { return folders_; }
  CartPanel* GroupBox1() const { return groupBox1_; }
  ProgressWindow* Form3() const { return form3_; }
  OptionsDialog* Form4() const { return form4_; }
  QSplitter* Splitter1() const { return splitter1_; }
  QTimer& Timer1() { return timer1_; }
  QTimer& Timer2() { return timer2_; }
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
  void ApplySettingsToWidgets();
  void FormResize();
  void ApplyDisplayDepth();
  void SetMainControlsEnabled(bool enabled);
  // A cartridge operation claimed or released the linker: the controls locked for its length,
  // and a close asked for meanwhile carried out once nothing runs.
  void BusyStateChanged();
  // An action that may run an operation is on the stack: the window never shuts down under it.
  void BeginAction();
  void EndAction();
  void CloseWhenIdle();
  // closeEvent while something runs: asks, stops what may be stopped; false keeps the window.
  void AskToCloseWhileBusy();
  void ConnectMultiRom();
  void TransferSram(int row, bool saving);
  void MakeSramDumperAndEditor();
  void ColumnsFollow(ColumnGrid* from, ColumnGrid* to);
  void AfterListChange();
  void ShowShareResult(std::string_view share);
  void ShowFlashPanel();
  // What a build reads: the list, its patches, the titles, the menu settings, the SRAM banks of
  // the capacity display's last refresh.
  multirom::BuildSources Sources() const;
  friend class FlashSupport;
  QString PickIpsFile();

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker* linker_;
  base::RuntimeErrorReport* errors_;
  std::unique_ptr<CatalogueModel> catalogueModel_;
  std::unique_ptr<MultiRomModel> multiRomModel_;
  std::unique_ptr<multirom::ListPatchHost> patchHost_;
  std::unique_ptr<patches::PatchPanel> patchPanel_;
  std::unique_ptr<FlashSupport> flash_;
  emulator::ProgramLauncher* launcher_ = nullptr;
  multirom::Capacity capacity_;
  MultiRomPage* multiRomPage_ = nullptr;
  CompactBar* compactBar_ = nullptr;
  PatchPage* patchPage_ = nullptr;
  ShareWarning* form2_ = nullptr;
  std::unique_ptr<sram::SramManager> sramManager_;
  std::unique_ptr<dumper::RomDumper> romDumper_;
  std::unique_ptr<coled::ColourEditor> colourEditor_;
  SramPage* sramPage_ = nullptr;
  BackupsDialog* backups_ = nullptr;
  DumperWindow* form5_ = nullptr;
  ColourEditorWindow* form6_ = nullptr;
  bool sramBusy_ = false;  // a transfer or a restore is running
  PreviewWindow* preview_ = nullptr;
  bool droppingRows_ = false;
  base::SystemClock wallClock_;           // what a scan's speed is measured on
  std::unique_ptr<RateStatus> scanRate_;  // the running scan's speed line  // no heading sort while
                                          // catalogue rows are being dropped
  QSplitter* splitter1_ = nullptr;
  QTabWidget* pageControl1_ = nullptr;
  QTabWidget* pageControl2_ = nullptr;
  QWidget* lowerPane_ = nullptr;
  CatalogueGrid* sortGrid1_ = nullptr;
  LogPage* memo3_ = nullptr;
  FoldersPage* folders_ = nullptr;
  CartPanel* groupBox1_ = nullptr;
  QLabel* image1_ = nullptr;
  ProgressWindow* form3_ = nullptr;
  OptionsDialog* form4_ = nullptr;
  QTimer timer1_;
  QTimer timer2_;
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
  int upperHeight_ = 0;  // PageControl1's height as the splitter or the resize rule left it
  int progressShows_ = 0;
  std::uint32_t highlight_ = 0xBFFFBF;
  std::uint32_t highlightSelected_ = 0x008000;
};

}  // namespace veltor::app
