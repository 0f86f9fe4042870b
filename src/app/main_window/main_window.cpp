/*
 * Builds the main window, owns a controller for each feature and passes work between them. The
 * constructor makes controllers and widgets, FormCreate starts the session and puts the stored
 * settings on the widgets, and the first showEvent after that takes the reference sizes from which
 * FormResize scales. While the linker flashes, dumps or handles SRAM, BusyStateChanged keeps the
 * controls locked. A close asked for during work is remembered in closeWhenIdle_ and tried again
 * once the session is idle. closeEvent reads the widgets back into the settings before the session
 * saves them and shuts down.
 */
#include "app/main_window/main_window.h"
#include "app/common/texts.h"

#include <QApplication>
#include <QCloseEvent>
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

#include "app/catalogue/catalogue_controller.h"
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
#include "app/common/list_file_registration.h"
#include "app/common/on_screen.h"
#include "app/common/rate_status.h"
#include "app/common/tab_width.h"
#include "app/dumper/dumper_controller.h"
#include "app/dumper/dumper_window.h"
#include "app/main_window/cart_controller.h"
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
#include "shell/app_session.h"
#include "shell/options_rules.h"
#include "shell/window_rules.h"
#include "sram/sram_manager.h"

namespace veltor::app {

namespace {

// The pages' contents are in the application's font (the grids' 18-pixel rows are made for it);
// the window's 16-pixel font is for the tabs, the right-hand column and the compact bar. A page
// takes its font before it goes into its tab set: a page that took the window's font on the way
// in and was given its own afterwards would send every widget on it two font changes, each
// throwing away its layout and its text metrics, at the start.
QWidget* InAppFont(QWidget* page) {
  page->setFont(QApplication::font());
  return page;
}

// The page has no parent yet; the tab set it is added to takes ownership of it.
QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return InAppFont(page);
}

constexpr int kRightColumnWidth = 168;

}  // namespace

// Makes widgets and links but applies no stored setting. That is left to FormCreate, and until it
// has succeeded created_ keeps the show, page change and close handlers from acting on settings
// that were not loaded.
MainWindow::MainWindow(shell::AppSession& session, base::ActivityLog& log, linker::Linker* linker,
                       base::RuntimeErrorReport* errors, QWidget* parent)
    : QMainWindow(parent), session_(session), log_(log), linker_(linker), errors_(errors) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VELTOR"));
  setWindowIcon(art::ProgramIcon());
  setMinimumSize(shell::kMinimumWindowWidth, shell::kMinimumWindowHeight);
  // Set before the first child is made, so the children take this font from the window instead of
  // being changed to it later.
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
  // Also the lower bound in SetUpperTabsHeight: where there is room, a stored height of 10 comes
  // out as 36.
  upperTabs_->setMinimumHeight(36);
  SetMinimumTabWidth(upperTabs_, 84);

  // The order of the addTab calls fixes the page numbers: ROM is 0, SRAM 1, the log 2 and the
  // folders 3. FormCreate and the Ctrl+F key both count on ROM being page 0.
  auto* tabSheet1 = Page("TabSheet1");
  auto* search = new CatalogueSearch(tabSheet1);
  search->Attach(catalogue_->Grid());
  auto* l1 = new QVBoxLayout(tabSheet1);
  l1->setContentsMargins(0, 0, 0, 0);
  l1->setSpacing(0);
  l1->addWidget(search);
  l1->addWidget(catalogue_->Grid());
  upperTabs_->addTab(tabSheet1, QStringLiteral("ROM"));
  upperTabs_->addTab(InAppFont(sram_->Page()), QStringLiteral("SRAM"));
  auto* tabSheet3 = Page("TabSheet3");
  logPage_ = new LogPage(tabSheet3);
  auto* l3 = new QVBoxLayout(tabSheet3);
  l3->setContentsMargins(0, 0, 0, 0);
  l3->addWidget(logPage_);
  upperTabs_->addTab(tabSheet3, T("履歴"));
  folders_ = new FoldersPage(session_, log_);
  upperTabs_->addTab(InAppFont(folders_), T("ロムフォルダ"));

  // Below the splitter: the lower tab set, or the compact MultiROM bar in its place when too
  // little room is left for it.
  lowerPane_ = new QWidget(splitter_);
  // Lets the splitter take the pane down to nothing; a minimum here would limit how far the handle
  // can be dragged.
  lowerPane_->setMinimumHeight(0);
  auto* lower = new QVBoxLayout(lowerPane_);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->setSpacing(0);
  lowerTabs_ = new QTabWidget(lowerPane_);
  lowerTabs_->setObjectName(QStringLiteral("PageControl2"));
  SetMinimumTabWidth(lowerTabs_, 84);
  // Its pages hold grids and tool bars; the splitter may still squeeze it to nothing.
  lowerTabs_->setMinimumHeight(1);
  lowerTabs_->addTab(InAppFont(multiRom_->Page()), T("マルチロム"));
  lowerTabs_->addTab(InAppFont(multiRom_->Patches()), T("パッチファイル"));
  // The tab set and the bar share one layout with equal stretch. ApplySplitterRule shows one and
  // hides the other, so the visible one gets the whole pane.
  lower->addWidget(lowerTabs_, 1);
  lower->addWidget(multiRom_->Bar(), 1);
  // When the window changes height the splitter gives the difference to the upper part and leaves
  // the lower one as it was. FormResize then sets the split again by its own rule.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);

  column->addWidget(splitter_, 1);
  row->addWidget(work, 1);
  row->addWidget(MakeRightColumn());
  setCentralWidget(central);

  catalogue_->MakeDialogs(this);
  ConnectFeatures();
  // Must come after the central widget is set, because the keys look up their lists and the search
  // field among the window's children.
  InstallKeyboard(*this);

  // The tab bars' own scroll arrows, named for screen readers like every other button.
  for (QTabWidget* tabs : {upperTabs_, lowerTabs_}) {
    // The names go by the order in which the buttons are found: the first is the left arrow, any
    // later one the right.
    const auto arrows = tabs->tabBar()->findChildren<QToolButton*>();
    for (int i = 0; i < arrows.size(); ++i) {
      arrows[i]->setAccessibleName(i == 0 ? QStringLiteral("Scroll tabs left")
                                          : QStringLiteral("Scroll tabs right"));
    }
  }

  // The linker reports each change of operation here, and BusyStateChanged turns it into a lock,
  // an unlock or a postponed close.
  if (linker_ != nullptr) linker_->operationChanged = [this] { BusyStateChanged(); };
  log_.SetSink(logPage_);
  // The window sees every key first: Ctrl+C asks the running operation to stop.
  qApp->installEventFilter(this);
}

// Takes back what the constructor hung on objects the window does not own: the application's
// filter, the linker's callback and the log's sink. Left in place, each would call into a
// destroyed window.
MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  if (linker_ != nullptr) linker_->operationChanged = nullptr;
  log_.SetSink(nullptr);
}

// Runs before the tabs are filled, since the pages and grids placed there belong to these
// controllers. Without a linker there is no dumper, so dumper_ stays null and its users test for
// it.
void MainWindow::MakeFeatures() {
  catalogue_ = std::make_unique<CatalogueController>(session_, log_, linker_, errors_, *this);
  cart_ = std::make_unique<CartController>(session_, linker_);
  multiRom_ = std::make_unique<MultiRomController>(session_, log_, linker_, *this);
  sram_ = std::make_unique<SramController>(session_, log_, linker_, *this);
  // The callback reads sram_ when it is called, not now. It ties the list's writing to the SRAM
  // feature without either controller knowing the other's type here.
  multiRom_->SetBackUpBeforeWrite([this] { return sram_->BackUpSramBeforeWrite(); });
  if (linker_ != nullptr) {
    dumper_ = std::make_unique<DumperController>(session_, log_, *linker_, *this);
    multiRom_->SetForgetDumperTitle([this] { dumper_->ForgetTitle(); });
  }
  colourEditor_ = std::make_unique<ColourEditorController>(session_, *this);
  colourEditor_->SetLog(&log_);
  // No pointer is kept: the filter is made a child of the window, which deletes it.
  new ListFileDrops(*this, [this](const QString& list) {
    if (multiRom_ != nullptr) multiRom_->OpenListFile(list);
  });
}

// The controllers get to know each other here, after all of them exist; in MakeFeatures the
// earlier ones would have been handed null pointers. The signals joined here carry work from one
// feature to another.
void MainWindow::ConnectFeatures() {
  CatalogueGrid* catalogue = catalogue_->Grid();
  catalogue_->Attach(*multiRom_, *sram_);
  cart_->Attach(*multiRom_, *sram_, dumper_.get(), upperTabs_, 1);
  multiRom_->Attach(catalogue, cart_->Panel());
  connect(catalogue_.get(), &CatalogueController::PollIntervalChanged, cart_.get(),
          &CartController::SetPollInterval);
  connect(catalogue_.get(), &CatalogueController::QuitRequested, this, &MainWindow::close);
  connect(upperTabs_, &QTabWidget::currentChanged, this, &MainWindow::UpperPageChanged);
  connect(lowerTabs_, &QTabWidget::currentChanged, this, &MainWindow::LowerPageChanged);
  connect(splitter_, &QSplitter::splitterMoved, this, &MainWindow::SplitterMoved);
  connect(logPage_, &LogPage::LogSaved, this, &MainWindow::KeepLogFolder);
  // A double-click on a cartridge picture and the dumper button in the right-hand column both
  // raise RomDumperRequested, so ShowDumper is the single place where the window opens it.
  connect(cart_->Panel(), &CartPanel::CartPictureDoubleClicked, this,
          &MainWindow::RomDumperRequested);
  connect(this, &MainWindow::RomDumperRequested, this, &MainWindow::ShowDumper);
  connect(multiRom_.get(), &MultiRomController::TitlesChanged, catalogue_.get(),
          &CatalogueController::ReloadTitleDatabase);
  connect(catalogue, &CatalogueGrid::EditRequested, this, &MainWindow::EditCatalogueRow);
  // Read at each call, so the editor gets the colour ApplyDisplayDepth sets later, not the one
  // that stood when the features were connected.
  colourEditor_->SetHighlight([catalogue] { return catalogue->Highlight().normal; });
  connect(colourEditor_.get(), &ColourEditorController::UserIniWritten, this,
          &MainWindow::UserIniWritten);
}

// Page changes before start-up has finished are ignored, as the session's data is not ready for
// them.
void MainWindow::UpperPageChanged(int page) {
  if (!created_) return;
  catalogue_->PageChanged(page);
  // Laid out on the event loop's next turn, the page's grid has its real width then.
  QTimer::singleShot(0, this, &MainWindow::FitSramColumnsOnShow);
  // Both fits are queued whatever page was chosen; each returns at once when its own grid is not
  // visible.
  QTimer::singleShot(0, this, &MainWindow::FitCatalogueColumnsOnShow);
}

void MainWindow::LowerPageChanged(int page) {
  // Page 1 is the patch page. It is brought up to date for the selected game when it comes to the
  // front.
  if (page == 1) multiRom_->ShowPatchesForSelectedGame();
}

void MainWindow::SplitterMoved() {
  // A dragged height is noted at once, because FormResize starts from upperHeight_. Otherwise the
  // next resize would put the handle back where it stood before the drag.
  upperHeight_ = upperTabs_->height();
  ApplySplitterRule();
}

void MainWindow::EditCatalogueRow() {
  colourEditor_->OpenForCatalogueRow(catalogue_->CurrentRow());
}

void MainWindow::UserIniWritten() {
  // The titles are read again before the repaint, so the rows are drawn with the new ones.
  catalogue_->ReloadTitleDatabase();
  catalogue_->RepaintCatalogue();
}

void MainWindow::ShowDumper() {
  // Without a linker the request is dropped without a message.
  if (dumper_ != nullptr) dumper_->ShowDumper();
}

void MainWindow::KeepLogFolder(const QString& folder) {
  session_.settings.logDir = folder.toStdString();
}

// These accessors and forwards reach straight into the controllers, so they may be used only after
// MakeFeatures has run. What they return stays owned by its controller or the widget tree.
CatalogueGrid* MainWindow::CatalogueView() const { return catalogue_->Grid(); }
CartPanel* MainWindow::CartridgePanel() const { return cart_->Panel(); }
ProgressWindow* MainWindow::ProgressBox() const { return catalogue_->Progress(); }
OptionsDialog* MainWindow::Options() const { return catalogue_->Options(); }
QTimer& MainWindow::PollTimer() { return cart_->PollTimer(); }
QTimer& MainWindow::DeferredLoadTimer() { return catalogue_->DeferredLoadTimer(); }
int MainWindow::ProgressWindowShows() const { return catalogue_->ProgressWindowShows(); }
void MainWindow::RunDeferredLoad() { catalogue_->RunDeferredLoad(); }
void MainWindow::PollLinker() { cart_->PollLinker(); }
bool MainWindow::IdleWorkRunning() const { return catalogue_->IdleWorkRunning(); }
void MainWindow::RescanSearchFolders() { catalogue_->RescanSearchFolders(); }
void MainWindow::ReloadTitleDatabase() { catalogue_->ReloadTitleDatabase(); }
void MainWindow::OpenOptions() { catalogue_->OpenOptions(); }
void MainWindow::SortByHeading(int gridColumn) { catalogue_->SortByHeading(gridColumn); }
void MainWindow::ApplyGridScrollBars() { catalogue_->ApplyGridScrollBars(); }

MultiRomPage* MainWindow::ListPage() const { return multiRom_->Page(); }
MultiRomGrid* MainWindow::ListGrid() const { return multiRom_->Grid(); }
CompactBar* MainWindow::CompactListBar() const { return multiRom_->Bar(); }
PatchPage* MainWindow::Patches() const { return multiRom_->Patches(); }
ShareWarning* MainWindow::ShareWarningBox() const { return multiRom_->Warning(); }
PreviewWindow* MainWindow::Preview() const { return multiRom_->Preview(); }
SramPage* MainWindow::SramTab() const { return sram_->Page(); }
BackupsDialog* MainWindow::Backups() const { return sram_->Backups(); }
// Null when the window was made without a linker, so callers must test it.
DumperWindow* MainWindow::DumperBox() const { return dumper_ ? dumper_->Window() : nullptr; }
ColourEditorWindow* MainWindow::ColourEditorBox() const { return colourEditor_->Window(); }
sram::SramManager* MainWindow::SramManagerOrNull() const { return sram_->Manager(); }

// Holds or releases the linker poll and the catalogue's idle work together, so that neither runs
// in the middle of what the caller is doing.
void MainWindow::HoldTimers(bool held) {
  cart_->HoldPoll(held);
  catalogue_->HoldIdleWork(held);
}

void MainWindow::ShowTitle(const QString& title) { setWindowTitle(title); }

// Needs cart_ and catalogue_, whose panel and slots it uses. The column has no parent until the
// constructor adds it to the row.
QWidget* MainWindow::MakeRightColumn() {
  auto* right = new QWidget;
  right->setFixedWidth(kRightColumnWidth);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(cart_->Panel());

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
  // Adding the buttons to the layout makes them children of Panel15, which then deletes them.
  for (QToolButton* b : {rescan, ini, dumper, options}) tools->addWidget(b);
  connect(rescan, &QToolButton::clicked, catalogue_.get(),
          &CatalogueController::RescanSearchFolders);
  connect(ini, &QToolButton::clicked, catalogue_.get(), &CatalogueController::ReloadTitleDatabase);
  connect(dumper, &QToolButton::clicked, this, &MainWindow::RomDumperRequested);
  connect(options, &QToolButton::clicked, catalogue_.get(), &CatalogueController::OpenOptions);
  column->addWidget(panel15);
  // Takes the spare height, which keeps the panel and tools at the top and the logo at the bottom.
  column->addStretch();

  logo_ = new QLabel(right);
  logo_->setObjectName(QStringLiteral("Image1"));
  logo_->setPixmap(art::Logo());
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setAccessibleName(QStringLiteral("VELTOR"));
  column->addWidget(logo_);
  return right;
}

// Call once, after construction and before the window is shown normally. False means the session
// refused to start: the window is minimized, created_ stays false, and a later close saves no
// settings.
bool MainWindow::FormCreate(bool anotherInstanceRunning) {
  // The hooks go in before StartUp, so that the session can already call them while it starts.
  catalogue_->InstallSessionHooks();
  session_.hooks.registerListFiles = [this] { RegisterListFiles(session_, log_); };
  if (!session_.StartUp(anotherInstanceRunning)) {
    showMinimized();
    return false;
  }
  // The log page has been the sink since the constructor, so it also holds the lines written
  // during start-up; the user's log begins empty after them.
  logPage_->ClearLog();
  upperTabs_->setCurrentIndex(0);
  lowerTabs_->setCurrentIndex(0);
  logo_->setToolTip(QStringLiteral("v1.4"));
  ApplySettingsToWidgets();
  // Set once the widgets hold the stored values. From here on closeEvent may read them back, so an
  // earlier setting would risk saving the widgets' defaults over the user's.
  created_ = true;
  cart_->StartPolling(session_.settings.record.scanInterval);
  return true;
}

// The counterpart of ReadBackSettings: what is stored there at close is put back here. The split
// height is the exception, since it needs a laid-out splitter and waits for showEvent.
void MainWindow::ApplySettingsToWidgets() {
  const base::SettingsState& s = session_.settings;
  // A stored size below the minimum, such as the zero of settings not yet written, is raised to
  // it.
  resize(std::max<int>(s.window.width, shell::kMinimumWindowWidth),
         std::max<int>(s.window.height, shell::kMinimumWindowHeight));
  MoveOnScreen(this, QPoint(s.window.left, s.window.top));
  // Comes after the normal size and place are set, so that leaving the maximized state returns to
  // them.
  if (s.window.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  cart_->SetPollInterval(s.record.scanInterval);
  CatalogueGrid* catalogue = catalogue_->Grid();
  catalogue->ApplyColumnOrder(session_.state.columnOrder);
  ListGrid()->ApplyColumnOrder(session_.state.columnOrder);
  // One buffer serves both grids in turn: the catalogue's widths are handed over before the list's
  // overwrite them. Each stored set must fit the nine columns, as the copy does not check.
  std::array<int, 9> widths{};
  std::copy(s.sortGridWidths.begin(), s.sortGridWidths.end(), widths.begin());
  catalogue->SetColumnWidths(widths);
  std::copy(s.stringGrid1Widths.begin(), s.stringGrid1Widths.end(), widths.begin());
  ListGrid()->SetColumnWidths(widths);
  for (int c = 0; c < 2; ++c) {
    const int w = s.stringGrid2Widths[static_cast<std::size_t>(c)];
    // Zero or less counts as no stored width, and the column keeps the one it has.
    if (w > 0) sram_->Page()->Grid()->setColumnWidth(c, w);
  }
  folders_->ShowSearchFolders();
  logPage_->SetFolder(QString::fromStdString(s.logDir));
  catalogue_->ApplyGridScrollBars();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The rest runs once, at the first show after a successful FormCreate. The minimized show of a
  // refused start leaves here with shown_ still false.
  if (shown_ || !created_) return;
  shown_ = true;
  // Its frame is known now: the stored place is checked again with it.
  if (!isMaximized()) MoveOnScreen(this, pos());
  // The upper tab set takes the stored split height, the lower one the rest.
  SetUpperTabsHeight(session_.settings.splitHeight);
  // Zero means no reference yet: the hidden SRAM page has no real width. The first visit to it
  // takes the width without scaling the columns.
  refSramGridWidth_ = sram_->Page()->Grid()->isVisible() ? sram_->Page()->Grid()->width() : 0;
  // With this and the window height above zero FormResize starts to work; the resizes before the
  // first show leave the columns and the split alone.
  refCatalogueWidth_ = catalogue_->Grid()->width();
  refWindowHeight_ = height();
  ApplySplitterRule();
  ApplyDisplayDepth();
  session_.BeginPolling({});
  // The deferred load is started last, when sizes, colours and polling are in place.
  catalogue_->StartDeferredLoad();
}

// Without a screen a depth of 24 bits is assumed. Both counters get the colour, since the splitter
// decides which of them is seen.
void MainWindow::ApplyDisplayDepth() {
  const QScreen* screen = this->screen();
  const shell::DepthColours c =
      shell::DisplayDepthColours(screen != nullptr ? screen->depth() : 24);
  catalogue_->Grid()->Highlight().normal = c.highlight;
  catalogue_->Grid()->Highlight().selected = c.highlightSelected;
  multiRom_->Page()->Counter()->SetUnlitColour(c.ledUnlit);
  multiRom_->Bar()->Counter()->SetUnlitColour(c.ledUnlit);
}

void MainWindow::BringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// Has to follow each change of the split, by drag, resize or first show. The two visibilities are
// opposites, so the list keeps one of its two forms on screen.
void MainWindow::ApplySplitterRule() {
  const bool lower = shell::LowerTabsShown(splitter_->height(), upperTabs_->height());
  lowerTabs_->setVisible(lower);
  multiRom_->Bar()->setVisible(!lower);
}

// Sets the split by the height wanted for the upper part. The handle's width comes off first: in a
// splitter 605 high with a handle of 5, 600 are shared, and a height of 400 leaves 200 for the
// lower part.
void MainWindow::SetUpperTabsHeight(int height) {
  const int total = splitter_->height() - splitter_->handleWidth();
  const int upper = std::clamp(height, upperTabs_->minimumHeight(), std::max(0, total));
  splitter_->setSizes({upper, std::max(0, total - upper)});
  // Read back from the widget, as the splitter may settle on another height than the one asked
  // for.
  upperHeight_ = upperTabs_->height();
}

// Makes up for resizes missed while the page was hidden. If the reference is 800 and the grid is
// now 1000 wide, the two columns are scaled from 800 to 1000.
void MainWindow::FitSramColumnsOnShow() {
  QTableView* grid = sram_->Page()->Grid();
  if (!grid->isVisible()) return;
  if (refSramGridWidth_ > 0 && grid->width() != refSramGridWidth_) {
    const std::vector<int> scaled = shell::ScaleColumnsToWidth(
        {grid->columnWidth(0), grid->columnWidth(1)}, grid->width(), refSramGridWidth_);
    for (int c = 0; c < 2; ++c) grid->setColumnWidth(c, scaled[static_cast<std::size_t>(c)]);
  }
  // Kept as the new reference even when nothing was scaled, so the next change is measured from
  // the width the columns now fit.
  refSramGridWidth_ = grid->width();
}

// The catalogue's catching up works like the SRAM grid's, but the list grid gets the same widths,
// which keeps the columns of both grids in step.
void MainWindow::FitCatalogueColumnsOnShow() {
  CatalogueGrid* grid = catalogue_->Grid();
  if (!grid->isVisible() || refCatalogueWidth_ <= 0) return;
  if (grid->width() != refCatalogueWidth_) {
    const std::array<int, 9> widths = grid->ColumnWidths();
    // The last argument is the part of the grid the columns can't use, such as frame and scroll
    // bar: a grid of 620 with a viewport of 600 passes 20.
    const std::vector<int> scaled =
        shell::ScaleColumnsInside({widths.begin(), widths.end()}, grid->width(), refCatalogueWidth_,
                                  grid->width() - grid->viewport()->width());
    std::array<int, 9> fitted{};
    std::copy_n(scaled.begin(), std::min<std::size_t>(9, scaled.size()), fitted.begin());
    grid->SetColumnWidths(fitted);
    ListGrid()->SetColumnWidths(fitted);
  }
  refCatalogueWidth_ = grid->width();
}

std::array<int, 9> MainWindow::CatalogueWidths() const {
  return catalogue_->Grid()->ColumnWidths();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  // The base class goes first, so FormResize works from the window's new state.
  QMainWindow::resizeEvent(event);
  FormResize();
}

// Collects the present sizes and the references, lets the shell's rule work out the new split and
// columns, and applies them. Before the first show there are no references and nothing is done.
void MainWindow::FormResize() {
  if (refCatalogueWidth_ <= 0 || refWindowHeight_ <= 0) return;
  shell::ResizeInput in;
  in.windowHeight = frameGeometry().height();
  in.clientHeight = height();
  // The splitter has handed the new room out already; the rule starts from where it stood.
  in.upperTabsHeight = upperHeight_;
  // The reference was stored without the frame, while windowHeight includes it. Adding the present
  // frame makes them comparable: a reference of 700 under a frame of 30 counts as 730.
  in.refWindowHeight = refWindowHeight_ + (frameGeometry().height() - height());
  // The catalogue grid too takes part only while its page is shown (a hidden page keeps a stale
  // width); it catches up when shown again.
  CatalogueGrid* catalogue = catalogue_->Grid();
  const bool catalogueShown = catalogue->isVisible();
  // Hidden, width and reference are both 1, so the rule sees no change of width for the catalogue.
  in.catalogueWidth = catalogueShown ? catalogue->width() : 1;
  in.refCatalogueWidth = catalogueShown ? refCatalogueWidth_ : 1;
  in.catalogueChrome = catalogueShown ? catalogue->width() - catalogue->viewport()->width() : 0;
  QTableView* sramGrid = sram_->Page()->Grid();
  // A page that is not shown has not been laid out: its width is a stale one, so the SRAM grid
  // takes part only while it is visible (its reference is a width it really had).
  const bool sramShown = sramGrid->isVisible();
  // The page may become visible before its queued fit has run; its present width then serves as
  // the reference, and this pass sees no change for it.
  if (sramShown && refSramGridWidth_ <= 0) refSramGridWidth_ = sramGrid->width();
  in.sramGridWidth = sramShown ? sramGrid->width() : 1;  // hidden: its columns stay as they are
  in.refSramGridWidth = sramShown ? refSramGridWidth_ : 1;
  in.sramColumns = {sramGrid->columnWidth(0), sramGrid->columnWidth(1)};
  const std::array<int, 9> widths = catalogue_->Grid()->ColumnWidths();
  in.catalogueColumns.assign(widths.begin(), widths.end());
  const shell::ResizeResult out = shell::FormResize(in);
  // The references stay as they were, so the next resize is measured from the same start and a
  // change not applied now is not lost.
  if (!out.applied) return;
  // References move only for a grid that took part. Moving a hidden one's would make the fit on
  // its next show miss the change.
  if (catalogueShown) refCatalogueWidth_ = catalogue->width();
  refWindowHeight_ = height();
  if (sramShown) refSramGridWidth_ = sramGrid->width();
  for (int c = 0; c < 2 && c < static_cast<int>(out.sramColumns.size()); ++c) {
    sramGrid->setColumnWidth(c, out.sramColumns[static_cast<std::size_t>(c)]);
  }
  std::array<int, 9> scaled{};
  std::copy_n(out.catalogueColumns.begin(), std::min<std::size_t>(9, out.catalogueColumns.size()),
              scaled.begin());
  catalogue_->Grid()->SetColumnWidths(scaled);
  ListGrid()->SetColumnWidths(scaled);
  // The new height must be set before ApplySplitterRule, which decides from the upper tabs' actual
  // height.
  SetUpperTabsHeight(out.upperTabsHeight);
  ApplySplitterRule();
}

// Does the locking itself, without counting; callers go through LockMainControls and
// UnlockMainControls so that nested locks don't release each other.
void MainWindow::SetMainControlsEnabled(bool enabled) {
  const shell::LockedControls& locked = shell::MainControlsToLock();
  for (std::string_view name : locked.dropTargets) {
    const QString objectName = QString::fromLatin1(name.data(), static_cast<int>(name.size()));
    for (QWidget* w : findChildren<QWidget*>(objectName)) {
      // The search also finds widgets in dialogs owned by this window. Those belong to another
      // top-level window and keep their state.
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
      // The hint is saved before it is cleared. A second lock finds an empty tool tip and leaves
      // the saved text alone, so unlocking can still bring it back.
      if (!enabled && !w->toolTip().isEmpty()) w->setProperty("veltorHint", w->toolTip());
      // On unlock the saved hint returns; a button that has none saved keeps the tool tip it has.
      w->setToolTip(enabled ? (hint.isEmpty() ? w->toolTip() : hint) : QString());
    }
  }
  // Locked, the handle shows the cursor of the window under it (no resize arrows), without a
  // cursor of its own to be loaded from the theme.
  if (enabled) {
    // Handle 1 is the one between the two panes; Qt keeps handle 0 hidden.
    splitter_->handle(1)->setCursor(Qt::SplitVCursor);
  } else {
    splitter_->handle(1)->unsetCursor();
  }
}

// Locks nest. With two holders the depth goes 0, 1, 2; the first unlock brings it to 1 and the
// controls stay locked, the second to 0 and they are released.
void MainWindow::LockMainControls() {
  if (lockDepth_++ == 0) SetMainControlsEnabled(false);
}

void MainWindow::UnlockMainControls() {
  // An unlock without a lock is ignored, so the depth can't fall below zero and spoil the next
  // lock.
  if (lockDepth_ == 0) return;
  if (--lockDepth_ == 0) SetMainControlsEnabled(true);
}

// The test to make before starting an action. A refusal leaves a line in the debug log and shows
// no box.
bool MainWindow::MayStart(shell::Action action) {
  if (session_.MayStart(action)) return true;
  log_.LogDebug("Not now: " + std::string(shell::ActionName(action)) + ".");
  return false;
}

void MainWindow::BusyStateChanged() {
  const shell::BusyState busy = session_.Busy();
  // A scan, a build or a poll doesn't lock the controls here; the operations that hold the linker
  // for long do.
  const bool operation = busy == shell::BusyState::kFlash || busy == shell::BusyState::kDump ||
                         busy == shell::BusyState::kSram;
  // Compared with the last state, so each operation takes exactly one lock. Going straight from a
  // dump to a flash changes nothing, and the one unlock at the end still balances.
  if (operation != operationLocked_) {
    operationLocked_ = operation;
    operation ? LockMainControls() : UnlockMainControls();
  }
  // The change may be the end of the work a postponed close was waiting for.
  CloseWhenIdle();
}

// Pairs with EndAction. While the depth is above zero the window stays open even if the session is
// idle between two steps of the action.
void MainWindow::BeginAction() { ++actionDepth_; }

void MainWindow::EndAction() {
  if (actionDepth_ > 0) --actionDepth_;
  CloseWhenIdle();
}

void MainWindow::CloseWhenIdle() {
  // Three things must hold: a close was asked for, no action is open and the session is idle. It
  // is therefore harmless to call this after any change of state.
  if (!closeWhenIdle_ || actionDepth_ > 0 || session_.Busy() != shell::BusyState::kIdle) return;
  // From the event loop, once the operation's caller has returned as well.
  QTimer::singleShot(0, this, [this] {
    // Tested again, because a new action or operation may have begun before the timer fired.
    if (closeWhenIdle_ && actionDepth_ == 0 && session_.Busy() == shell::BusyState::kIdle) close();
  });
}

// Decides by the kind of work whether to ask, stop or just wait. Answering no to a question leaves
// closeWhenIdle_ as it was, and the work goes on.
void MainWindow::AskToCloseWhileBusy() {
  switch (session_.Busy()) {
    case shell::BusyState::kFlash:
      // Yes stops the flash after the bank being written; the window closes once it has.
      if (CurrentDialogs().AskYesNo(this, QStringLiteral("VELTOR"),
                                    QStringLiteral("A flash is running. Stop it and close?"))) {
        // Noted before the stop is requested, so that the end of the flash already finds the wish
        // to close.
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
      // A scan is told to stop without a question, and the close follows when it has ended.
      session_.state.flags.scanStopRequested = true;
      closeWhenIdle_ = true;
      break;
    case shell::BusyState::kBuild:
    case shell::BusyState::kPoll:
    case shell::BusyState::kIdle:
      closeWhenIdle_ = true;  // an action's tail, or the poll: a moment
      break;
  }
  // The work may have ended while the box was open, before closeWhenIdle_ was set. Without this
  // call no further change might come to trigger the close.
  CloseWhenIdle();
}

// Must run while the widgets still exist and before the session saves.
void MainWindow::ReadBackSettings() {
  base::SettingsState& s = session_.settings;
  s.splitHeight = upperTabs_->height();
  s.window.maximized = isMaximized();
  // Maximized, the present geometry is the screen's. The stored one is left alone, so the window
  // can later return to its normal size.
  if (!s.window.maximized) {
    s.window.top = y();
    s.window.left = x();
    s.window.height = height();
    s.window.width = width();
  }
  const std::array<int, 9> widths = catalogue_->Grid()->ColumnWidths();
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

// A close goes one of three ways: accepted at once when closing has already been done, refused and
// postponed while work is running, or carried through with saving and shutdown.
void MainWindow::closeEvent(QCloseEvent* event) {
  // A second close event must not save and shut down the session again.
  if (closing_) {
    event->accept();
    return;
  }
  // A window whose start was refused skips this test and can be closed straight away.
  if (created_ && (actionDepth_ > 0 || session_.Busy() != shell::BusyState::kIdle)) {
    event->ignore();
    AskToCloseWhileBusy();
    return;
  }
  closing_ = true;
  closeWhenIdle_ = false;
  // The timers' work is stopped before anything is saved, so that no poll or idle step changes the
  // session's state in between.
  cart_->Stop();
  catalogue_->Stop();
  // The windows built so far (the others were never shown).
  if (ShareWarning* w = multiRom_->WarningIfBuilt()) w->hide();
  if (Preview() != nullptr) Preview()->close();
  if (dumper_ != nullptr && dumper_->WindowIfBuilt() != nullptr) dumper_->WindowIfBuilt()->hide();
  if (ColourEditorWindow* w = colourEditor_->WindowIfBuilt()) w->hide();
  // After a refused start the widgets don't hold the user's settings, so nothing is read back from
  // them. Reading back comes before saving, or the last sizes and widths would be lost.
  if (created_) {
    ReadBackSettings();
    session_.SaveSettingsAtClose();
    session_.KeepListAtExit();
  }
  session_.ShutDown(errors_ != nullptr ? errors_->RuntimeErrorCount() : 0);
  // Looked at after the last saving step, so all failures appear in one box, a line for each. The
  // window closes after it is answered.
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
      // Passed to the cartridge controller whatever is running; repeats from a held key are left
      // out by the test above.
      cart_->RequestStop();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace veltor::app
