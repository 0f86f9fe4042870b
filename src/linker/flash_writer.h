#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/abort.h"
#include "base/progress.h"
#include "base/runtime_error_report.h"
#include "linker/flash_image.h"
#include "linker/linker.h"

namespace veltor::linker {

// Writes an image file onto the inserted flash cartridge, bank by bank from bank 0: the checks,
// the progress on the cartridge panel and in the window title, Ctrl+C between banks, and the
// outcome in the log.
class ImageFlasher final : public FlashWriter {
 public:
  ImageFlasher(Linker& linker, base::ErrorBox& errorBox) : linker_(linker), errorBox_(errorBox) {}

  // Opens the file once, before the checks, and flashes from that handle.
  void FlashImageFile(const std::filesystem::path& image);
  void FlashOpenImage(std::FILE* image, const std::string& shownName) override;

  // The window's side: its title, the poll timer and the idle work, the dumper's remembered
  // title. All optional.
  std::function<void(const std::string&)> setTitle;
  std::function<void(bool enabled)> setTimers;
  std::function<void()> forgetDumperTitle;
  // Once every check has passed and before anything is written (the cartridge's saves kept, for
  // one): false stops the flash there, the hook having said why.
  std::function<bool()> beforeWrite;
  // Bank by bank: done, total and the status line ("Flashing ...", then how it ended).
  void SetProgress(base::ProgressObserver* progress) { progress_ = progress; }

  // How the last flash ended.
  struct Outcome {
    bool started = false;  // the checks passed
    bool ok = false;
    int banks = 0;
    std::optional<int> failedBank;  // counted from 1
    bool linkerGone = false;        // the linker stopped answering: no fault of the chip's
    std::string label;              // Label4's last text
    std::string failure;            // what the log said of a flash that failed, else empty
  };
  const Outcome& Last() const { return last_; }

 private:
  // The checks on the linker and the cartridge; false (after saying why) when one refuses.
  bool CheckLinker();
  void Refuse(const char* logText, const char* boxText);

  Linker& linker_;
  base::ErrorBox& errorBox_;
  Outcome last_;
  base::AbortToken abort_;
  base::ProgressObserver* progress_ = nullptr;
};

}  // namespace veltor::linker
