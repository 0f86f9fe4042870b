#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "linker/flash_chip_table.h"

#include "base/activity_log.h"
#include "catalogue/title_database.h"
#include "linker/linker.h"
#include "rom/save_kinds.h"

namespace veltor::sram {

std::string RamSizeText(std::uint8_t ramSizeCode);

// One grid row of the SRAM page: a game on the cartridge with save RAM.
struct SramRow {
  std::string title;     // column 0
  std::string sizeText;  // column 1
  rom::SaveKind type = rom::SaveKind::kNone;
  std::uint8_t startBank = 0;
  std::uint8_t slot = 0;
};

// The SRAM page without its widgets: what kind of cartridge is inserted, which games on it have
// saves and where they are, and the transfers of one game's save to and from a file.
class SramManager {
 public:
  SramManager(linker::Linker& linker, const catalogue::TitleDatabase& titles,
              base::ActivityLog& log)
      : linker_(linker), titles_(titles), log_(log) {}

  // The whole analysis: MultiROM of ours, the "TUVIMS" multicart, the camera, or one game.
  // Refused (nothing done) while another cartridge operation holds the linker.
  void AnalyseCartSram();
  // The poll found no usable linker: the last cartridge's games and lines go, the memo says
  // "Paravox not enabled.", and nothing is analysed until a cartridge is found again.
  void ForgetCartridge();
  // The same analysis for an operation that holds the linker already (a backup's description).
  void AnalyseClaimedCartSram();
  // Moves small saves that the menu left in its marked place (a valid trailer) into their slots.
  void SramFixUp();
  // Memo line (bullet and blank before the text) and activity line.
  void SramLog(std::string_view text);

  // The first step of a transfer, before its file dialog opens: whether grid row `row` (from 1)
  // can be transferred. A row whose bank lies beyond the cartridge's SRAM is refused with its
  // line ("SRAM read error: Invalid Bank (N)."); no analysis, or no such row, silently.
  bool CheckTransferRow(int row);
  // The transfers of grid row `row` (from 1), with the file already chosen. Answer whether the
  // success line was logged.
  bool SaveSelectedSram(int row, const std::filesystem::path& file);
  bool LoadSelectedSram(int row, const std::filesystem::path& file);

  // The slot and bank transfers; answer true on an error. `end` is exclusive, but at least one
  // slot or bank is always done.
  bool SaveSramSlots(std::uint8_t bank, int first, int end, bool nibbles,
                     const std::filesystem::path& file);
  bool SaveSramBanks(int first, int end, const std::filesystem::path& file);
  bool LoadSramSlots(std::uint8_t bank, int first, int end, bool nibbles,
                     const std::filesystem::path& file);
  bool LoadSramBanks(int first, int end, const std::filesystem::path& file);

  // Banks transferred of the save's banks, during a transfer.
  void SetProgress(base::ProgressObserver* progress) { progress_ = progress; }

  // The last file error's file and reason in words, beside the log's bare number.
  std::string fileErrorDetail;
  // Where the last save put what it read when its verify failed and a file was already at the
  // chosen name (which it left alone); empty otherwise.
  std::filesystem::path failedCopy;
  // The analysis for a backup's description: no small saves moved (fixUp), no memo or log lines
  // (quiet).
  bool fixUp = true;
  bool quiet = false;
  // Saves written in the form emulators read: exactly the game's RAM (for 2 kbit its 512 four-bit
  // values, one a byte), where our own form fills 2 and 16 kbit saves up to 8192 bytes.
  bool emulatorForm = false;

  // Memo1: the status lines; the grid's rows (none when it shows its single empty row).
  std::vector<std::string> memo;
  std::vector<SramRow> rows;

 private:
  void AnalyseMultiRom(const rom::RomHeaderSummary& header);
  void AnalyseMulticart();
  void AnalyseSingleGame(const rom::RomHeaderSummary& header);
  int CartSramBanks() const { return linker::SramBanksOf(linker_.cartSizeMbit); }
  bool Transfer(int row, const std::filesystem::path& file, bool saving);
  // The row's bank is beyond what its kind of save can use.
  static bool BankOutOfRange(const SramRow& row);
  void Progress(int done, int total) {
    if (progress_ != nullptr) progress_->OnProgress(done, total, "");
  }
  // The verify's line, or that the linker went away; `memoToo` puts it on the page's memo too.
  void LogBankError(int bank, linker::LinkerResult r, bool memoToo = true);
  // The log's "IO-Error N ..." line; `detail` (the file and the reason in words) is kept for a
  // front end to show beside it.
  void LogFileError(int number, bool writing, const std::filesystem::path& file,
                    std::string detail);
  // The whole save file at once (atomically); answers true on an error, which it logs.
  bool WriteSaveFile(const std::filesystem::path& file, std::string_view bytes);
  // At least `need` bytes of the file (or exactly `packedSize`, a packed form of the same RAM);
  // answers false (logged) when it cannot be had. Logs what follows the RAM's `need` bytes in a
  // file longer than our own form.
  bool ReadSaveFile(const std::filesystem::path& file, std::size_t need, std::string& data,
                    std::size_t packedSize = 0);
  // The line about the bytes after the RAM that a longer file holds (an emulator's clock block).
  void NoteBytesNotLoaded(const std::filesystem::path& file, std::uintmax_t fileSize,
                          std::size_t ramBytes);
  // An ordinary MBC2 cartridge: its own 512 four-bit values, one per file byte.
  bool SaveMbc2(const std::filesystem::path& file);
  bool LoadMbc2(const std::filesystem::path& file);

  linker::Linker& linker_;
  const catalogue::TitleDatabase& titles_;
  base::ActivityLog& log_;
  base::ProgressObserver* progress_ = nullptr;
};

}  // namespace veltor::sram
