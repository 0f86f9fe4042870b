#include "app/main_window/main_window.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/catalogue/catalogue_model.h"
#include "base/display_text.h"
#include "shell/app_session.h"

namespace veltor::app {

namespace {

QString Text(std::string_view bytes) { return QString::fromStdString(base::DisplayText(bytes)); }

QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

}  // namespace

MainWindow::MainWindow(shell::AppSession& session, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      catalogueModel_(std::make_unique<CatalogueModel>(session.state.catalogue)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VELTOR"));
  setMinimumSize(640, 430);

  splitter1_ = new QSplitter(Qt::Vertical, this);
  splitter1_->setObjectName(QStringLiteral("Splitter1"));
  splitter1_->setChildrenCollapsible(false);

  pageControl1_ = new QTabWidget(splitter1_);
  pageControl1_->setObjectName(QStringLiteral("PageControl1"));
  pageControl1_->addTab(MakeCataloguePage(), QStringLiteral("ROM"));
  pageControl1_->addTab(Page("TabSheet2"), QStringLiteral("SRAM"));
  pageControl1_->addTab(MakeLogPage(), QString::fromUtf8("履歴"));
  pageControl1_->addTab(MakeFoldersPage(), QString::fromUtf8("ロムフォルダ"));

  pageControl2_ = new QTabWidget(splitter1_);
  pageControl2_->setObjectName(QStringLiteral("PageControl2"));
  pageControl2_->addTab(Page("TabSheet5"), QString::fromUtf8("マルチロム"));
  pageControl2_->addTab(Page("TabSheet6"), QString::fromUtf8("パッチファイル"));

  setCentralWidget(splitter1_);
}

MainWindow::~MainWindow() {
  // The grid lets go of the model before the model lets go of the catalogue.
  sortGrid1_->setModel(nullptr);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // The upper tab set takes the stored split height, the lower one the rest.
  const int split = session_.settings.splitHeight;
  splitter1_->setSizes({split, std::max(1, splitter1_->height() - split)});
}

QWidget* MainWindow::MakeCataloguePage() {
  QWidget* page = Page("TabSheet1");
  sortGrid1_ = new QTableView(page);
  sortGrid1_->setObjectName(QStringLiteral("SortGrid1"));
  sortGrid1_->setModel(catalogueModel_.get());
  sortGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  sortGrid1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sortGrid1_->verticalHeader()->hide();
  sortGrid1_->verticalHeader()->setDefaultSectionSize(18);
  sortGrid1_->horizontalHeader()->setSectionsMovable(true);
  sortGrid1_->setAccessibleName(QStringLiteral("ROM catalogue"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sortGrid1_);
  return page;
}

QWidget* MainWindow::MakeLogPage() {
  QWidget* page = Page("TabSheet3");
  memo3_ = new QPlainTextEdit(page);
  memo3_->setObjectName(QStringLiteral("Memo3"));
  memo3_->setReadOnly(true);
  memo3_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo3_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: lime; }"));
  QFont font = memo3_->font();
  font.setPixelSize(16);
  memo3_->setFont(font);
  memo3_->setAccessibleName(QStringLiteral("Activity log"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo3_);
  return page;
}

QWidget* MainWindow::MakeFoldersPage() {
  QWidget* page = Page("TabSheet4");
  listBox1_ = new QListWidget(page);
  listBox1_->setObjectName(QStringLiteral("ListBox1"));
  listBox1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listBox1_->setAccessibleName(QStringLiteral("Search folders"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(listBox1_);
  ShowSearchFolders();
  return page;
}

void MainWindow::ShowSearchFolders() {
  listBox1_->clear();
  for (const std::string& folder : session_.state.folders.Folders()) {
    listBox1_->addItem(Text(folder));
  }
}

void MainWindow::OnActivityLine(std::string_view /*text*/, std::string_view line) {
  memo3_->appendPlainText(Text(line));
}

}  // namespace veltor::app
