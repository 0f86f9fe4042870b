#pragma once

#include <QObject>
#include <QTimer>

class QTabWidget;

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
}

namespace veltor::app {

class CartPanel;
class DumperController;
class MultiRomController;
class SramController;

// The cartridge panel and the poll (Timer1): each tick asks the linker what is plugged in, draws
// the panel from it, and hands on what changed (the SRAM page forgets or reads the cartridge
// again, the dumper's header labels, the list's capacity lines). The stop button beside the
// gauge asks the running operation to stop, as Ctrl+C does.
class CartController final : public QObject {
  Q_OBJECT

 public:
  CartController(shell::AppSession& session, linker::Linker* linker, QObject* parent = nullptr);
  CartController(const CartController&) = delete;
  CartController& operator=(const CartController&) = delete;

  // What a poll hands on to; `dumper` is null without a linker. The SRAM page is `sramPage` of
  // `upperTabs`: the poll reads its cartridge again only while it is shown.
  void Attach(MultiRomController& list, SramController& sram, DumperController* dumper,
              const QTabWidget* upperTabs, int sramPage);
  CartPanel* Panel() const { return panel_; }
  QTimer& PollTimer() { return pollTimer_; }

  // Timer1Timer: one poll of the linker, the cartridge panel drawn from it.
  void PollLinker();
  // The poll runs from now on (the window is created), every `ms` milliseconds.
  void StartPolling(int ms);
  void SetPollInterval(int ms);
  // Held off during a cartridge operation, resumed after it; stopped when the window closes.
  void HoldPoll(bool held);
  void Stop();
  void RequestStop();

 private:
  shell::AppSession& session_;
  linker::Linker* linker_;
  MultiRomController* list_ = nullptr;
  SramController* sram_ = nullptr;
  DumperController* dumper_ = nullptr;
  const QTabWidget* upperTabs_ = nullptr;
  int sramPage_ = -1;
  CartPanel* panel_ = nullptr;
  QTimer pollTimer_;
  bool polling_ = false;  // the window is created: a tick polls
};

}  // namespace veltor::app
