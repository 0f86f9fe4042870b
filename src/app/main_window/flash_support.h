#pragma once

#include <memory>

#include "app/common/dialogs.h"
#include "app/common/qt_event_pump.h"
#include "base/display_text.h"
#include "base/progress.h"
#include "base/runtime_error_report.h"
#include "linker/flash_writer.h"
#include "platform/process_launcher.h"

namespace veltor::app {

class MainWindow;

// The flash writer's error boxes, through the window's dialogs. None while a cartridge operation
// holds the linker: a modal box opened inside its pump would hold it still until answered (the
// refusal's line is in the log).
class DialogErrorBox final : public base::ErrorBox {
 public:
  DialogErrorBox(QWidget* parent, const linker::Linker* linker)
      : parent_(parent), linker_(linker) {}
  void ShowError(std::string_view text) override {
    if (linker_ != nullptr && (linker_->flags.operation != linker::CartOperation::kNone ||
                               linker_->flags.flashInProgress)) {
      return;
    }
    CurrentDialogs().Error(parent_, QString::fromStdString(base::DisplayText(std::string(text))));
  }

 private:
  QWidget* parent_;
  const linker::Linker* linker_;
};

// The writer, its error boxes, its progress on the cartridge panel and the pump for drops.
class FlashSupport final : public base::ProgressObserver {
 public:
  FlashSupport(MainWindow& window, QWidget* dialogParent, linker::Linker* linker)
      : window_(window), errorBox_(dialogParent, linker) {
    if (linker != nullptr) {
      flasher_ = std::make_unique<linker::ImageFlasher>(*linker, errorBox_);
      flasher_->SetProgress(this);
    }
  }
  void OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) override;
  // The running flash's speed line, while one runs.
  base::ProgressObserver* rate = nullptr;

  MainWindow& window_;
  DialogErrorBox errorBox_;
  std::unique_ptr<linker::ImageFlasher> flasher_;
  QtEventPump pump_;
  platform::SpawnLauncher launcher_;
};

}  // namespace veltor::app
