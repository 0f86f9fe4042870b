#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

#include "base/activity_log.h"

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

namespace veltor::app {

class CartPanel;
class CatalogueGrid;
class CatalogueModel;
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

  void ShowProgressWindow();
  void HideProgressWindow();
  void LockMainControls();
  void UnlockMainControls();

  QTabWidget* PageControl1() const { return pageControl1_; }
  QTabWidget* PageControl2() const { return pageControl2_; }
  CatalogueGrid* SortGrid1() const { return sortGrid1_; }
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
  QToolButton* ToolButton(const char* name, int icon, const QString& hint);
  void ApplySettingsToWidgets();
  void FormResize();
  void ApplyDisplayDepth();
  void SetMainControlsEnabled(bool enabled);

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker* linker_;
  base::RuntimeErrorReport* errors_;
  std::unique_ptr<CatalogueModel> catalogueModel_;
  QSplitter* splitter1_ = nullptr;
  QTabWidget* pageControl1_ = nullptr;
  QTabWidget* pageControl2_ = nullptr;
  QWidget* lowerPane_ = nullptr;
  QWidget* dropTarget1_ = nullptr;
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
  int refCatalogueWidth_ = 0;
  int refWindowHeight_ = 0;
  int upperHeight_ = 0;  // PageControl1's height as the splitter or the resize rule left it
  int progressShows_ = 0;
  std::uint32_t highlight_ = 0xBFFFBF;
  std::uint32_t highlightSelected_ = 0x008000;
};

}  // namespace veltor::app
