#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "base/activity_log.h"

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}
namespace veltor::dumper {
class RomDumper;
}

namespace veltor::app {

class ActionHost;
class DumperWindow;

// The ROM dumper: its window (Form5), the dump's file, its place on screen, the dumped file's
// report. It owns the core's dumper.
class DumperController final : public QObject {
  Q_OBJECT

 public:
  DumperController(shell::AppSession& session, base::ActivityLog& log, linker::Linker& linker,
                   ActionHost& host, QObject* parent = nullptr);
  ~DumperController() override;
  DumperController(const DumperController&) = delete;
  DumperController& operator=(const DumperController&) = delete;

  // Form5, built the first time it is asked for (the window starts without it).
  DumperWindow* Window();
  // Null until then.
  DumperWindow* WindowIfBuilt() const { return window_; }
  // SpeedButton19, a double-click on a cartridge picture.
  void ShowDumper();
  // The poll found the cartridge changed: the header labels read again.
  void RefreshHeader();
  // The window is closing: the running dump stops after its current attempt.
  void RequestStop();
  // The cartridge is read as a new one at the next refresh (its bank count proposed again).
  void ForgetTitle();

 private:
  QString PickDumpFile(const QString& suggested);
  QPoint StoredPosition() const;
  void KeepPosition(QPoint at);
  std::vector<std::string> ReportOnDump(const QString& file, bool& suspect) const;

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker& linker_;
  ActionHost& host_;
  std::unique_ptr<dumper::RomDumper> dumper_;
  DumperWindow* window_ = nullptr;
};

}  // namespace veltor::app
