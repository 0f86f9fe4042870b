/*
 * Saves a cartridge's SRAM to a file in the program's folder, lists the saved files and writes one
 * back. A backup is a raw image of consecutive 8 KiB banks plus a text file of the same name that
 * describes it; the listing reads that text, and the restore needs only the image. Backup and
 * restore each claim the linker first, then count the banks, and put the linker's mapper type back
 * after the transfer. BackUpBeforeWrite and RestoreWithBackup chain these so that a failed backup
 * stops the write that would follow.
 */
#include "sram/sram_backup.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "linker/flash_chip_table.h"
#include "rom/code_tables.h"

namespace veltor::sram {

namespace fs = std::filesystem;

namespace {

// Shared by the backup and the listing, so both look in the same place.
fs::path BackupFolder(const fs::path& programDir) { return programDir / "backup" / "sram"; }

// Local time in a fixed 15 characters, largest unit first, so comparing two stamps as text
// compares their times. ListSramBackups cuts the stamp out of the file name by this length.
std::string Stamp(std::time_t now) {
  std::tm t{};
  // localtime may return null; the zeroed fields are then formatted instead.
  if (const std::tm* local = std::localtime(&now)) t = *local;
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
  return text;
}

// The header's title as text: printable ASCII only (the last byte of a colour game's title
// field is its CGB flag, and titles are no place for control bytes), blanks trimmed.
std::string CleanTitle(std::string_view title) {
  std::string clean;
  for (char c : title) {
    // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned (too large).
    if (c >= 0x20 && c < 0x7F) clean += c;
  }
  return base::TrimBlanks(clean);
}

// A title as part of a file name: no folder separators, no leading dot.
std::string FileNamePart(std::string title) {
  for (char& c : title) {
    if (c == '/') c = '_';
  }
  while (!title.empty() && title.front() == '.') title.erase(title.begin());
  // ".A/B" becomes "A_B"; a title that is empty or only dots becomes "cartridge".
  return title.empty() ? "cartridge" : title;
}

// Ordinary cartridges: their mapper first (the flash cartridge's is set already).
void SelectCartridge(linker::Linker& linker) {
  if (linker.cartSizeMbit == 0) linker.SetMapperType();
}

}  // namespace

// The number of 8 KiB banks to transfer. A known flash cartridge takes it from the chip table,
// others from the cartridge's header. 0 means no SRAM to the callers: the backup then succeeds
// without a file and the restore refuses.
int CartSramBankCount(linker::Linker& linker) {
  if (linker::FlashChipOf(linker.cartSizeMbit) != nullptr) {
    return linker::SramBanksOf(linker.cartSizeMbit);
  }
  const rom::RomHeaderSummary h = linker.ReadCartHeader(0);
  if (!rom::IsLogoValid(h)) return 0;
  if (h.cartType == 0xFC) return 16;  // the camera's 1024 kbit
  // Whole 8 KiB banks (64 kbit each); the smaller chips fill part of one.
  const int kbit = rom::SramKbit(h.cartType, h.ramSizeCode);
  // Rounds up to whole banks: 16 kbit gives (16 + 63) / 64 = 1 bank, 256 kbit gives 4.
  return kbit == 0 ? 0 : std::max(1, (kbit + 63) / 64);
}

// Reads all banks into memory before any file is created, so a failed read leaves no partial
// backup. On failure `ok` is not set and `error` says why.
BackupOutcome BackUpCartSram(linker::Linker& linker, const catalogue::TitleDatabase& titles,
                             base::ActivityLog& log, const fs::path& programDir, std::time_t now) {
  BackupOutcome out;
  if (!linker.flags.linkerUsable) {
    out.error = "the Paravox does not answer";
    return out;
  }
  // Stays in scope to the end of the function, so the bank reads and the analysis both run under
  // this one claim.
  const linker::LinkerClaim claim(linker, linker::CartOperation::kSramBackup);
  if (!claim.Held()) {
    out.error = claim.Refusal();
    return out;
  }
  const int banks = CartSramBankCount(linker);
  if (banks == 0) {
    // Success without a file: backup.file stays empty, so `ok` alone does not mean that one
    // exists.
    out.ok = true;  // nothing to lose
    return out;
  }
  // SelectCartridge may change the mapper type of an ordinary cartridge, so the old one is put
  // back on the failure path and after the loop.
  const std::uint8_t mapperBefore = linker.mapperType;
  SelectCartridge(linker);
  std::string image;
  image.reserve(static_cast<std::size_t>(banks) * 8192);
  for (int b = 0; b < banks; ++b) {
    const linker::LinkerResult r = linker.ReadSramBankVerified(static_cast<std::uint8_t>(b));
    if (r != linker::result::kOk) {
      linker.mapperType = mapperBefore;
      out.error = r == linker::result::kLinkerGone
                      ? "the Paravox stopped answering at bank " + std::to_string(b)
                      : "bank " + std::to_string(b) + " does not read the same twice";
      return out;
    }
    // The buffer is reused for each bank, so it is copied out before the next read. Bank b thus
    // starts at b x 8192 in the image, the layout RestoreSramBackup relies on.
    image.append(reinterpret_cast<const char*>(linker.bankBuffer.data()), 8192);
  }
  linker.mapperType = mapperBefore;

  // What the saves are: the page's analysis, read only (nothing moved on the cartridge).
  SramManager page(linker, titles, log);
  page.fixUp = false;
  page.quiet = true;
  // The analysis lets the poll run again when it ends; here it runs inside a load or a flash
  // that holds the poll off until its own end.
  const bool pollAllowed = linker.Session().pollAllowed;
  page.AnalyseClaimedCartSram();
  linker.Session().pollAllowed = pollAllowed;
  const rom::RomHeaderSummary h = linker.ReadCartHeader(0);
  SramBackup& backup = out.backup;
  backup.stamp = Stamp(now);
  backup.cartridge = CleanTitle(h.title);
  for (const SramRow& row : page.rows) {
    // Rows without a title are not listed in the description; their bytes are in the image all the
    // same.
    if (row.title.empty()) continue;
    backup.games.push_back(CleanTitle(row.title) + " (" + row.sizeText + ", bank " +
                           std::to_string(row.startBank) + ", slot " + std::to_string(row.slot) +
                           ")");
  }
  const fs::path folder = BackupFolder(programDir);
  std::error_code ec;
  // The error code is not examined; failure is reported through the FileError caught at the writes
  // below.
  fs::create_directories(folder, ec);
  // Two backups in one second (a load, then a flash) each keep their own file.
  const std::string name = backup.stamp + " " + FileNamePart(backup.cartridge);
  backup.file = folder / (name + ".sram");
  // The first free name is taken, starting with " (2)", so an existing backup is not overwritten.
  // If exists() itself fails it answers false and the loop ends.
  for (int n = 2; fs::exists(backup.file, ec); ++n) {
    backup.file = folder / (name + " (" + std::to_string(n) + ").sram");
  }
  // ListSramBackups finds the cartridge and the games by the "Cartridge: " and "Game: " prefixes,
  // so both places must change together.
  std::string about = "Cartridge: " + backup.cartridge + "\r\n";
  about += "Size: " +
           (linker.cartSizeMbit != 0 ? std::to_string(linker.cartSizeMbit) + " Mbit flash"
                                     : std::string(rom::CartTypeText(h.cartType))) +
           "\r\n";
  about += "SRAM banks: " + std::to_string(banks) + "\r\n";
  about += "Taken: " + backup.stamp + "\r\n";
  for (const auto& g : backup.games) about += "Game: " + g + "\r\n";
  try {
    // The image goes first because the listing looks for .sram files and can do without the text.
    // If the text then fails, the outcome is an error although the image is already on disk.
    base::WriteFileAtomically(backup.file, image);
    fs::path text = backup.file;
    // Replaces only the final ".sram", so a dot inside the title stays.
    text.replace_extension(".txt");
    base::WriteFileAtomically(text, about);
  } catch (const base::FileError& e) {
    out.error = e.what();
    return out;
  }
  log.LogActivity(linker.OutcomeText("SRAM backed up to " + backup.file.string() + "."));
  out.ok = true;
  return out;
}

std::vector<SramBackup> ListSramBackups(const fs::path& programDir) {
  std::vector<SramBackup> list;
  std::error_code ec;
  // A folder that does not exist sets ec, which gives an empty list. An error while stepping ends
  // the loop and keeps what was found so far.
  for (fs::directory_iterator it(BackupFolder(programDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() != ".sram") continue;
    SramBackup b;
    b.file = it->path();
    const std::string name = it->path().stem().string();
    b.stamp = name.substr(0, std::min<std::size_t>(15, name.size()));
    fs::path text = it->path();
    text.replace_extension(".txt");
    try {
      for (const auto& line : base::ReadTextLines(text, 64 * 1024)) {
        // 11 and 6 are the lengths of the two prefixes.
        if (line.rfind("Cartridge: ", 0) == 0) b.cartridge = line.substr(11);
        if (line.rfind("Game: ", 0) == 0) b.games.push_back(line.substr(6));
      }
    } catch (const base::FileError&) {
      // Without a readable text the title comes from the file name: 15 characters of stamp, a
      // blank, then the title from index 16. A " (2)" added for uniqueness stays in it.
      b.cartridge = name.size() > 16 ? name.substr(16) : std::string();
    }
    list.push_back(std::move(b));
  }
  // Newest first: by the time in the name, then (within one second) by when it was written.
  auto written = [](const SramBackup& b) {
    std::error_code e;
    // On an error this gives the earliest possible time, so such a file sorts last within its
    // second.
    return fs::last_write_time(b.file, e);
  };
  std::sort(list.begin(), list.end(), [&](const SramBackup& a, const SramBackup& b) {
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    return written(a) > written(b);
  });
  return list;
}

// Answers nullopt on success, otherwise the error text. The file is read before the linker is
// claimed, so an unreadable one never reaches the cartridge.
std::optional<std::string> RestoreSramBackup(linker::Linker& linker, const fs::path& backup,
                                             base::ActivityLog& log) {
  std::string image;
  try {
    image = base::ReadFileBytes(backup, base::file_limit::kSramFile);
  } catch (const base::FileError& e) {
    return std::string(e.what());
  }
  const linker::LinkerClaim claim(linker, linker::CartOperation::kSramRestore);
  if (!claim.Held()) return claim.Refusal();
  const int banks = CartSramBankCount(linker);
  if (banks == 0) return std::string("the cartridge has no SRAM");
  // The size must match exactly: 4 banks need 32768 bytes. This runs before the first write, so a
  // backup of another size changes nothing.
  if (image.size() != static_cast<std::size_t>(banks) * 8192) {
    return backup.string() + " holds " + std::to_string(image.size()) +
           " bytes; this cartridge's SRAM is " + std::to_string(banks * 8192);
  }
  const std::uint8_t mapperBefore = linker.mapperType;
  SelectCartridge(linker);
  for (int b = 0; b < banks; ++b) {
    std::copy_n(image.data() + static_cast<std::size_t>(b) * 8192, 8192,
                reinterpret_cast<char*>(linker.bankBuffer.data()));
    // The first failure ends the restore; the banks before it already hold the backup's data.
    if (linker.WriteSramBankVerified(static_cast<std::uint8_t>(b)) != linker::result::kOk) {
      linker.mapperType = mapperBefore;
      return "bank " + std::to_string(b) + " did not verify";
    }
  }
  linker.mapperType = mapperBefore;
  // Restored once what holds the cartridge's SRAM is: the virtual linker's file too.
  try {
    linker.Protocol().Io().Persist();
  } catch (const base::FileError& e) {
    return std::string(e.what());
  }
  log.LogActivity(linker.OutcomeText("SRAM restored from " + backup.string() + "."));
  return std::nullopt;
}

BackupStep BackUpBeforeWrite(linker::Linker& linker, const catalogue::TitleDatabase& titles,
                             base::ActivityLog& log, const fs::path& programDir, std::time_t now,
                             bool enabled, std::string_view howToGoOn) {
  BackupStep step;
  // With backups switched off or no usable linker, the step goes back as constructed, without a
  // backup or a text.
  if (!enabled || !linker.flags.linkerUsable) return step;
  const BackupOutcome b = BackUpCartSram(linker, titles, log, programDir, now);
  if (b.ok) {
    step.result = BackupStep::Result::kDone;
    return step;
  }
  step.result = BackupStep::Result::kRefused;
  step.text = "ERROR: The cartridge's SRAM could not be backed up (" + b.error +
              "); nothing was written. " + std::string(howToGoOn);
  return step;
}

std::optional<std::string> RestoreWithBackup(linker::Linker& linker,
                                             const catalogue::TitleDatabase& titles,
                                             base::ActivityLog& log, const fs::path& programDir,
                                             std::time_t now, bool backupEnabled,
                                             std::string_view howToGoOn, const fs::path& backup) {
  // The backup is complete before the restore begins, and each makes its own claim in turn. The
  // new backup takes an unused name, so it cannot replace the file about to be restored.
  const BackupStep step =
      BackUpBeforeWrite(linker, titles, log, programDir, now, backupEnabled, howToGoOn);
  if (!step.MayWrite()) return step.text;
  return RestoreSramBackup(linker, backup, log);
}

}  // namespace veltor::sram
