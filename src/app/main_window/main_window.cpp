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
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/catalogue/folders_page.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/artwork.h"
#include "app/common/dialogs.h"
#include "app/common/drag_data.h"
#include "app/common/led_label.h"
#include "app/common/rate_status.h"
#include "app/dumper/dumper_window.h"
#include "app/main_window/cart_panel.h"
#include "app/main_window/flash_support.h"
#include "app/main_window/log_page.h"
#include "app/multirom/compact_bar.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/multirom_model.h"
#include "app/multirom/multirom_page.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/options/options_dialog.h"
#include "app/patches/patch_page.h"
#include "app/progress/progress_window.h"
#include "app/sram/sram_page.h"
#include "base/display_text.h"
#include "base/runtime_error_report.h"
#include "catalogue/title_database.h"
#include "coled/colour_editor.h"
#include "dumper/rom_dumper.h"
#include "linker/linker.h"
#include "multirom/list_files.h"
#include "multirom/patch_host.h"
#include "patches/patch_panel.h"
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
      catalogueModel_(std::make_unique<CatalogueModel>(session.state.catalogue)),
      multiRomModel_(std::make_unique<MultiRomModel>(session.list)),
      patchHost_(std::make_unique<multirom::ListPatchHost>(session.list, session.state.catalogue)),
      patchPanel_(std::make_unique<patches::PatchPanel>(session.patches, *patchHost_)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VELTOR"));
  setWindowIcon(art::ProgramIcon());
  setMinimumSize(shell::kMinimumWindowWidth, shell::kMinimumWindowHeight);
  QFont f = font();
  f.setPixelSize(16);
  setFont(f);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);

  auto* work = new QWidget(central);
  auto* column = new QVBoxLayout(work);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  splitter1_ = new QSplitter(Qt::Vertical, work);
  splitter1_->setObjectName(QStringLiteral("Splitter1"));
  splitter1_->setChildrenCollapsible(true);
  splitter1_->setHandleWidth(5);

  pageControl1_ = new QTabWidget(splitter1_);
  pageControl1_->setObjectName(QStringLiteral("PageControl1"));
  pageControl1_->setMinimumHeight(36);
  pageControl1_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 84px; }"));

  auto* tabSheet1 = Page("TabSheet1");
  sortGrid1_ = new CatalogueGrid(catalogueModel_.get(), tabSheet1);
  auto* l1 = new QVBoxLayout(tabSheet1);
  l1->setContentsMargins(0, 0, 0, 0);
  l1->addWidget(sortGrid1_);
  pageControl1_->addTab(tabSheet1, QStringLiteral("ROM"));
  MakeSramDumperAndEditor();
  pageControl1_->addTab(sramPage_, QStringLiteral("SRAM"));
  auto* tabSheet3 = Page("TabSheet3");
  memo3_ = new LogPage(tabSheet3);
  auto* l3 = new QVBoxLayout(tabSheet3);
  l3->setContentsMargins(0, 0, 0, 0);
  l3->addWidget(memo3_);
  pageControl1_->addTab(tabSheet3, T("履歴"));
  folders_ = new FoldersPage(session_, log_);
  pageControl1_->addTab(folders_, T("ロムフォルダ"));

  // Below the splitter: the lower tab set, or the compact MultiROM bar in its place when too
  // little room is left for it.
  lowerPane_ = new QWidget(splitter1_);
  lowerPane_->setMinimumHeight(0);
  auto* lower = new QVBoxLayout(lowerPane_);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->setSpacing(0);
  pageControl2_ = new QTabWidget(lowerPane_);
  pageControl2_->setObjectName(QStringLiteral("PageControl2"));
  pageControl2_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 84px; }"));
  // Its pages hold grids and tool bars; the splitter may still squeeze it to nothing.
  pageControl2_->setMinimumHeight(1);
  multiRomPage_ = new MultiRomPage(multiRomModel_.get());
  pageControl2_->addTab(multiRomPage_, T("マルチロム"));
  PatchPage::Hooks patchHooks;
  patchHooks.pickIpsFile = [this] { return PickIpsFile(); };
  patchHooks.sizeMayHaveChanged = [this] { RefreshCapacity(); };
  patchPage_ = new PatchPage(*patchPanel_, std::move(patchHooks));
  pageControl2_->addTab(patchPage_, T("パッチファイル"));
  compactBar_ = new CompactBar(lowerPane_);
  compactBar_->hide();
  lower->addWidget(pageControl2_, 1);
  lower->addWidget(compactBar_, 1);
  splitter1_->setStretchFactor(0, 1);
  splitter1_->setStretchFactor(1, 0);

  column->addWidget(splitter1_, 1);
  row->addWidget(work, 1);
  row->addWidget(MakeRightColumn());
  setCentralWidget(central);

  form3_ = new ProgressWindow(this);
  OptionsHooks hooks;
  hooks.lockMainControls = [this] { LockMainControls(); };
  hooks.unlockMainControls = [this] { UnlockMainControls(); };
  hooks.repaintCatalogue = [this] { sortGrid1_->viewport()->update(); };
  hooks.setIdleWork = [this](bool on) { SetIdleWork(on); };
  hooks.applyGridScrollBars = [this] { ApplyGridScrollBars(); };
  hooks.setPollInterval = [this](int ms) { timer1_.setInterval(ms); };
  hooks.clearRegistryAndQuit = [this] {
    session_.ClearRegistryData();
    platform::RemoveListFileAssociation(platform::UserDataHome());
    form4_->hide();
    close();
  };
  form4_ = new OptionsDialog(session_, linker_, std::move(hooks), this);
  ShareWarning::Hooks shareHooks;
  shareHooks.lockMainControls = [this] { LockMainControls(); };
  shareHooks.unlockMainControls = [this] { UnlockMainControls(); };
  form2_ = new ShareWarning(session_.settings.record.shareWarning, std::move(shareHooks), this);

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(1500);
  connect(&timer1_, &QTimer::timeout, this, &MainWindow::PollLinker);
  timer2_.setObjectName(QStringLiteral("Timer2"));
  timer2_.setInterval(100);
  timer2_.setSingleShot(true);
  connect(&timer2_, &QTimer::timeout, this, &MainWindow::RunDeferredLoad);
  idleTimer_.setObjectName(QStringLiteral("IdleControl1"));
  idleTimer_.setInterval(0);  // one step whenever the event loop has nothing else to do
  connect(&idleTimer_, &QTimer::timeout, this, [this] {
    if (!IdleStep()) idleTimer_.stop();
  });

  connect(pageControl1_, &QTabWidget::currentChanged, this, [this](int page) {
    if (!created_) return;
    session_.PageChanged(page);
    if (page == 0) RestartIdleWork();
  });
  connect(splitter1_, &QSplitter::splitterMoved, this, [this] {
    upperHeight_ = pageControl1_->height();
    ApplySplitterRule();
  });
  connect(sortGrid1_, &CatalogueGrid::HeadingClicked, this, &MainWindow::SortByHeading);
  connect(sortGrid1_, &CatalogueGrid::ColumnMoved, this, &MainWindow::MoveCatalogueColumn);
  connect(sortGrid1_, &CatalogueGrid::HideColumnRequested, this, &MainWindow::HideColumn);
  connect(sortGrid1_, &CatalogueGrid::ShowAllColumnsRequested, this, &MainWindow::ShowAllColumns);
  connect(sortGrid1_, &CatalogueGrid::RestoreDefaultWidthsRequested, this,
          &MainWindow::RestoreDefaultWidths);
  connect(sortGrid1_, &CatalogueGrid::AutoFitRequested, this, &MainWindow::AutoFitColumn);
  connect(memo3_, &LogPage::LogSaved, this,
          [this](const QString& folder) { session_.settings.logDir = folder.toStdString(); });
  connect(groupBox1_, &CartPanel::CartPictureDoubleClicked, this, &MainWindow::RomDumperRequested);
  ConnectMultiRom();
  sortGrid1_->Highlight().enabled = [this] {
    return session_.state.flags.loadComplete && session_.settings.record.highLight;
  };

  // The tab bars' own scroll arrows, named for screen readers like every other button.
  for (QTabWidget* tabs : {pageControl1_, pageControl2_}) {
    const auto arrows = tabs->tabBar()->findChildren<QToolButton*>();
    for (int i = 0; i < arrows.size(); ++i) {
      arrows[i]->setAccessibleName(i == 0 ? QStringLiteral("Scroll tabs left")
                                          : QStringLiteral("Scroll tabs right"));
    }
  }

  log_.SetSink(memo3_);
  // The window sees every key first: Ctrl+C asks the running operation to stop.
  qApp->installEventFilter(this);
}

QWidget* MainWindow::MakeRightColumn() {
  auto* right = new QWidget;
  right->setFixedWidth(kRightColumnWidth);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  groupBox1_ = new CartPanel(right);
  column->addWidget(groupBox1_);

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
  connect(this, &MainWindow::RomDumperRequested, this, &MainWindow::ShowDumper);
  connect(options, &QToolButton::clicked, this, &MainWindow::OpenOptions);
  column->addWidget(panel15);
  column->addStretch();

  image1_ = new QLabel(right);
  image1_->setObjectName(QStringLiteral("Image1"));
  image1_->setPixmap(art::Logo());
  image1_->setAlignment(Qt::AlignCenter);
  image1_->setAccessibleName(QStringLiteral("VELTOR"));
  column->addWidget(image1_);
  return right;
}

bool MainWindow::FormCreate(bool anotherInstanceRunning) {
  session_.hooks.showProgress = [this] { ShowProgressWindow(); };
  session_.hooks.hideProgress = [this] { HideProgressWindow(); };
  session_.hooks.setIdleWork = [this](bool on) { SetIdleWork(on); };
  session_.hooks.progress = form3_;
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
  memo3_->ClearLog();
  pageControl1_->setCurrentIndex(0);
  pageControl2_->setCurrentIndex(0);
  image1_->setToolTip(QStringLiteral("v1.4"));
  ApplySettingsToWidgets();
  created_ = true;
  timer1_.start();
  return true;
}

void MainWindow::ApplySettingsToWidgets() {
  const base::SettingsState& s = session_.settings;
  resize(std::max<int>(s.window.width, shell::kMinimumWindowWidth),
         std::max<int>(s.window.height, shell::kMinimumWindowHeight));
  move(s.window.left, s.window.top);
  if (s.window.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  timer1_.setInterval(s.record.scanInterval);
  sortGrid1_->ApplyColumnOrder(session_.state.columnOrder);
  StringGrid1()->ApplyColumnOrder(session_.state.columnOrder);
  std::array<int, 9> widths{};
  std::copy(s.sortGridWidths.begin(), s.sortGridWidths.end(), widths.begin());
  sortGrid1_->SetColumnWidths(widths);
  std::copy(s.stringGrid1Widths.begin(), s.stringGrid1Widths.end(), widths.begin());
  StringGrid1()->SetColumnWidths(widths);
  for (int c = 0; c < 2; ++c) {
    const int w = s.stringGrid2Widths[static_cast<std::size_t>(c)];
    if (w > 0) sramPage_->StringGrid2()->setColumnWidth(c, w);
  }
  folders_->ShowSearchFolders();
  memo3_->SetFolder(QString::fromStdString(s.logDir));
  ApplyGridScrollBars();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_ || !created_) return;
  shown_ = true;
  // The upper tab set takes the stored split height, the lower one the rest.
  SetUpperTabsHeight(session_.settings.splitHeight);
  refCatalogueWidth_ = sortGrid1_->width();
  refWindowHeight_ = height();
  ApplySplitterRule();
  ApplyDisplayDepth();
  session_.BeginPolling({});
  timer2_.start();
}

void MainWindow::ApplyDisplayDepth() {
  const QScreen* screen = this->screen();
  const shell::DepthColours c =
      shell::DisplayDepthColours(screen != nullptr ? screen->depth() : 24);
  sortGrid1_->Highlight().normal = c.highlight;
  sortGrid1_->Highlight().selected = c.highlightSelected;
  multiRomPage_->CLEDLabel1()->SetUnlitColour(c.ledUnlit);
  compactBar_->CLEDLabel2()->SetUnlitColour(c.ledUnlit);
}

void MainWindow::RunDeferredLoad() {
  timer2_.stop();
  // The shared column order stays put while the scan fills the catalogue.
  StringGrid1()->SetColumnsMovable(false);
  session_.RunDeferredLoad();
  StringGrid1()->SetColumnsMovable(true);
  sortGrid1_->viewport()->update();
  RefreshCapacity();
  StringGrid1()->ShowCurrent(session_.list.Current());
  patchPage_->ShowPatchesForSelectedGame();
}

void MainWindow::PollLinker() {
  if (linker_ == nullptr || !created_) return;
  const linker::PollOutcome outcome =
      linker_->PollLinker(pageControl1_->currentIndex() == 1, session_.state.flags.loadComplete,
                          form5_ != nullptr && form5_->isVisible());
  groupBox1_->Show(linker_->indicators);
  if (outcome.clearSramPage) sramPage_->ShowNotEnabled();
  if (outcome.refreshSramPage && !sramBusy_) AnalyseSram();
  if (outcome.refreshDumper && form5_ != nullptr) form5_->RefreshDumperHeader();
  RefreshCapacity();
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

void MainWindow::OpenListFile(const QString& path) {
  multirom::PollControl poll{[this] { timer1_.stop(); }, [this] { timer1_.start(); }};
  const multirom::ListLoad loaded = multirom::LoadListFile(
      path.toStdString(), session_.list, session_.state.catalogue, session_.patches, log_, poll);
  sortGrid1_->viewport()->update();
  session_.KeepDamaged(multirom::DamagedList(path.toStdString(), loaded));
  if (loaded == multirom::ListLoad::kNoFile) return;
  AfterListChange();
}

void MainWindow::RescanSearchFolders() {
  if (session_.state.flags.scanInProgress) return;
  StringGrid1()->SetColumnsMovable(false);
  session_.Rescan();
  StringGrid1()->SetColumnsMovable(true);
  RestartIdleWork();
}

void MainWindow::ReloadTitleDatabase() {
  catalogue::ReloadTitlesIntoGrids(session_.state.titles, session_.Environment().programDir,
                                   session_.state.catalogue, &session_.list);
}

void MainWindow::OpenOptions() {
  log_.LogDebug("Opening options");
  const bool linkerWorking =
      linker_ != nullptr && (linker_->flags.flashInProgress || linker_->flags.linkerBusy);
  if (session_.state.flags.scanInProgress || linkerWorking) return;
  form4_->show();
  form4_->raise();
  form4_->activateWindow();
}

void MainWindow::SortByHeading(int gridColumn) {
  if (gridColumn < 0 || droppingRows_) return;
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
  sortGrid1_->ApplyColumnOrder(state.columnOrder);
  StringGrid1()->ApplyColumnOrder(state.columnOrder);
  sortGrid1_->horizontalScrollBar()->setValue(0);
  StringGrid1()->horizontalScrollBar()->setValue(0);
}

void MainWindow::HideColumn(int gridColumn) {
  if (gridColumn < 0) return;
  sortGrid1_->SetColumnWidth(static_cast<std::size_t>(gridColumn), 0);
  StringGrid1()->SetColumnWidth(static_cast<std::size_t>(gridColumn), 0);
}

void MainWindow::ShowAllColumns() {
  // The hidden columns of the grid whose menu was used come back, in both grids.
  auto* menuGrid = qobject_cast<ColumnGrid*>(sender());
  const std::array<int, 9> widths =
      (menuGrid != nullptr ? menuGrid : static_cast<ColumnGrid*>(sortGrid1_))->ColumnWidths();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    if (widths[g] != 0) continue;
    const int w = catalogue::DefaultColumnWidth(g, session_.state.columnOrder, sortGrid1_->width());
    sortGrid1_->SetColumnWidth(g, w);
    StringGrid1()->SetColumnWidth(g, w);
  }
}

void MainWindow::RestoreDefaultWidths() {
  for (std::size_t g = 0; g < catalogue::kColumnCount; ++g) {
    const int w = catalogue::DefaultColumnWidth(g, session_.state.columnOrder, sortGrid1_->width());
    sortGrid1_->SetColumnWidth(g, w);
    StringGrid1()->SetColumnWidth(g, w);
  }
}

void MainWindow::AutoFitColumn(int gridColumn) {
  if (gridColumn < 0) return;
  const auto g = static_cast<std::size_t>(gridColumn);
  // The widest text of the column in either grid.
  const int w = std::max(sortGrid1_->FittedWidth(g), StringGrid1()->FittedWidth(g));
  sortGrid1_->SetColumnWidth(g, w);
  StringGrid1()->SetColumnWidth(g, w);
}

void MainWindow::ColumnsFollow(ColumnGrid* from, ColumnGrid* to) {
  to->SetColumnWidths(from->ColumnWidths());
}

void MainWindow::ApplyGridScrollBars() {
  sortGrid1_->ApplyScrollBars(session_.settings.record.horzBars);
  StringGrid1()->ApplyScrollBars(session_.settings.record.horzBars);
}

void MainWindow::ApplySplitterRule() {
  const bool lower = shell::LowerTabsShown(splitter1_->height(), pageControl1_->height());
  pageControl2_->setVisible(lower);
  compactBar_->setVisible(!lower);
}

void MainWindow::SetUpperTabsHeight(int height) {
  const int total = splitter1_->height() - splitter1_->handleWidth();
  const int upper = std::clamp(height, pageControl1_->minimumHeight(), std::max(0, total));
  splitter1_->setSizes({upper, std::max(0, total - upper)});
  upperHeight_ = pageControl1_->height();
}

std::array<int, 9> MainWindow::CatalogueWidths() const { return sortGrid1_->ColumnWidths(); }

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
  in.catalogueWidth = sortGrid1_->width();
  in.refCatalogueWidth = refCatalogueWidth_;
  in.sramGridWidth = in.refSramGridWidth = 1;
  const std::array<int, 9> widths = sortGrid1_->ColumnWidths();
  in.catalogueColumns.assign(widths.begin(), widths.end());
  const shell::ResizeResult out = shell::FormResize(in);
  if (!out.applied) return;
  refCatalogueWidth_ = sortGrid1_->width();
  refWindowHeight_ = height();
  std::array<int, 9> scaled{};
  std::copy_n(out.catalogueColumns.begin(), std::min<std::size_t>(9, out.catalogueColumns.size()),
              scaled.begin());
  sortGrid1_->SetColumnWidths(scaled);
  StringGrid1()->SetColumnWidths(scaled);
  SetUpperTabsHeight(out.upperTabsHeight);
  ApplySplitterRule();
}

void MainWindow::ShowProgressWindow() {
  session_.state.flags.progressWindowShown = true;
  // The files the scan goes through, counted on the wall clock.
  scanRate_ = std::make_unique<RateStatus>(wallClock_, 0, "file", form3_->RateLabel(), form3_);
  session_.hooks.progress = scanRate_.get();
  ++progressShows_;
  const QRect g = geometry();
  form3_->move(g.left() + g.width() / 2 - form3_->width() / 2,
               g.top() + g.height() / 2 - form3_->height() / 2);
  form3_->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LockMainControls();
}

void MainWindow::HideProgressWindow() {
  session_.state.flags.progressWindowShown = false;
  if (scanRate_) {
    scanRate_->Finish(log_);
    session_.hooks.progress = form3_;
    scanRate_.reset();
  }
  form3_->hide();
  if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  UnlockMainControls();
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
  splitter1_->handle(1)->setCursor(enabled ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void MainWindow::LockMainControls() { SetMainControlsEnabled(false); }

void MainWindow::UnlockMainControls() { SetMainControlsEnabled(true); }

void MainWindow::ReadBackSettings() {
  base::SettingsState& s = session_.settings;
  s.splitHeight = pageControl1_->height();
  s.window.maximized = isMaximized();
  if (!s.window.maximized) {
    s.window.top = y();
    s.window.left = x();
    s.window.height = height();
    s.window.width = width();
  }
  const std::array<int, 9> widths = sortGrid1_->ColumnWidths();
  const std::array<int, 9> listWidths = StringGrid1()->ColumnWidths();
  for (std::size_t g = 0; g < widths.size(); ++g) {
    s.sortGridWidths[g] = widths[g];
    s.stringGrid1Widths[g] = listWidths[g];
  }
  for (int c = 0; c < 2; ++c) {
    s.stringGrid2Widths[static_cast<std::size_t>(c)] = sramPage_->StringGrid2()->columnWidth(c);
  }
  s.logDir = memo3_->Folder().toStdString();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  closing_ = true;
  timer1_.stop();
  timer2_.stop();
  idleTimer_.stop();
  form4_->hide();
  form2_->hide();
  if (preview_ != nullptr) preview_->close();
  if (form5_ != nullptr) form5_->hide();
  if (form6_ != nullptr) form6_->hide();
  if (created_) {
    ReadBackSettings();
    session_.SaveSettingsAtClose();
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
