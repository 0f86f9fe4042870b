/*
 * Polls the linker on a timer and passes the result to the panel, the SRAM page, the dumper and
 * the list. Attach has to come before StartPolling, since a poll uses the list, SRAM controller
 * and tabs unchecked. Polls need both a running timer and polling_.
 */
#include "app/main_window/cart_controller.h"

#include <QTabWidget>

#include "app/dumper/dumper_controller.h"
#include "app/dumper/dumper_window.h"
#include "app/main_window/cart_panel.h"
#include "app/multirom/multirom_controller.h"
#include "app/sram/sram_controller.h"
#include "app/sram/sram_page.h"
#include "linker/linker.h"
#include "shell/app_session.h"
#include "sram/sram_manager.h"

namespace veltor::app {

CartController::CartController(shell::AppSession& session, linker::Linker* linker, QObject* parent)
    : QObject(parent), session_(session), linker_(linker), panel_(new CartPanel) {
  pollTimer_.setObjectName(QStringLiteral("Timer1"));
  pollTimer_.setInterval(1500);
  connect(&pollTimer_, &QTimer::timeout, this, &CartController::PollLinker);
  connect(panel_, &CartPanel::StopRequested, this, &CartController::RequestStop);
}

void CartController::Attach(MultiRomController& list, SramController& sram,
                            DumperController* dumper, const QTabWidget* upperTabs, int sramPage) {
  list_ = &list;
  sram_ = &sram;
  dumper_ = dumper;
  upperTabs_ = upperTabs;
  sramPage_ = sramPage;
}

void CartController::PollLinker() {
  // HoldPoll(false) restarts the timer even after Stop; polling_ then makes its ticks do nothing.
  if (linker_ == nullptr || !polling_) return;
  const bool dumperShown =
      dumper_ != nullptr && dumper_->Window() != nullptr && dumper_->Window()->isVisible();
  const linker::PollOutcome outcome = linker_->PollLinker(
      upperTabs_->currentIndex() == sramPage_, session_.state.flags.loadComplete, dumperShown);
  panel_->Show(linker_->indicators);
  // Clearing comes before the refresh below, so the old cartridge is forgotten before a new one is
  // analysed.
  if (outcome.clearSramPage) {
    sram_->Page()->BeginAnalysis();
    if (sram_->Manager() != nullptr) sram_->Manager()->ForgetCartridge();
    sram_->Page()->ShowManager();
  }
  if (outcome.refreshSramPage && !sram_->Busy()) sram_->AnalyseSram();
  if (outcome.refreshDumper && dumper_ != nullptr) dumper_->RefreshHeader();
  list_->RefreshCapacity();
}

void CartController::StartPolling(int ms) {
  polling_ = true;
  pollTimer_.setInterval(ms);
  pollTimer_.start();
}

void CartController::SetPollInterval(int ms) { pollTimer_.setInterval(ms); }

void CartController::HoldPoll(bool held) {
  if (held) {
    pollTimer_.stop();
  } else {
    // Holds do not nest: one release restarts the timer, and a full interval passes before the
    // next poll.
    pollTimer_.start();
  }
}

void CartController::Stop() {
  polling_ = false;
  pollTimer_.stop();
}

// Only raises the abort flag; the running operation has to notice it.
void CartController::RequestStop() { session_.state.flags.ctrlC.RequestAbort(); }

}  // namespace veltor::app
