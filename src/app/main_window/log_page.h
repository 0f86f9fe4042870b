#pragma once

#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "base/activity_log.h"

class QMenu;

namespace veltor::app {

// Memo3 on "履歴": the activity lines in lime on black, read-only, with the pop-up menu
// PopupMenu1 (clear, save). The lines are kept as the log wrote them, so a saved log holds
// exactly those bytes. A hidden page takes the lines logged meanwhile when it is shown: laying out
// a line of the text costs more than a scan's work on a folder, and a scan logs one per folder.
class LogPage final : public QPlainTextEdit, public base::ActivitySink {
  Q_OBJECT

 public:
  explicit LogPage(QWidget* parent = nullptr);

  void OnActivityLine(std::string_view text, std::string_view line) override;
  // ClearLog1Click: the page is emptied; the debug file is not touched.
  void ClearLog();
  // SaveLog1Click: asks for a file (SaveDialog3, starting in `folder`) and writes the lines to
  // it. Answers the folder of the file written, empty when nothing was.
  QString SaveLog(const QString& folder);
  const std::vector<std::string>& Lines() const { return lines_; }
  // The page's text with every line logged so far, also those a hidden page has not taken yet.
  QString Text();
  void SetFolder(const QString& folder) { folder_ = folder; }
  const QString& Folder() const { return folder_; }
  QMenu* Menu() const { return menu_; }

 signals:
  // The folder of a saved log, which becomes Log_dir.
  void LogSaved(const QString& folder);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void TakePendingLines();

  std::vector<std::string> lines_;
  QStringList pending_;  // logged while the page was hidden
  QMenu* menu_ = nullptr;
  QString folder_;
};

}  // namespace veltor::app
