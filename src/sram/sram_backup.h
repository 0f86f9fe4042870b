#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "linker/linker.h"
#include "sram/sram_manager.h"

namespace veltor::sram {

// Saves are never lost: before a flash gives the games new SRAM places, and before a save file
// is loaded over a game's save, the cartridge's whole SRAM is read (every bank verified) and
// kept in ProgramDir/backup/sram/ as "<date>-<time> <cartridge title>.sram", with a text file
// beside it (".txt") naming the cartridge and the games whose saves it holds.

struct SramBackup {
  std::filesystem::path file;      // the .sram file
  std::string stamp;               // "20261222-084512"
  std::string cartridge;           // the header's title, blanks trimmed
  std::vector<std::string> games;  // "CAVE RUNNER (64 kBit, bank 0)"
};

struct BackupOutcome {
  bool ok = false;
  std::string error;  // why there is no backup, when there is none
  SramBackup backup;
};

// How many 8 KiB banks of SRAM the inserted cartridge has: the flash cartridge's own, else by
// the header (the camera 16, MBC2's 512 four-bit values in one), 0 for none.
int CartSramBankCount(linker::Linker& linker);

// Reads the whole SRAM and stores it, logging "SRAM backed up to <file>." A cartridge without
// SRAM needs no backup (ok, no file). `now` names the file.
BackupOutcome BackUpCartSram(linker::Linker& linker, const catalogue::TitleDatabase& titles,
                             base::ActivityLog& log, const std::filesystem::path& programDir,
                             std::time_t now);

// The backups in the program folder, newest first.
std::vector<SramBackup> ListSramBackups(const std::filesystem::path& programDir);

// Writes a backup back whole, every bank verified; answers why it could not, if it could not.
std::optional<std::string> RestoreSramBackup(linker::Linker& linker,
                                             const std::filesystem::path& backup,
                                             base::ActivityLog& log);

// The backup before a write over the cartridge's saves (a flash, a save file loaded, a restore):
// skipped when the SramBackup setting is off or no linker answers, else done, else refused with
// the text to show ("ERROR: The cartridge's SRAM could not be backed up (...); nothing was
// written. " and the front end's way to go on without one, `howToGoOn`).
struct BackupStep {
  enum class Result : std::uint8_t { kSkipped, kDone, kRefused };
  Result result = Result::kSkipped;
  std::string text;  // the refusal's, when refused
  bool MayWrite() const { return result != Result::kRefused; }
};
BackupStep BackUpBeforeWrite(linker::Linker& linker, const catalogue::TitleDatabase& titles,
                             base::ActivityLog& log, const std::filesystem::path& programDir,
                             std::time_t now, bool enabled, std::string_view howToGoOn);

// A backup written back after the SRAM that is there was backed up (BackUpBeforeWrite): a
// restore can be undone. Answers the text to show when nothing was restored.
std::optional<std::string> RestoreWithBackup(
    linker::Linker& linker, const catalogue::TitleDatabase& titles, base::ActivityLog& log,
    const std::filesystem::path& programDir, std::time_t now, bool backupEnabled,
    std::string_view howToGoOn, const std::filesystem::path& backup);

}  // namespace veltor::sram
