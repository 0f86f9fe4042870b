#pragma once

#include <string_view>

#include "base/runtime_error_report.h"

class QWidget;

namespace veltor::linker {
class Linker;
}

namespace veltor::app {

// The flash's and the build's error boxes, through the window's dialogs. None while a cartridge
// operation holds the linker: a modal box opened inside its pump would hold it still until
// answered (the refusal's line is in the log).
class FlashErrorBox final : public base::ErrorBox {
 public:
  FlashErrorBox(QWidget* parent, const linker::Linker* linker) : parent_(parent), linker_(linker) {}
  void ShowError(std::string_view text) override;

 private:
  QWidget* parent_;
  const linker::Linker* linker_;
};

}  // namespace veltor::app
