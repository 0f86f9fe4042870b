#include "linker/flash_writer.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "rom/rom_header.h"
#include "rom/stripping.h"

namespace veltor::linker {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

void ImageFlasher::FlashImageFile(const std::filesystem::path& path) {
  last_ = Outcome{};
  base::ActivityLog& log = linker_.Log();
  LinkerFlags& flags = linker_.flags;
  LinkerIndicators& ui = linker_.indicators;
  auto refuse = [&](const char* logText, const char* boxText) {
    log.LogActivity(logText);
    errorBox_.ShowError(boxText);
  };
  // The second check always runs, even after the first refused.
  const bool busy = flags.flashInProgress;
  if (busy) refuse("FLASH ERROR: Paravox busy.", "ERROR: Paravox busy.");
  if (!flags.linkerUsable) {
    refuse("FLASH ERROR: Paravox not enabled.", "ERROR: Paravot not enabled.");
    return;
  }
  if (busy) return;
  if (linker_.cartSizeMbit == 0) {
    refuse("FLASH ERROR: No Flashcart inserted.", "ERROR: No Flashcart inserted.");
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    refuse("FLASH ERROR: File does not exist.", "ERROR: File does not exist.");
    return;
  }
  if (!rom::ReadRomHeader(path, files_).valid) {
    refuse("FLASH ERROR: This is not a valid GB-File.", "ERROR: This is not a valid GB-File.");
    return;
  }
  const std::uint64_t size = rom::StrippedSize(path);
  const std::uint64_t capacity = linker_.cartSizeMbit == 4    ? 524288
                                 : linker_.cartSizeMbit == 16 ? 2097152
                                                              : 8388608;
  if (size > capacity) {
    refuse("FLASH ERROR: ROM doesn't fit on cart", "ERROR: ROM doesn't fit.");
    return;
  }

  last_.started = true;
  if (forgetDumperTitle) forgetDumperTitle();
  linker_.WaitWhileLinkerBusy();
  ui.gaugeHint = true;
  flags.flashInProgress = true;
  flags.linkerBusy = true;
  if (setTimers) setTimers(false);
  ui.label4Visible = true;

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "rb"));
  const int n = static_cast<int>(size / 16384);
  last_.banks = n;
  log.LogActivity("");
  log.LogActivity("Flashing \"" + path.filename().string() + "\" : " + std::to_string(size) +
                  " bytes (" + std::to_string(n) + " banks)");
  ui.gaugeMax = n + 1;
  LinkerResult r = result::kOk;
  int bank = 0;
  for (; bank < n; ++bank) {
    ui.label4 = "Flashing ...";
    ui.gaugeProgress = bank + 1;
    const std::string percent = std::to_string(bank * 100 / n) + " %";
    ui.gaugeCaption = percent;
    if (setTitle) setTitle("Flashing ... " + percent + " - VELTOR");
    linker_.Timing().Pump().ProcessMessages();
    // A file that ends inside its last bank (its stripped size is rounded up to 32 KiB) gives
    // erased bytes for the rest, as an erased chip would hold.
    std::fill_n(linker_.bankBuffer.begin(), 16384, 0xFF);
    if (file) {
      const std::size_t got = std::fread(linker_.bankBuffer.data(), 1, 16384, file.get());
      (void)got;
    }
    r = linker_.ProgramBank(static_cast<std::uint16_t>(bank));
    if (r != result::kOk || flags.abortRequested) break;
  }
  if (setTimers) setTimers(true);
  if (flags.abortRequested) {
    ui.label4 = "Abort by user";
    log.LogActivity("Flash-process aborted by user.");
    flags.abortRequested = false;
  } else if (r != result::kOk) {
    ui.label4 = "Write Error";
    last_.failedBank = bank + 1;
    log.LogActivity("EEPROM write Error at bank " + std::to_string(bank + 1));
  } else {
    ui.gaugeCaption = "100 %";
    ui.gaugeProgress = n + 1;
    ui.label4 = "MultiROM flashed OK";
    log.LogActivity("MultiROM flashed OK");
    last_.ok = true;
  }
  file.reset();
  log.LogActivity("");
  if (setTitle) setTitle("VELTOR");
  linker_.sramAnalysed = false;
  if (linker_.sramAnalysisStale) linker_.sramAnalysisStale();
  flags.linkerBusy = false;
  flags.flashInProgress = false;
  ui.gaugeHint = false;
  last_.label = ui.label4;
}

}  // namespace veltor::linker
