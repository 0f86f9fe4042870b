#pragma once

#include <QMainWindow>
#include <memory>

#include "base/activity_log.h"

class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;

namespace veltor::shell {
class AppSession;
}

namespace veltor::app {

class CatalogueModel;

// Form1: the upper tab set (catalogue, SRAM, log, search folders), the splitter and the lower
// tab set (MultiROM list, patches). It only shows the session's state; every decision is the
// core's.
class MainWindow final : public QMainWindow, public base::ActivitySink {
  Q_OBJECT

 public:
  explicit MainWindow(shell::AppSession& session, QWidget* parent = nullptr);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The log page's line for each activity line.
  void OnActivityLine(std::string_view text, std::string_view line) override;
  // The search folder list shown again from the session.
  void ShowSearchFolders();

  QTabWidget* PageControl1() const { return pageControl1_; }
  QTabWidget* PageControl2() const { return pageControl2_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeCataloguePage();
  QWidget* MakeLogPage();
  QWidget* MakeFoldersPage();

  shell::AppSession& session_;
  std::unique_ptr<CatalogueModel> catalogueModel_;
  QSplitter* splitter1_ = nullptr;
  QTabWidget* pageControl1_ = nullptr;
  QTabWidget* pageControl2_ = nullptr;
  QTableView* sortGrid1_ = nullptr;
  QPlainTextEdit* memo3_ = nullptr;
  QListWidget* listBox1_ = nullptr;
  bool shown_ = false;
};

}  // namespace veltor::app
