/*
 * Dumps the cartridge in the linker to a file, bank by bank, and prepares the labels, name and
 * size proposed for it. RefreshDumperHeader sets the default name and the bank count that the
 * other methods use; before it finds a valid header, the name is empty and the count is 2. The
 * refresh and the dump share the linker's bankBuffer, so the refresh stays out while another
 * operation runs, and DumpCartridge claims the linker before its first access.
 */
#include "dumper/rom_dumper.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "base/text_compare.h"
#include "rom/code_tables.h"
#include "rom/hex.h"

namespace veltor::dumper {

namespace {}  // namespace

void RomDumper::RefreshDumperHeader() {
  // Tested before anything is touched, because the next step wipes the buffer that a running
  // operation may still need.
  if (linker_.flags.flashInProgress || linker_.flags.operation != linker::CartOperation::kNone ||
      linker_.scanMethod == linker::ScanMethod::kNone)
    return;
  std::fill(linker_.bankBuffer.begin(), linker_.bankBuffer.end(), 0);
  const rom::RomHeaderSummary h = linker_.ReadCartHeader(0);
  if (rom::IsLogoValid(h)) {
    dumpDefaultName = h.title;
    // The same title read again keeps a bank count the user has set; only a changed title proposes
    // a size.
    const bool newCart = h.title != rememberedTitle;
    rememberedTitle = h.title;
    const int hit =
        titles_.FindTitleEntry(rom::WordToHex(h.globalChecksum), rom::ByteToHex(h.headerChecksum));
    std::optional<std::string> databaseTitle;
    if (hit >= 0) {
      databaseTitle = titles_.Entry(hit).title;
      dumpDefaultName = *databaseTitle;
    }
    labels = rom::MakeDumperHeaderLabels(h, databaseTitle);
    // The clamp holds the proposal within 1..512 whatever the size code gives.
    if (newCart) bankCount = std::clamp<int>(rom::RomSizeBanks(h.romSizeCode), 1, 512);
  } else {
    labels = rom::MakeDumperHeaderLabels(h, std::nullopt);
    // With the title forgotten, the next valid header counts as new even if it is the same
    // cartridge, and its size is proposed again.
    rememberedTitle.clear();
    if (progress_ != nullptr) progress_->OnProgress(0, 0, "");  // the gauge back to its start
  }
}

std::string RomDumper::BankCountText() const {
  // A bank is 16 KiB, or 0.125 Mbit: 64 banks are 8 Mbit.
  return "(= " + rom::FormatFloat(bankCount * 0.125) + " Mbit)";
}

std::string ProposedFileName(std::string_view title) {
  std::string name;
  for (const char ch : title) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) continue;  // the CGB flag, filler, control bytes
    name += ch == '/' ? '_' : ch;
  }
  // Trimmed last, since a dropped flag byte can leave the blanks before it at the end of the name.
  return base::TrimBlanks(name);
}

std::string RomDumper::SuggestedDumpFileName(bool headerTitleAsDefault) {
  return ProposedFileName(headerTitleAsDefault ? linker_.ReadCartHeader(0).title : dumpDefaultName);
}

RomDumper::Outcome RomDumper::DumpCartridge(const std::filesystem::path& file) {
  Outcome out;
  const linker::LinkerClaim claim(linker_, linker::CartOperation::kDump);
  // A refusal returns before the writer exists and before the abort token is armed, so neither the
  // file nor the token is touched.
  if (!claim.Held()) {
    out.refused = true;
    out.caption = claim.Refusal();
    log_.LogActivity("Dumping refused. " + out.caption);
    return out;
  }
  const base::AbortSwitch::Arm armed(linker_.Session().ctrlC, abort_);
  base::ProgressObserver& progress = progress_ != nullptr ? *progress_ : base::NoProgress();
  std::string caption;
  linker_.SetMapperType();
  // Must follow SetMapperType, whose choice it overrides: a cartridge with a known flash size is
  // read as a flash cartridge.
  if (linker_.cartSizeMbit != 0) linker_.mapperType = linker::mapper::kFlash;
  log_.LogActivity("Dumping cart \"" + dumpDefaultName + "\" to \"" + file.string() + "\".");
  base::AtomicFileWriter writer(file);
  // bankCount is a public field, so its range is enforced again here.
  const int n = std::clamp(bankCount, 1, 512);
  progress.OnProgress(0, n, caption);
  for (int i = 0; i < n && !abort_.Requested(); ++i) {
    bool verified = false;
    // Each of up to ten attempts reads the whole bank anew before verifying it. Messages are
    // pumped first, so that a stop request can arrive between attempts.
    for (int attempt = 0; attempt < 10 && !verified; ++attempt) {
      linker_.Timing().Pump().ProcessMessages();
      linker_.ReadRomBank(static_cast<std::uint16_t>(i));
      verified = linker_.VerifyRomBank(static_cast<std::uint16_t>(i)) == linker::result::kOk;
      if (abort_.Requested()) break;
    }
    // A failed bank marks the dump but does not end it; the remaining banks are still read. A bank
    // cut off by a stop request is not counted as a verify error.
    if (!verified && !abort_.Requested()) out.verifyFailed = true;
    // A linker that went away reads as 0xFF, the same every time, so the verify cannot tell:
    // the linker is asked itself, and the dump ends there without this bank.
    if (!linker_.ReprobeLinker()) {
      out.linkerGone = true;
      break;
    }
    // The bank goes into the file whatever the verify said.
    writer.Write(linker_.bankBuffer.data(), 16384);
    ++out.banks;
    out.bytes += 16384;
    // Integer division rounds down: after 3 of 8 banks, 300 / 8 shows 37 %.
    caption = std::to_string((i + 1) * 100 / n) + " %";
    progress.OnProgress(i + 1, n, caption);
  }
  out.aborted = abort_.Requested();
  // What was read is kept (as after a verify error), but never over a file of the same name
  // when nothing at all could be read, and only a whole verified dump replaces one.
  if (out.banks > 0) {
    if (out.Ok()) {
      writer.Commit();
    } else if (const std::filesystem::path written = writer.CommitUnverified(); written != file) {
      // A path other than the chosen one means that the data was put beside an existing file,
      // which the caller and the log must be told.
      out.failedCopy = written;
    }
  }
  // Several of these endings can apply at once. Each logs its line, but the caption is
  // overwritten: a verify error replaces a silent linker, and an abort replaces both.
  if (out.linkerGone) {
    log_.LogActivity(linker_.OutcomeText("Dumping failed, Paravox not answering."));
    caption = "Paravox not answering";
  }
  if (!out.verifyFailed && !out.linkerGone && !out.aborted) {
    log_.LogActivity(linker_.OutcomeText("Dump OK."));
    caption = linker_.OutcomeText("100% ... Dump OK");
  }
  if (out.verifyFailed) {
    log_.LogActivity(linker_.OutcomeText("Dumping failed, verify error."));
    caption = "Verify error";
  }
  if (out.aborted) {
    log_.LogActivity(linker_.OutcomeText("Dumping-process aborted by user."));
    caption = "Aborted by user";
  }
  if (!out.failedCopy.empty()) {
    log_.LogActivity("What was read went to \"" + out.failedCopy.string() + "\"; \"" +
                     file.string() + "\" was left as it was.");
  }
  out.caption = caption;
  progress.OnProgress(out.banks, n, caption);
  // Cleared after its last use, or the stop meant for this dump would end the next one before its
  // first bank.
  abort_.Clear();
  return out;
}

}  // namespace veltor::dumper
