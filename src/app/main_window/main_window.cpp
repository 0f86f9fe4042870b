#include "app/main_window/main_window.h"
#include "app/common/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/catalogue/catalogue_search.h"
#include "app/catalogue/folders_page.h"
#include "app/coled/colour_editor_controller.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/artwork.h"
#include "app/common/dialogs.h"
#include "app/common/drag_data.h"
#include "app/common/led_label.h"
#include "app/common/on_screen.h"
#include "app/common/rate_status.h"
#include "app/dumper/dumper_controller.h"
#include "app/dumper/dumper_window.h"
#include "app/main_window/cart_panel.h"
#include "app/main_window/keyboard.h"
#include "app/main_window/list_file_drops.h"
#include "app/main_window/log_page.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_controller.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_page.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/options/options_dialog.h"
#include "app/patches/patch_page.h"
#include "app/progress/progress_window.h"
#include "app/sram/backups_dialog.h"
#include "app/sram/sram_controller.h"
#include "app/sram/sram_page.h"
#include "base/display_text.h"
#include "base/runtime_error_report.h"
#include "catalogue/title_database.h"
#include "linker/linker.h"
#include "platform/list_file_association.h"
#include "shell/app_session.h"
#include "shell/options_rules.h"
#include "shell/window_rules.h"
#include "sram/sram_manager.h"

namespace veltor::app {

namespace {

QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

constexpr int kRightColumnWidth = 168;

}  // namespace

MainWindow::MainWindow(shell::AppSession& session, base::ActivityLog& log, linker::Linker* linker,
                       base::RuntimeErrorReport* errors, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      log_(log),
      linker_(linker),
      errors_(errors),
      catalogueModel_(std::make_unique<CatalogueModel>(session.state.catalogue)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VELTOR"));
  setWindowIcon(art::ProgramIcon());
  setMinimumSize(shell::kMinimumWindowWidth, shell::kMinimumWindowHeight);
  QFont f = font();
  f.setPixelSize(16);
  setFont(f);

  auto* central = new QWidget(this);
  // The features' dialogs come after the central widget among the window's children: a search
  // by object name finds the window's own controls first.
  MakeFeatures();
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);

  auto* work = new QWidget(central);
  auto* column = new QVBoxLayout(work);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  splitter_ = new QSplitter(Qt::Vertical, work);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  splitter_->setChildrenCollapsible(true);
  splitter_->setHandleWidth(5);

  upperTabs_ = new QTabWidget(splitter_);
  upperTabs_->setObjectName(QStringLiteral("PageControl1"));
  upperTabs_->setMinimumHeight(36);
  upperTabs_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 84px; }"));

  auto* tabSheet1 = Page("TabSheet1");
  auto* search = new CatalogueSearch(tabSheet1);
  catalogueGrid_ = new CatalogueGrid(catalogueModel_.get(), tabSheet1);
  search->Attach(catalogueGrid_);
  auto* l1 = new QVBoxLayout(tabSheet1);
  l1->setContentsMargins(0, 0, 0, 0);
  l1->setSpacing(0);
  l1->addWidget(search);
  l1->addWidget(catalogueGrid_);
  upperTabs_->addTab(tabSheet1, QStringLiteral("ROM"));
  upperTabs_->addTab(sram_->Page(), QStringLiteral("SRAM"));
  auto* tabSheet3 = Page("TabSheet3");
  logPage_ = new LogPage(tabSheet3);
  auto* l3 = new QVBoxLayout(tabSheet3);
  l3->setContentsMargins(0, 0, 0, 0);
  l3->addWidget(logPage_);
  upperTabs_->addTab(tabSheet3, T("履歴"));
  folders_ = new FoldersPage(session_, log_);
  upperTabs_->addTab(folders_, T("ロムフォルダ"));

  // Below the splitter: the lower tab set, or the compact MultiROM bar in its place when too
  // little room is left for it.
  lowerPane_ = new QWidget(splitter_);
  lowerPane_->setMinimumHeight(0);
  auto* lower = new QVBoxLayout(lowerPane_);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->setSpacing(0);
  lowerTabs_ = new QTabWidget(lowerPane_);
  lowerTabs_->setObjectName(QStringLiteral("PageControl2"));
  lowerTabs_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 84px; }"));
  // Its pages hold grids and tool bars; the splitter may still squeeze it to nothing.
  lowerTabs_->setMinimumHeight(1);
  lowerTabs_->addTab(multiRom_->Page(), T("マルチロム"));
  lowerTabs_->addTab(multiRom_->Patches(), T("パッチファイル"));
  lower->addWidget(lowerTabs_, 1);
  lower->addWidget(multiRom_->Bar(), 1);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);

  column->addWidget(splitter_, 1);
  row->addWidget(work, 1);
  row->addWidget(MakeRightColumn());
  setCentralWidget(central);

  progressWindow_ = new ProgressWindow(this);
  OptionsHooks hooks;
  hooks.lockMainControls = [this] { LockMainControls(); };
  hooks.unlockMainControls = [this] { UnlockMainControls(); };
  hooks.repaintCatalogue = [this] { catalogueGrid_->viewport()->update(); };
  hooks.setIdleWork = [this](bool on) { SetIdleWork(on); };
  hooks.applyGridScrollBars = [this] { ApplyGridScrollBars(); };
  hooks.setPollInterval = [this](int ms) { pollTimer_.setInterval(ms); };
  hooks.clearRegistryAndQuit = [this] {
    session_.ClearRegistryData();
    platform::RemoveListFileAssociation(platform::UserDataHome());
    optionsDialog_->hide();
    close();
  };
  optionsDialog_ = new OptionsDialog(session_, linker_, std::move(hooks), this);

  pollTimer_.setObjectName(QStringLiteral("Timer1"));
  pollTimer_.setInterval(1500);
  connect(&pollTimer_, &QTimer::timeout, this, &MainWindow::PollLinker);
  deferredLoadTimer_.setObjectName(QStringLiteral("Timer2"));
  // The load starts on the event loop's next turn after the window is shown: the window's
  // first paint comes first, and the load's own pump keeps it drawn. (A fixed 100 ms wait here
  // only delayed the catalogue by that much.)
  deferredLoadTimer_.setInterval(0);
  deferredLoadTimer_.setSingleShot(true);
  connect(&deferredLoadTimer_, &QTimer::timeout, this, &MainWindow::RunDeferredLoad);
  idleTimer_.setObjectName(QStringLiteral("IdleControl1"));
  idleTimer_.setInterval(0);  // one step whenever the event loop has nothing else to do
  connect(&idleTimer_, &QTimer::timeout, this, [this] {
    if (!IdleStep()) idleTimer_.stop();
  });

  connect(upperTabs_, &QTabWidget::currentChanged, this, [this](int page) {
    if (!created_) return;
    // Back on the catalogue after the folders changed, a scan may run: the shared column order
    // stays put meanwhile, as for the other scans.
    ListGrid()->SetColumnsMovable(false);
    pageScan_ = true;  // from the cache merge before the scan to its end
    session_.PageChanged(page);
    pageScan_ = false;
    ListGrid()->SetColumnsMovable(true);
    if (page == 0) RestartIdleWork();
    // Laid out on the event loop's next turn, the page's grid has its real width then.
    QTimer::singleShot(0, this, &MainWindow::FitSramColumnsOnShow);
  });
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    upperHeight_ = upperTabs_->height();
    ApplySplitterRule();
  });
  connect(catalogueGrid_, &CatalogueGrid::HeadingClicked, this, &MainWindow::SortByHeading);
  connect(catalogueGrid_, &CatalogueGrid::ColumnMoved, this, &MainWindow::MoveCatalogueColumn);
  connect(catalogueGrid_, &CatalogueGrid::HideColumnRequested, this, &MainWindow::HideColumn);
  connect(catalogueGrid_, &CatalogueGrid::ShowAllColumnsRequested, this,
          &MainWindow::ShowAllColumns);
  connect(catalogueGrid_, &CatalogueGrid::RestoreDefaultWidthsRequested, this,
          &MainWindow::RestoreDefaultWidths);
  connect(catalogueGrid_, &CatalogueGrid::AutoFitRequested, this, &MainWindow::AutoFitColumn);
  connect(logPage_, &LogPage::LogSaved, this,
          [this](const QString& folder) { session_.settings.logDir = folder.toStdString(); });
  connect(cartPanel_, &CartPanel::CartPictureDoubleClicked, this, &MainWindow::RomDumperRequested);
  connect(cartPanel_, &CartPanel::StopRequested, this,
          [this] { session_.state.flags.ctrlC.RequestAbort(); });
  multiRom_->Attach(catalogueGrid_, cartPanel_);
  connect(multiRom_.get(), &MultiRomController::TitlesChanged, this,
          &MainWindow::ReloadTitleDatabase);
  connect(lowerTabs_, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1) multiRom_->ShowPatchesForSelectedGame();
  });
  connect(catalogueGrid_, &CatalogueGrid::EditRequested, this,
          [this] { colourEditor_->OpenForCatalogueRow(CatalogueCurrentRow()); });
  colourEditor_->SetHighlight([this] { return catalogueGrid_->Highlight().normal; });
  connect(colourEditor_.get(), &ColourEditorController::UserIniWritten, this, [this] {
    ReloadTitleDatabase();
    catalogueGrid_->viewport()->update();
  });
  ConnectColumns();
  InstallKeyboard(*this);
  catalogueGrid_->Highlight().enabled = [this] {
    return session_.state.flags.loadComplete && session_.settings.record.highLight;
  };

  // The tab bars' own scroll arrows, named for screen readers like every other button.
  for (QTabWidget* tabs : {upperTabs_, lowerTabs_}) {
    const auto arrows = tabs->tabBar()->findChildren<QToolButton*>();
    for (int i = 0; i < arrows.size(); ++i) {
      arrows[i]->setAccessibleName(i == 0 ? QStringLiteral("Scroll tabs left")
                                          : QStringLiteral("Scroll tabs right"));
    }
  }

  if (linker_ != nullptr) linker_->operationChanged = [this] { BusyStateChanged(); };
  log_.SetSink(logPage_);
  // The window sees every key first: Ctrl+C asks the running operation to stop.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  if (linker_ != nullptr) linker_->operationChanged = nullptr;
  log_.SetSink(nullptr);
  // The grid lets go of its model before the model lets go of the core's rows.
  catalogueGrid_->setModel(nullptr);
}

void MainWindow::MakeFeatures() {
  multiRom_ = std::make_unique<MultiRomController>(session_, log_, linker_, *this);
  sram_ = std::make_unique<SramController>(session_, log_, linker_, *this);
  multiRom_->SetBackUpBeforeWrite([this] { return sram_->BackUpSramBeforeWrite(); });
  if (linker_ != nullptr) {
    dumper_ = std::make_unique<DumperController>(session_, log_, *linker_, *this);
    multiRom_->SetForgetDumperTitle([this] { dumper_->ForgetTitle(); });
  }
  colourEditor_ = std::make_unique<ColourEditorController>(session_, *this);
  colourEditor_->SetLog(&log_);
  new ListFileDrops(*this, [this](const QString& list) {
    if (multiRom_ != nullptr) multiRom_->OpenListFile(list);
  });
}

void MainWindow::ConnectColumns() {
  // The column commands of either grid act on both.
  MultiRomGrid* list = ListGrid();
  connect(list, &ColumnGrid::ColumnMoved, this, &MainWindow::MoveCatalogueColumn);
  connect(list, &ColumnGrid::HideColumnRequested, this, &MainWindow::HideColumn);
  connect(list, &ColumnGrid::ShowAllColumnsRequested, this, &MainWindow::ShowAllColumns);
  connect(list, &ColumnGrid::RestoreDefaultWidthsRequested, this,
          &MainWindow::RestoreDefaultWidths);
  connect(list, &ColumnGrid::AutoFitRequested, this, &MainWindow::AutoFitColumn);
  connect(list, &ColumnGrid::WidthsReleased, this,
          [this] { ColumnsFollow(ListGrid(), catalogueGrid_); });
  connect(catalogueGrid_, &ColumnGrid::WidthsReleased, this,
          [this] { ColumnsFollow(catalogueGrid_, ListGrid()); });
}

MultiRomPage* MainWindow::ListPage() const { return multiRom_->Page(); }
MultiRomGrid* MainWindow::ListGrid() const { return multiRom_->Grid(); }
CompactBar* MainWindow::CompactListBar() const { return multiRom_->Bar(); }
PatchPage* MainWindow::Patches() const { return multiRom_->Patches(); }
ShareWarning* MainWindow::ShareWarningBox() const { return multiRom_->Warning(); }
PreviewWindow* MainWindow::Preview() const { return multiRom_->Preview(); }
SramPage* MainWindow::SramTab() const { return sram_->Page(); }
BackupsDialog* MainWindow::Backups() const { return sram_->Backups(); }
DumperWindow* MainWindow::DumperBox() const { return dumper_ ? dumper_->Window() : nullptr; }
ColourEditorWindow* MainWindow::ColourEditorBox() const { return colourEditor_->Window(); }
sram::SramManager* MainWindow::SramManagerOrNull() const { return sram_->Manager(); }

void MainWindow::HoldTimers(bool held) {
  if (held) {
    pollTimer_.stop();
    idleTimer_.stop();
  } else {
    pollTimer_.start();
    if (idleEnabled_) idleTimer_.start();
  }
}

void MainWindow::ShowTitle(const QString& title) { setWindowTitle(title); }

int MainWindow::CatalogueCurrentRow() const {
  const int current = catalogueGrid_->CurrentRow();
  return current >= 0 ? current : catalogueGrid_->TopSelectedRow();
}

QWidget* MainWindow::MakeRightColumn() {
  auto* right = new QWidget;
  right->setFixedWidth(kRightColumnWidth);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  cartPanel_ = new CartPanel(right);
  column->addWidget(cartPanel_);

  auto* panel15 = new QWidget(right);
  panel15->setObjectName(QStringLiteral("Panel15"));
  auto* tools = new QHBoxLayout(panel15);
  tools->setContentsMargins(0, 2, 0, 2);
  tools->setSpacing(4);
  QToolButton* rescan =
      art::MakeToolButton("SpeedButton1", art::Tool::kRescan, T("ロムフォルダを再読込"));
  QToolButton* ini =
      art::MakeToolButton("SpeedButton2", art::Tool::kReadIni, T("INIファイルを再読込"));
  QToolButton* dumper = art::MakeToolButton("SpeedButton19", art::Tool::kDumper, T("ロム吸出し"));
  QToolButton* options = art::MakeToolButton("SpeedButton3", art::Tool::kOptions, T("オプション"));
  for (QToolButton* b : {rescan, ini, dumper, options}) tools->addWidget(b);
  connect(rescan, &QToolButton::clicked, this, &MainWindow::RescanSearchFolders);
  connect(ini, &QToolButton::clicked, this, &MainWindow::ReloadTitleDatabase);
  connect(dumper, &QToolButton::clicked, this, &MainWindow::RomDumperRequested);
  connect(this, &MainWindow::RomDumperRequested, this, [this] {
    if (dumper_ != nullptr) dumper_->ShowDumper();
  });
  connect(options, &QToolButton::clicked, this, &MainWindow::OpenOptions);
  column->addWidget(panel15);
  column->addStretch();

  logo_ = new QLabel(right);
  logo_->setObjectName(QStringLiteral("Image1"));
  logo_->setPixmap(art::Logo());
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setAccessibleName(QStringLiteral("VELTOR"));
  column->addWidget(logo_);
  return right;
}

bool MainWindow::FormCreate(bool anotherInstanceRunning) {
  session_.hooks.showProgress = [this] { ShowProgressWindow(); };
  session_.hooks.hideProgress = [this] { HideProgressWindow(); };
  session_.hooks.setIdleWork = [this](bool on) { SetIdleWork(on); };
  session_.hooks.progress = progressWindow_;
  session_.hooks.registerListFiles = [this] {
    const std::string exe = session_.Environment().executablePath;
    if (exe.empty()) return;
    // The installed package already opens .vxl files: nothing of ours is needed beside it.
    if (platform::InstalledAssociationPresent(platform::SystemDataDirs())) return;
    // The icon file beside the program's data, as the association names one.
    const std::filesystem::path icon = session_.Environment().programDir / "veltor.svg";
    QFile iconFile(QString::fromStdString(icon.string()));
    if (iconFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
      iconFile.write(art::ProgramIconSvg());
    const std::string why =
        platform::RegisterListFileAssociation(platform::UserDataHome(), exe, icon);
    if (!why.empty()) log_.LogDebug(why);
  };
  if (!session_.StartUp(anotherInstanceRunning)) {
    showMinimized();
    return false;
  }
  logPage_->ClearLog();
  upperTabs_->setCurrentIndex(0);
  lowerTabs_->setCurrentIndex(0);
  logo_->setToolTip(QStringLiteral("v1.4"));
  ApplySettingsToWidgets();
  created_ = true;
  pollTimer_.start();
  return true;
}

void MainWindow::ApplySettingsToWidgets() {
  const base::SettingsState& s = session_.settings;
  resize(std::max<int>(s.window.width, shell::kMinimumWindowWidth),
         std::max<int>(s.window.height, shell::kMinimumWindowHeight));
  MoveOnScreen(this, QPoint(s.window.left, s.window.top));
  if (s.window.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  pollTimer_.setInterval(s.record.scanInterval);
  catalogueGrid_->ApplyColumnOrder(session_.state.columnOrder);
  ListGrid()->ApplyColumnOrder(session_.state.columnOrder);
  std::array<int, 9> widths{};
  std::copy(s.sortGridWidths.begin(), s.sortGridWidths.end(), widths.begin());
  catalogueGrid_->SetColumnWidths(widths);
  std::copy(s.stringGrid1Widths.begin(), s.stringGrid1Widths.end(), widths.begin());
  ListGrid()->SetColumnWidths(widths);
  for (int c = 0; c < 2; ++c) {
    const int w = s.stringGrid2Widths[static_cast<std::size_t>(c)];
    if (w > 0) sram_->Page()->Grid()->setColumnWidth(c, w);
  }
  folders_->ShowSearchFolders();
  logPage_->SetFolder(QString::fromStdString(s.logDir));
  ApplyGridScrollBars();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_ || !created_) return;
  shown_ = true;
  // Its frame is known now: the stored place is checked again with it.
  if (!isMaximized()) MoveOnScreen(this, pos());
  // The upper tab set takes the stored split height, the lower one the rest.
  SetUpperTabsHeight(session_.settings.splitHeight);
  refSramGridWidth_ = sram_->Page()->Grid()->isVisible() ? sram_->Page()->Grid()->width() : 0;
  refCatalogueWidth_ = catalogueGrid_->width();
  refWindowHeight_ = height();
  ApplySplitterRule();
  ApplyDisplayDepth();
  session_.BeginPolling({});
  deferredLoadTimer_.start();
}

void MainWindow::ApplyDisplayDepth() {
  const QScreen* screen = this->screen();
  const shell::DepthColours c =
      shell::DisplayDepthColours(screen != nullptr ? screen->depth() : 24);
  catalogueGrid_->Highlight().normal = c.highlight;
  catalogueGrid_->Highlight().selected = c.highlightSelected;
  multiRom_->Page()->Counter()->SetUnlitColour(c.ledUnlit);
  multiRom_->Bar()->Counter()->SetUnlitColour(c.ledUnlit);
}

void MainWindow::RunDeferredLoad() {
  deferredLoadTimer_.stop();
  // The shared column order stays put while the scan fills the catalogue.
  ListGrid()->SetColumnsMovable(false);
  session_.RunDeferredLoad();
  ListGrid()->SetColumnsMovable(true);
  multiRom_->AfterListChange();
}

void MainWindow::PollLinker() {
  if (linker_ == nullptr || !created_) return;
  const linker::PollOutcome outcome =
      linker_->PollLinker(upperTabs_->currentIndex() == 1, session_.state.flags.loadComplete,
                          DumperBox() != nullptr && DumperBox()->isVisible());
  cartPanel_->Show(linker_->indicators);
  if (outcome.clearSramPage) {
    sram_->Page()->BeginAnalysis();
    if (sram_->Manager() != nullptr) sram_->Manager()->ForgetCartridge();
    sram_->Page()->ShowManager();
  }
  if (outcome.refreshSramPage && !sram_->Busy()) sram_->AnalyseSram();
  if (outcome.refreshDumper && dumper_ != nullptr) dumper_->RefreshHeader();
  multiRom_->RefreshCapacity();
}

bool MainWindow::IdleStep() {
  rom::StripConditions conditions;
  conditions.loadComplete = session_.state.flags.loadComplete;
  conditions.scanInProgress = session_.state.flags.scanInProgress;
  conditions.autostrip = session_.settings.record.autostrip;
  try {
    return session_.state.stripper.Step(session_.state.catalogue, conditions);
  } catch (...) {
    // One unreadable file does not end the stripping of the others.
    if (errors_ != nullptr) errors_->ReportRuntimeError(std::current_exception());
    return true;
  }
}

void MainWindow::SetIdleWork(bool enabled) {
  idleEnabled_ = enabled;
  if (enabled) {
    idleTimer_.start();
  } else {
    idleTimer_.stop();
  }
}

void MainWindow::RestartIdleWork() {
  session_.state.stripper.Reset();
  if (idleEnabled_) idleTimer_.start();
}

void MainWindow::BringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void MainWindow::RescanSearchFolders() {
  if (!MayStart(shell::Action::kRescan)) return;
  ListGrid()->SetColumnsMovable(false);
  session_.Rescan();
  ListGrid()->SetColumnsMovable(true);
  RestartIdleWork();
}

void MainWindow::ReloadTitleDatabase() {
  if (!MayStart(shell::Action::kReloadTitles)) return;
  catalogue::ReloadTitlesIntoGrids(session_.state.titles, session_.Environment().programDir,
                                   session_.state.catalogue, &session_.list);
}

void MainWindow::OpenOptions() {
  log_.LogDebug("Opening options");
  if (!MayStart(shell::Action::kOptions)) return;
  optionsDialog_->show();
  optionsDialog_->raise();
  optionsDialog_->activateWindow();
}

void MainWindow::SortByHeading(int gridColumn) {
  // No heading sort while catalogue rows are being dropped on the list, nor of a catalogue a
  // scan is still filling.
  if (gridColumn < 0 || multiRom_->DroppingRows() || pageScan_ ||
      session_.state.flags.scanInProgress) {
    return;
  }
  auto& state = session_.state;
  state.sortState =
      catalogue::HeadingClicked(state.sortState, static_cast<std::size_t>(gridColumn));
  state.catalogue.SortCatalogue(static_cast<std::size_t>(gridColumn), state.sortState.descending,
                                state.columnOrder, &log_);
  RestartIdleWork();
}

void MainWindow::MoveCatalogueColumn(int from, int to) {
  auto& state = session_.state;
  state.columnOrder = catalogue::MoveColumn(state.columnOrder, static_cast<std::size_t>(from),
                                            static_cast<std::size_t>(to));
  state.sortState = catalogue::SortStateAfterColumnMove(
      state.sortState, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  // Both grids show the order the move left; each scrolls back to its left edge.
  catalogueGrid_->ApplyColumnOrder(state.columnOrder);
  ListGrid()->ApplyColumnOrder(state.columnOrder);
  catalogueGrid_->horizontalScrollBar()->setValue(0);
  ListGrid()->horizontalScrollBar()->setValue(0);
}

void MainWindow::HideColumn(int gridColumn) {
  if (gridColumn < 0) return;
  catalogueGrid_->SetColumnWidth(static_cast<std::size_t>(gridColumn), 0);
  ListGrid()->SetColumnWidth(static_cast<std::size_t>(gridColumn), 0);
}

void MainWindow::ShowAllColumns() {
  // The hidden columns of the grid whose menu was used come back, in both grids.
  auto* menuGrid = qobject_cast<ColumnGrid*>(sender());
  const std::array<int, 9> widths =
      (menuGrid != nullptr ? menuGrid : static_cast<ColumnGrid*>(catalogueGrid_))->ColumnWidths();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    if (widths[g] != 0) continue;
    const int w =
        catalogue::DefaultColumnWidth(g, session_.state.columnOrder, catalogueGrid_->width());
    catalogueGrid_->SetColumnWidth(g, w);
    ListGrid()->SetColumnWidth(g, w);
  }
}

void MainWindow::RestoreDefaultWidths() {
  for (std::size_t g = 0; g < catalogue::kColumnCount; ++g) {
    const int w =
        catalogue::DefaultColumnWidth(g, session_.state.columnOrder, catalogueGrid_->width());
    catalogueGrid_->SetColumnWidth(g, w);
    ListGrid()->SetColumnWidth(g, w);
  }
}

void MainWindow::AutoFitColumn(int gridColumn) {
  if (gridColumn < 0) return;
  const auto g = static_cast<std::size_t>(gridColumn);
  // The widest text of the column in either grid.
  const int w = std::max(catalogueGrid_->FittedWidth(g), ListGrid()->FittedWidth(g));
  catalogueGrid_->SetColumnWidth(g, w);
  ListGrid()->SetColumnWidth(g, w);
}

void MainWindow::ColumnsFollow(ColumnGrid* from, ColumnGrid* to) {
  to->SetColumnWidths(from->ColumnWidths());
}

void MainWindow::ApplyGridScrollBars() {
  catalogueGrid_->ApplyScrollBars(session_.settings.record.horzBars);
  ListGrid()->ApplyScrollBars(session_.settings.record.horzBars);
  sram_->Page()->Grid()->setHorizontalScrollBarPolicy(
      session_.settings.record.horzBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void MainWindow::ApplySplitterRule() {
  const bool lower = shell::LowerTabsShown(splitter_->height(), upperTabs_->height());
  lowerTabs_->setVisible(lower);
  multiRom_->Bar()->setVisible(!lower);
}

void MainWindow::SetUpperTabsHeight(int height) {
  const int total = splitter_->height() - splitter_->handleWidth();
  const int upper = std::clamp(height, upperTabs_->minimumHeight(), std::max(0, total));
  splitter_->setSizes({upper, std::max(0, total - upper)});
  upperHeight_ = upperTabs_->height();
}

void MainWindow::FitSramColumnsOnShow() {
  QTableView* grid = sram_->Page()->Grid();
  if (!grid->isVisible()) return;
  if (refSramGridWidth_ > 0 && grid->width() != refSramGridWidth_) {
    const std::vector<int> scaled = shell::ScaleColumnsToWidth(
        {grid->columnWidth(0), grid->columnWidth(1)}, grid->width(), refSramGridWidth_);
    for (int c = 0; c < 2; ++c) grid->setColumnWidth(c, scaled[static_cast<std::size_t>(c)]);
  }
  refSramGridWidth_ = grid->width();
}

std::array<int, 9> MainWindow::CatalogueWidths() const { return catalogueGrid_->ColumnWidths(); }

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void MainWindow::FormResize() {
  if (refCatalogueWidth_ <= 0 || refWindowHeight_ <= 0) return;
  shell::ResizeInput in;
  in.windowHeight = frameGeometry().height();
  in.clientHeight = height();
  // The splitter has handed the new room out already; the rule starts from where it stood.
  in.upperTabsHeight = upperHeight_;
  in.refWindowHeight = refWindowHeight_ + (frameGeometry().height() - height());
  in.catalogueWidth = catalogueGrid_->width();
  in.refCatalogueWidth = refCatalogueWidth_;
  QTableView* sramGrid = sram_->Page()->Grid();
  // A page that is not shown has not been laid out: its width is a stale one, so the SRAM grid
  // takes part only while it is visible (its reference is a width it really had).
  const bool sramShown = sramGrid->isVisible();
  if (sramShown && refSramGridWidth_ <= 0) refSramGridWidth_ = sramGrid->width();
  in.sramGridWidth = sramShown ? sramGrid->width() : 1;  // hidden: its columns stay as they are
  in.refSramGridWidth = sramShown ? refSramGridWidth_ : 1;
  in.sramColumns = {sramGrid->columnWidth(0), sramGrid->columnWidth(1)};
  const std::array<int, 9> widths = catalogueGrid_->ColumnWidths();
  in.catalogueColumns.assign(widths.begin(), widths.end());
  const shell::ResizeResult out = shell::FormResize(in);
  if (!out.applied) return;
  refCatalogueWidth_ = catalogueGrid_->width();
  refWindowHeight_ = height();
  if (sramShown) refSramGridWidth_ = sramGrid->width();
  for (int c = 0; c < 2 && c < static_cast<int>(out.sramColumns.size()); ++c) {
    sramGrid->setColumnWidth(c, out.sramColumns[static_cast<std::size_t>(c)]);
  }
  std::array<int, 9> scaled{};
  std::copy_n(out.catalogueColumns.begin(), std::min<std::size_t>(9, out.catalogueColumns.size()),
              scaled.begin());
  catalogueGrid_->SetColumnWidths(scaled);
  ListGrid()->SetColumnWidths(scaled);
  SetUpperTabsHeight(out.upperTabsHeight);
  ApplySplitterRule();
}

void MainWindow::ShowProgressWindow() {
  BeginAction();
  session_.state.flags.progressWindowShown = true;
  // The files the scan goes through, counted on the wall clock.
  scanRate_ = std::make_unique<RateStatus>(wallClock_, 0, "file", progressWindow_->RateLabel(),
                                           progressWindow_);
  session_.hooks.progress = scanRate_.get();
  ++progressShows_;
  const QRect g = geometry();
  progressWindow_->move(g.left() + g.width() / 2 - progressWindow_->width() / 2,
                        g.top() + g.height() / 2 - progressWindow_->height() / 2);
  progressWindow_->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LockMainControls();
}

void MainWindow::HideProgressWindow() {
  session_.state.flags.progressWindowShown = false;
  if (scanRate_) {
    scanRate_->Finish(log_);
    session_.hooks.progress = progressWindow_;
    scanRate_.reset();
  }
  progressWindow_->hide();
  if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  UnlockMainControls();
  EndAction();
}

void MainWindow::SetMainControlsEnabled(bool enabled) {
  const shell::LockedControls& locked = shell::MainControlsToLock();
  for (std::string_view name : locked.dropTargets) {
    const QString objectName = QString::fromLatin1(name.data(), static_cast<int>(name.size()));
    for (QWidget* w : findChildren<QWidget*>(objectName)) {
      if (w->window() == this) SetDropsLocked(w, !enabled);
    }
  }
  for (std::string_view name : locked.buttons) {
    const QString objectName = QString::fromLatin1(name.data(), static_cast<int>(name.size()));
    // Only the main window's own controls: the dialogs it owns have buttons of the same names.
    for (QWidget* w : findChildren<QWidget*>(objectName)) {
      if (w->window() != this) continue;
      w->setEnabled(enabled);
      // Hints go with the buttons: a locked button tells nothing.
      const QString hint = w->property("veltorHint").toString();
      if (!enabled && !w->toolTip().isEmpty()) w->setProperty("veltorHint", w->toolTip());
      w->setToolTip(enabled ? (hint.isEmpty() ? w->toolTip() : hint) : QString());
    }
  }
  splitter_->handle(1)->setCursor(enabled ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void MainWindow::LockMainControls() {
  if (lockDepth_++ == 0) SetMainControlsEnabled(false);
}

void MainWindow::UnlockMainControls() {
  if (lockDepth_ == 0) return;
  if (--lockDepth_ == 0) SetMainControlsEnabled(true);
}

bool MainWindow::MayStart(shell::Action action) {
  if (session_.MayStart(action)) return true;
  log_.LogDebug("Not now: " + std::string(shell::ActionName(action)) + ".");
  return false;
}

void MainWindow::BusyStateChanged() {
  const shell::BusyState busy = session_.Busy();
  const bool operation = busy == shell::BusyState::kFlash || busy == shell::BusyState::kDump ||
                         busy == shell::BusyState::kSram;
  if (operation != operationLocked_) {
    operationLocked_ = operation;
    operation ? LockMainControls() : UnlockMainControls();
  }
  CloseWhenIdle();
}

void MainWindow::BeginAction() { ++actionDepth_; }

void MainWindow::EndAction() {
  if (actionDepth_ > 0) --actionDepth_;
  CloseWhenIdle();
}

void MainWindow::CloseWhenIdle() {
  if (!closeWhenIdle_ || actionDepth_ > 0 || session_.Busy() != shell::BusyState::kIdle) return;
  // From the event loop, once the operation's caller has returned as well.
  QTimer::singleShot(0, this, [this] {
    if (closeWhenIdle_ && actionDepth_ == 0 && session_.Busy() == shell::BusyState::kIdle) close();
  });
}

void MainWindow::AskToCloseWhileBusy() {
  switch (session_.Busy()) {
    case shell::BusyState::kFlash:
      // Yes stops the flash after the bank being written; the window closes once it has.
      if (CurrentDialogs().AskYesNo(this, QStringLiteral("VELTOR"),
                                    QStringLiteral("A flash is running. Stop it and close?"))) {
        closeWhenIdle_ = true;
        session_.state.flags.ctrlC.RequestAbort();
      }
      break;
    case shell::BusyState::kDump:
      if (CurrentDialogs().AskYesNo(this, QStringLiteral("VELTOR"),
                                    QStringLiteral("A dump is running. Stop it and close?"))) {
        closeWhenIdle_ = true;
        if (dumper_ != nullptr) dumper_->RequestStop();
      }
      break;
    case shell::BusyState::kSram:
      // Never stopped midway: a save part old and part new is worse than a wait.
      closeWhenIdle_ = true;
      CurrentDialogs().Inform(
          this, QStringLiteral("The SRAM is being read or written; VELTOR closes when that ends."));
      break;
    case shell::BusyState::kScan:
      session_.state.flags.scanStopRequested = true;
      closeWhenIdle_ = true;
      break;
    case shell::BusyState::kBuild:
    case shell::BusyState::kPoll:
    case shell::BusyState::kIdle:
      closeWhenIdle_ = true;  // an action's tail, or the poll: a moment
      break;
  }
  CloseWhenIdle();
}

void MainWindow::ReadBackSettings() {
  base::SettingsState& s = session_.settings;
  s.splitHeight = upperTabs_->height();
  s.window.maximized = isMaximized();
  if (!s.window.maximized) {
    s.window.top = y();
    s.window.left = x();
    s.window.height = height();
    s.window.width = width();
  }
  const std::array<int, 9> widths = catalogueGrid_->ColumnWidths();
  const std::array<int, 9> listWidths = ListGrid()->ColumnWidths();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    s.sortGridWidths[g] = widths[g];
    s.stringGrid1Widths[g] = listWidths[g];
  }
  for (int c = 0; c < 2; ++c) {
    s.stringGrid2Widths[static_cast<std::size_t>(c)] = sram_->Page()->Grid()->columnWidth(c);
  }
  s.logDir = logPage_->Folder().toStdString();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  if (created_ && (actionDepth_ > 0 || session_.Busy() != shell::BusyState::kIdle)) {
    event->ignore();
    AskToCloseWhileBusy();
    return;
  }
  closing_ = true;
  closeWhenIdle_ = false;
  pollTimer_.stop();
  deferredLoadTimer_.stop();
  idleTimer_.stop();
  optionsDialog_->hide();
  ShareWarningBox()->hide();
  if (Preview() != nullptr) Preview()->close();
  if (DumperBox() != nullptr) DumperBox()->hide();
  ColourEditorBox()->hide();
  if (created_) {
    ReadBackSettings();
    session_.SaveSettingsAtClose();
    session_.KeepListAtExit();
  }
  session_.ShutDown(errors_ != nullptr ? errors_->RuntimeErrorCount() : 0);
  if (!session_.WriteFailures().empty()) {
    QString text;
    for (const std::string& failure : session_.WriteFailures()) {
      text += QString::fromStdString(base::DisplayText(failure)) + QLatin1Char('\n');
    }
    CurrentDialogs().Error(this, text.trimmed());
  }
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+C with no other modifier, wherever the focus is in this program; the key goes on to
    // the widget as well (the log page still copies).
    if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier &&
        !key->isAutoRepeat()) {
      session_.state.flags.ctrlC.RequestAbort();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace veltor::app
