#include "linker/flash_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/errors.h"
#include "base/file_handle.h"
#include "linker/flash_chip_table.h"
#include "rom/menu_table.h"
#include "rom/rom_header.h"
#include "rom/stripping.h"

namespace veltor::linker {

namespace {
using base::FilePtr;
}  // namespace

void ImageFlasher::Refuse(const char* logText, const char* boxText) {
  linker_.Log().LogActivity(logText);
  errorBox_.ShowError(boxText);
}

bool ImageFlasher::CheckLinker() {
  const LinkerFlags& flags = linker_.flags;
  // The second check always runs, even after the first refused. Busy is any cartridge operation
  // holding the linker: a flash started inside a dump's pump would leave a dump of old and new
  // banks.
  const bool busy = flags.flashInProgress || flags.operation != CartOperation::kNone;
  if (busy) Refuse("FLASH ERROR: Paravox busy.", "ERROR: Paravox busy.");
  if (!flags.linkerUsable) {
    Refuse("FLASH ERROR: Paravox not enabled.", "ERROR: Paravot not enabled.");
    return false;
  }
  if (busy) return false;
  if (linker_.cartSizeMbit == 0) {
    Refuse("FLASH ERROR: No Flashcart inserted.", "ERROR: No Flashcart inserted.");
    return false;
  }
  return true;
}

void ImageFlasher::FlashImageFile(const std::filesystem::path& path) {
  // A flash asked for while one runs is refused below; the running one's outcome stays its own.
  if (!linker_.flags.flashInProgress) last_ = Outcome{};
  if (!CheckLinker()) return;
  // Looked at before opening: opening a FIFO would wait for a writer.
  std::error_code ec;
  FilePtr file;
  if (std::filesystem::is_regular_file(path, ec)) file.reset(std::fopen(path.c_str(), "rb"));
  if (!file) {
    Refuse("FLASH ERROR: File does not exist.", "ERROR: File does not exist.");
    return;
  }
  FlashOpenImage(file.get(), path.filename().string());
}

void ImageFlasher::FlashOpenImage(std::FILE* file, const std::string& shownName) {
  // A flash asked for while one runs is refused below; the running one's outcome stays its own.
  if (!linker_.flags.flashInProgress) last_ = Outcome{};
  if (!CheckLinker()) return;
  base::ActivityLog& log = linker_.Log();
  LinkerFlags& flags = linker_.flags;
  LinkerIndicators& ui = linker_.indicators;
  // Everything below reads this handle: what is checked is what is flashed, and a file that
  // shrinks meanwhile is noticed rather than flashed as erased banks.
  std::array<std::uint8_t, rom::kHeaderBytes> head{};
  long end = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
  const std::uint64_t fileSize = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  bool headRead = false;
  if (fileSize >= rom::kMinValidFileSize && std::fseek(file, 0, SEEK_SET) == 0) {
    headRead = std::fread(head.data(), 1, head.size(), file) == head.size();
  }
  if (!headRead || !rom::IsLogoValid(rom::ParseRomHeader(head))) {
    Refuse("FLASH ERROR: This is not a valid GB-File.", "ERROR: This is not a valid GB-File.");
    return;
  }
  std::uint64_t size = 0;
  try {
    size = rom::StrippedSizeOfStream(file, shownName);
  } catch (const base::FileError&) {
    Refuse("FLASH ERROR: This is not a valid GB-File.", "ERROR: This is not a valid GB-File.");
    return;
  }
  const FlashChipInfo* chip = FlashChipOf(linker_.cartSizeMbit);
  const std::uint64_t capacity = chip != nullptr ? chip->Bytes() : 0;
  if (size > capacity) {
    Refuse("FLASH ERROR: ROM doesn't fit on cart", "ERROR: ROM doesn't fit.");
    return;
  }
  if (beforeWrite && !beforeWrite()) return;
  const bool rewound = std::fseek(file, 0, SEEK_SET) == 0;

  // Held to the end of this function; a poll running in the pump is waited for.
  const LinkerClaim claim(linker_, CartOperation::kFlash);
  if (!claim.Held()) {
    Refuse("FLASH ERROR: Paravox busy.", "ERROR: Paravox busy.");
    return;
  }
  last_.started = true;
  if (forgetDumperTitle) forgetDumperTitle();
  ui.gaugeHint = true;
  flags.flashInProgress = true;
  flags.linkerBusy = true;
  if (setTimers) setTimers(false);
  ui.statusVisible = true;
  // Ctrl+C reaches this flash, and only while it runs.
  const base::AbortSwitch::Arm armed(linker_.Session().ctrlC, abort_);
  base::ProgressObserver& progress = progress_ != nullptr ? *progress_ : base::NoProgress();

  const int n = static_cast<int>(size / 16384);
  last_.banks = n;
  log.LogActivity("");
  log.LogActivity("Flashing \"" + shownName + "\" : " + std::to_string(size) + " bytes (" +
                  std::to_string(n) + " banks)");
  ui.gaugeMax = n + 1;
  LinkerResult r = result::kOk;
  int bank = 0;
  for (; bank < n; ++bank) {
    ui.statusText = "Flashing ...";
    ui.gaugeProgress = bank + 1;
    const std::string percent = std::to_string(bank * 100 / n) + " %";
    ui.gaugeCaption = percent;
    if (setTitle) setTitle("Flashing ... " + percent + " - VELTOR");
    progress.OnProgress(bank, n, ui.statusText);
    linker_.Timing().Pump().ProcessMessages();
    // A file that ends inside its last bank (its stripped size is rounded up to 32 KiB) gives
    // erased bytes for the rest, as an erased chip would hold.
    std::fill_n(linker_.bankBuffer.begin(), 16384, 0xFF);
    const std::uint64_t at = std::uint64_t{16384} * static_cast<std::uint64_t>(bank);
    const std::size_t want = at >= fileSize ? 0 : std::min<std::uint64_t>(16384, fileSize - at);
    if (!rewound || (want != 0 && std::fread(linker_.bankBuffer.data(), 1, want, file) != want)) {
      r = result::kWriteFailed;  // the file went short since it was checked
      break;
    }
    r = linker_.ProgramBank(static_cast<std::uint16_t>(bank));
    if (r != result::kOk || abort_.Requested()) break;
  }
  // The flash is done only once what holds it is: the virtual linker's cartridge file too.
  std::string unsaved;
  if (r == result::kOk && !abort_.Requested()) {
    try {
      linker_.Protocol().Io().Persist();
    } catch (const base::FileError& e) {
      unsaved = e.what();
    }
  }
  if (setTimers) setTimers(true);
  // The label stays the plain outcome (scripts read it); what the user reads says when the
  // cartridge was the virtual one.
  if (abort_.Requested()) {
    last_.label = "Abort by user";
    log.LogActivity(linker_.OutcomeText("Flash-process aborted by user."));
  } else if (r != result::kOk) {
    last_.failedBank = bank + 1;
    // An unplugged cable or a linker without power reads as all ones, which the chip's status
    // polls take for a failed erase or a timeout: only the linker itself can say it is there.
    if (!linker_.ReprobeLinker()) {
      last_.linkerGone = true;
      last_.label = "Paravox not answering";
      last_.failure = linker_.OutcomeText("Flashing failed at bank " + std::to_string(bank + 1) +
                                          ": Paravox not answering.");
    } else {
      last_.label = "Write Error";
      last_.failure = linker_.OutcomeText("EEPROM write Error at bank " + std::to_string(bank + 1));
    }
    log.LogActivity(last_.failure);
  } else if (!unsaved.empty()) {
    last_.label = "Write Error";
    last_.failure = linker_.OutcomeText("Flashing failed: " + unsaved + ".");
    log.LogActivity(last_.failure);
  } else {
    ui.gaugeCaption = "100 %";
    ui.gaugeProgress = n + 1;
    last_.label = "MultiROM flashed OK";
    log.LogActivity(linker_.OutcomeText(last_.label));
    last_.ok = true;
  }
  // A MultiROM, the list's or a dropped image, whose menu is ours: the player is to know what
  // it will not do on the cartridge (once a run is enough).
  if (last_.ok && rom::menu_table::IsPreviewOnlyMenu(head)) {
    log.LogActivityOnce(rom::menu_table::kPreviewOnlyNote);
  }
  ui.statusText = linker_.OutcomeText(last_.label);
  // A failure stays on the panel, whatever the polls find, until the next cartridge operation.
  ui.outcomeHeld = !last_.failure.empty();
  progress.OnProgress(last_.ok ? n : bank, n, ui.statusText);
  log.LogActivity("");
  if (setTitle) setTitle("VELTOR");
  linker_.sramAnalysed = false;
  if (linker_.sramAnalysisStale) linker_.sramAnalysisStale();
  flags.linkerBusy = false;
  flags.flashInProgress = false;
  ui.gaugeHint = false;
}

}  // namespace veltor::linker
