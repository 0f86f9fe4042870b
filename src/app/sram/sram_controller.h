#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "base/activity_log.h"

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}
namespace veltor::sram {
class SramManager;
struct SramBackup;
}  // namespace veltor::sram

namespace veltor::app {

class ActionHost;
class BackupsDialog;
class SramPage;

// The SRAM page and its backups: the analysis, the transfers of a game's save to and from a
// file, the backups dialog with its restore, and the backup before every write over the
// cartridge's saves. It owns the core's SRAM manager.
class SramController final : public QObject {
  Q_OBJECT

 public:
  SramController(shell::AppSession& session, base::ActivityLog& log, linker::Linker* linker,
                 ActionHost& host, QObject* parent = nullptr);
  ~SramController() override;
  SramController(const SramController&) = delete;
  SramController& operator=(const SramController&) = delete;

  SramPage* Page() const { return page_; }
  // The backups dialog, built the first time it is asked for (the window starts without it).
  BackupsDialog* Backups();
  // Null without a linker.
  sram::SramManager* Manager() const { return manager_.get(); }

  // The analysis (the page's button, the poll's refresh); the transfers of grid row `row` (from
  // 1); the backups.
  void AnalyseSram();
  void SaveSram(int row);
  void LoadSram(int row);
  void ShowBackups();
  bool RestoreBackup(const sram::SramBackup& backup);
  // Before a flash or a save file goes over the cartridge's saves: the whole SRAM kept (when
  // SramBackup is on); false, after an error box saying so, when it could not be.
  bool BackUpSramBeforeWrite();
  // A transfer or a restore is running (the poll's refresh leaves the page alone).
  bool Busy() const { return busy_; }

 private:
  void TransferSram(int row, bool saving);
  // Asks before a file goes over a game's save, naming the game, the file and both sizes.
  bool MayLoadOver(int row, const QString& path);
  void RestoreDefaultWidths();
  QString HowToGoOnWithoutBackup() const;

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker* linker_;
  ActionHost& host_;
  std::unique_ptr<sram::SramManager> manager_;
  SramPage* page_ = nullptr;
  BackupsDialog* backups_ = nullptr;
  bool busy_ = false;
};

}  // namespace veltor::app
