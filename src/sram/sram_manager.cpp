/*
 * Finds which games on the inserted cartridge have save RAM and copies one game's save between
 * cartridge and file. The analysis classifies the cartridge by its header, fills rows with the
 * kind, bank and slot of the saves it finds, and sets linker_.sramAnalysed, without which a
 * transfer is refused. Transfer takes one row, chooses an MBC2, slot or bank routine by the row's
 * kind, and reads that routine's true as an error. Bank data passes through the single
 * linker_.bankBuffer, so a bank read replaces what the previous one left there. Polling is off
 * while an analysis or a transfer runs.
 */
#include "sram/sram_manager.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_handle.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "rom/hex.h"
#include "rom/menu_table.h"

namespace veltor::sram {

using rom::KbitOf;
using rom::SaveKind;
namespace mt = rom::menu_table;

namespace {

// A single byte, the bullet of Windows-1252; on its own it is not valid UTF-8, so whatever shows
// the memo must treat its lines as that code page.
constexpr char kBullet = '\x95';

// A title ends at its zero byte: the bytes after it are whatever the menu file held there
// (erased flash, 0xFF, in ours), shown as blanks like the zero itself.
std::string TitleOf(const std::uint8_t* bytes, std::size_t n) {
  // Without a zero byte find answers bytes + n, so a title that fills its field is taken whole and
  // nothing beyond the field is read.
  const auto* end = std::find(bytes, bytes + n, std::uint8_t{0});
  std::string t(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
  t.resize(n, ' ');
  return t;
}

using base::FilePtr;

}  // namespace

// Code 1 shares the 64 kBit text because its save is moved as one full 8 KiB bank, like that of
// code 2. A code above 4 gives "?" and, for a single game, a row of kind kNone that cannot be
// transferred.
std::string RamSizeText(std::uint8_t code) {
  switch (code) {
    case 0:
      return "0 kBit";
    case 1:
    case 2:
      return "64 kBit";
    case 3:
      return "256 kBit";
    case 4:
      return "1024 kBit";
    default:
      return "?";
  }
}

void SramManager::SramLog(std::string_view text) {
  // Quiet leaves before the message pump as well, so a quiet analysis handles no window messages
  // here.
  if (quiet) return;
  linker_.Timing().Pump().ProcessMessages();
  memo.push_back(std::string(1, kBullet) + " " + std::string(text));
  log_.LogActivity(text);
}

// When this leaves early, memo, rows and sramAnalysed keep what the previous analysis put there.
void SramManager::AnalyseCartSram() {
  if (linker_.flags.flashInProgress || linker_.scanMethod == linker::ScanMethod::kNone) return;
  // Another operation's pump asked for it (a poll's refresh): it runs again once that one ends,
  // the SRAM page still not analysed.
  const linker::LinkerClaim claim(linker_, linker::CartOperation::kSramAnalysis);
  if (!claim.Held()) return;
  AnalyseClaimedCartSram();
}

void SramManager::AnalyseClaimedCartSram() {
  log_.LogDebug("Analysing SRAM.");
  memo.clear();
  rows.clear();
  // No poll may use the linker between here and the end of the analysis, which reads several
  // headers and banks in turn. The calls below return normally on every outcome, so the flag is
  // set again at the end.
  linker_.Session().pollAllowed = false;
  if (!rom::IsLogoValid(linker_.ReadCartHeader(0))) {
    SramLog("No Cart found");
  } else {
    const rom::RomHeaderSummary h = linker_.ReadCartHeader(0);
    // Either mark is enough: the signature or the title. The signature is still passed on, because
    // it decides how long a menu entry is.
    if (mt::IsOurMenu(h.menuSignature) || h.title.substr(0, 14) == "Brisconix Menu") {
      AnalyseMultiRom(h);
    } else if (h.title.substr(0, 6) == "TUVIMS") {
      AnalyseMulticart();
    } else {
      AnalyseSingleGame(h);
    }
  }
  linker_.Session().pollAllowed = true;
}

void SramManager::ForgetCartridge() {
  // Set directly and not through SramLog: the memo is replaced by this one line however often it
  // is called, and the activity log gets nothing.
  memo.assign(1, std::string(1, kBullet) + " Paravox not enabled.");
  rows.clear();
  linker_.sramAnalysed = false;
}

void SramManager::AnalyseMultiRom(const rom::RomHeaderSummary& h) {
  SramLog("VELTOR - cart found.");
  // Must come before the menu bank is read, since moving saves fills bankBuffer with SRAM and
  // would overwrite the entry table.
  if (fixUp) SramFixUp();
  linker_.ReadRomBank(1);
  // Byte 0 of ROM bank 1 is the number of entries, and the entries follow from byte 1. The loop
  // below reads them straight from bankBuffer, so it must make no linker call that refills the
  // buffer.
  const int count = linker_.bankBuffer[0];
  if (count == 0) {
    SramLog("No ROMs found");
    return;
  }
  const std::size_t stride = mt::EntrySizeFor(h.menuSignature);
  const bool hasSlot = stride == mt::kEntrySize;  // the first menu's entries had no slot byte
  for (int e = 0; e < count; ++e) {
    const std::size_t at = 1 + static_cast<std::size_t>(e) * stride;
    // The count byte may promise more entries than fit: one that would cross the end of the 16 KiB
    // bank ends the walk, and those already found are kept.
    if (at + stride > 16384) break;
    const std::uint8_t* entry = linker_.bankBuffer.data() + at;
    if (entry[mt::kHasSave] != mt::kYes) continue;
    linker_.sramAnalysed = true;
    SramRow row;
    row.title = TitleOf(entry + mt::kTitle, mt::kTitleLength);
    const std::uint8_t s = entry[mt::kSramBank];
    const std::uint8_t t = hasSlot ? entry[mt::kSlot] : 0;
    // The bank byte is tested first: a four-bank save ignores its slot byte. Otherwise the slot
    // byte's top three bits give the kind and its low five the slot, 0 to 31. An entry that
    // matches neither slot kind is a whole bank.
    if ((s & 0xF0) == mt::kFourBankSave) {
      row.type = SaveKind::kBanks256Kbit;
      row.sizeText = "256 kBit";
    } else if ((t & 0xE0) == mt::kSlot2Kbit) {
      row.type = SaveKind::kSlots2Kbit;
      row.slot = t & 0x1F;
      row.sizeText = "2 kBit";
    } else if ((t & 0xE0) == mt::kSlot16Kbit) {
      row.type = SaveKind::kSlots16Kbit;
      row.slot = t & 0x1F;
      row.sizeText = "16 kBit";
    } else {
      row.type = SaveKind::kBank64Kbit;
      row.sizeText = "64 kBit";
    }
    // The high half of the byte marked the kind; the low half is the first bank, so 0 to 15.
    row.startBank = s & 0x0F;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    SramLog("No SRAM-Games found.");
    linker_.sramAnalysed = false;
  }
}

// Each bank is read, checked for a trailer in its last eight bytes, changed in bankBuffer and
// written back. The trailer is six letters, a check byte and a byte with the kind in its top three
// bits and the slot in the low five. Banks without a valid trailer are not written.
void SramManager::SramFixUp() {
  for (int b = 0; b < CartSramBanks(); ++b) {
    const auto bank = static_cast<std::uint8_t>(b);
    // A bank that did not verify is passed over, so doubtful data is never written back over it.
    if (linker_.ReadSramBankVerified(bank) != linker::result::kOk) continue;
    std::uint8_t* data = linker_.bankBuffer.data();
    if (std::string_view(reinterpret_cast<const char*>(data + 0x1FF8), 6) != "VELTOR") continue;
    const std::uint8_t c = data[0x1FFE];
    const std::uint8_t m = data[0x1FFF];
    const auto swapped = static_cast<std::uint8_t>((c << 4) | (c >> 4));
    // The check byte with its halves swapped must be the complement of the last byte. For kind 1
    // and slot 5 the last byte is 0x25 and the check byte 0xAD: swapped it is 0xDA, whose
    // complement is 0x25.
    if (m != static_cast<std::uint8_t>(~swapped)) continue;
    const int kind = m >> 5;
    const int slot = m & 0x1F;
    const std::size_t target = static_cast<std::size_t>(slot) * 256;
    // The save lies at the start of the bank, where slots 0 and 1 are the 512 bytes it is read
    // from, and slot 31 holds the trailer itself. For these three nothing is moved and only the
    // trailer is cleared.
    if (slot != 0 && slot != 1 && slot != 31) {
      if (kind == 1) {
        for (std::size_t k = 0; k < 256; ++k) {
          // Two four-bit values become one byte, the first in the high half: 0x0A and 0x07 give
          // 0xA7. Packing in place works because the target starts at byte 512 or later, behind
          // the 512 bytes being read.
          data[target + k] =
              static_cast<std::uint8_t>(((data[2 * k] & 0x0F) << 4) | (data[2 * k + 1] & 0x0F));
        }
      } else if (kind == 2) {
        // Byte by byte from the lowest, as the menu's own copy does (the areas may overlap).
        for (std::size_t k = 0; k < 2048 && target + k < 8192; ++k) data[target + k] = data[k];
      }
    }
    // With the trailer gone the next analysis does not move the same bytes again over a save the
    // game has changed since.
    std::fill_n(data + 0x1FF8, 8, 0);
    linker_.WriteSramBankVerified(bank);
  }
}

void SramManager::AnalyseMulticart() {
  SramLog("TUVIMS - cart found.");
  // Bank 0 holds the cartridge's own header, so the games are looked for from bank 2. The walk
  // goes from header to header, and f counts the SRAM banks given out so far, in the order of the
  // games.
  int bank = 2;
  int f = 0;
  while (bank <= linker_.cartBankCount - 1) {
    linker_.Timing().Pump().ProcessMessages();
    const rom::RomHeaderSummary h = linker_.ReadCartHeader(static_cast<std::uint16_t>(bank));
    if (!rom::IsLogoValid(h)) break;
    linker_.sramAnalysed = true;
    const std::uint8_t code = h.ramSizeCode;
    if (code == 1 || code == 2 || code == 3) {
      SramRow row;
      row.sizeText = RamSizeText(code);
      const int banks = code == 3 ? 4 : 1;
      // SRAM banks run from 0 to 15, so a four-bank save may start at 12 at the latest. A game
      // beyond that stays listed with "! " before its title, and BankOutOfRange refuses its
      // transfer by the same limits.
      const bool beyond = code == 3 ? f + 4 > 16 : f >= 16;
      row.title = beyond ? ("! " + h.title).substr(0, 18) : h.title;
      row.type = code == 3 ? SaveKind::kBanks256Kbit : SaveKind::kBank64Kbit;
      row.startBank = static_cast<std::uint8_t>(f);
      f += banks;
      rows.push_back(std::move(row));
    }
    // A game takes 2 << code banks. Codes beyond any cartridge (0x1E, 0x3E, 0xFF, ...) would
    // overflow the step; they reach past the chip, which ends the walk like any other end.
    const int shift = h.romSizeCode + 1;
    if (shift >= 30 || bank + (1 << shift) > linker_.cartBankCount) break;
    // A size code of 1 gives 1 << 2 = 4 banks, so the game after one at bank 2 is looked for at
    // bank 6.
    bank += 1 << shift;
  }
  if (rows.empty()) {
    SramLog("No SRAM-Games found.");
    linker_.sramAnalysed = false;
  }
}

void SramManager::AnalyseSingleGame(const rom::RomHeaderSummary& h) {
  if (h.title.substr(0, 13) == "GAMEBOYCAMERA") {
    SramLog("Gameboy Pocket Camera found.");
    rows.push_back({"Gameboy Camera", "1024 kBit", SaveKind::kWhole1024Kbit, 0, 0});
    linker_.sramAnalysed = true;
    return;
  }
  const int hit =
      titles_.FindTitleEntry(rom::WordToHex(h.globalChecksum), rom::ByteToHex(h.headerChecksum));
  // The title database is searched by both header checksums; the header's own title serves only
  // when there is no hit.
  const std::string title =
      hit >= 0 ? std::string(titles_.Entry(hit).title) : base::TrimBlanks(h.title);
  SramLog("Cart \"" + title + "\" found.");
  SramRow row;
  if (h.ramSizeCode != 0) {
    row.title = title;
    row.sizeText = RamSizeText(h.ramSizeCode);
  } else {
    SramLog("Cart has no SRAM.");
  }
  linker_.sramAnalysed = true;
  switch (h.ramSizeCode) {
    case 1:
    case 2:
      row.type = SaveKind::kBank64Kbit;
      break;
    case 3:
      row.type = SaveKind::kBanks256Kbit;
      break;
    case 4:
      row.type = SaveKind::kWhole1024Kbit;
      break;
    default:
      row.type = SaveKind::kNone;
      break;
  }
  // Type 0x06 is MBC2 with a battery. Its RAM sits in the mapper and the header's RAM size is
  // normally 0, so the row is filled here whatever the switch chose.
  if (h.cartType == 0x06) {
    row.title = title;
    row.sizeText = "2 kBit";
    row.type = SaveKind::kSlots2Kbit;
  }
  // The grid always has its first row; it stays empty for a game without SRAM.
  rows.push_back(std::move(row));
}

bool SramManager::SaveSelectedSram(int row, const std::filesystem::path& file) {
  return Transfer(row, file, true);
}

bool SramManager::LoadSelectedSram(int row, const std::filesystem::path& file) {
  return Transfer(row, file, false);
}

bool SramManager::BankOutOfRange(const SramRow& row) {
  const int b = row.startBank;
  switch (row.type) {
    case SaveKind::kSlots2Kbit:
    case SaveKind::kSlots16Kbit:
    case SaveKind::kBank64Kbit:
      // Slots lie inside one bank, so these kinds need just their start bank within 0 to 15. The
      // four-bank kind needs start + 3 to be at most 15, hence 12 below.
      return b > 15;
    case SaveKind::kBanks256Kbit:
      return b > 12;
    default:
      return false;
  }
}

bool SramManager::CheckTransferRow(int rowNumber) {
  if (!linker_.sramAnalysed) return false;
  if (rowNumber < 1 || rowNumber > static_cast<int>(rows.size())) return false;
  const SramRow& row = rows[static_cast<std::size_t>(rowNumber - 1)];
  if (BankOutOfRange(row)) {
    SramLog("SRAM read error: Invalid Bank (" + std::to_string(row.startBank) + ").");
    return false;
  }
  return KbitOf(row.type) != 0;  // a kind of save the page knows
}

// Runs one transfer from claim to log line. The result turns true only after the success line, so
// a refused claim, a bad row, a bank error and a file error all answer false.
bool SramManager::Transfer(int rowNumber, const std::filesystem::path& file, bool saving) {
  fileErrorDetail.clear();
  failedCopy.clear();
  if (!linker_.sramAnalysed) return false;
  // The claim comes before the row is looked at: AnalyseCartSram gives way while another operation
  // holds the linker, so it cannot rebuild rows under the reference taken below.
  const linker::LinkerClaim claim(linker_, linker::CartOperation::kSramTransfer);
  if (!claim.Held()) {
    SramLog(claim.Refusal());
    return false;
  }
  linker_.Session().pollAllowed = false;
  bool ok = false;
  if (rowNumber >= 1 && rowNumber <= static_cast<int>(rows.size())) {
    const SramRow& row = rows[static_cast<std::size_t>(rowNumber - 1)];
    const std::string title = base::TrimBlanks(row.title);
    const int b = row.startBank;
    const int s = row.slot;
    if (BankOutOfRange(row)) {
      SramLog("SRAM read error: Invalid Bank (" + std::to_string(b) + ").");
    } else if (KbitOf(row.type) != 0) {
      // An ordinary cartridge's banks are reached through its own mapper, known from its header.
      const std::uint8_t mapperBefore = linker_.mapperType;
      if (linker_.cartSizeMbit == 0) linker_.SetMapperType();
      const auto bank = static_cast<std::uint8_t>(b);
      bool error = true;
      // A 2 kbit save means two things: on an ordinary MBC2 cartridge the mapper's own RAM, one
      // value a byte, and on ours a 256-byte slot with two values a byte.
      const bool mbc2 = linker_.cartSizeMbit == 0 && linker_.mapperType == linker::mapper::kMbc2;
      switch (row.type) {
        case SaveKind::kSlots2Kbit:
          if (mbc2) {
            error = saving ? SaveMbc2(file) : LoadMbc2(file);
          } else {
            // First and end are equal, which the slot routines treat as one slot. The 16 kbit case
            // passes s + 8, giving 8 * 256 = 2048 bytes.
            error = saving ? SaveSramSlots(bank, s, s, true, file)
                           : LoadSramSlots(bank, s, s, true, file);
          }
          break;
        case SaveKind::kSlots16Kbit:
          error = saving ? SaveSramSlots(bank, s, s + 8, false, file)
                         : LoadSramSlots(bank, s, s + 8, false, file);
          break;
        case SaveKind::kBank64Kbit:
          error = saving ? SaveSramBanks(b, b, file) : LoadSramBanks(b, b, file);
          break;
        case SaveKind::kBanks256Kbit:
          error = saving ? SaveSramBanks(b, b + 4, file) : LoadSramBanks(b, b + 4, file);
          break;
        default:
          error = saving ? SaveSramBanks(0, 16, file) : LoadSramBanks(0, 16, file);
          break;
      }
      linker_.mapperType = mapperBefore;
      // A load is done once what holds the cartridge's SRAM is: the virtual linker's file too.
      if (!error && !saving) {
        try {
          linker_.Protocol().Io().Persist();
        } catch (const base::FileError& e) {
          SramLog(linker_.OutcomeText("SRAM transfer failed: " + std::string(e.what()) + "."));
          error = true;
        }
      }
      if (!error) {
        const std::string size = std::to_string(rom::KbitOf(row.type)) + " kbit";
        const std::string name = file.filename().string();
        SramLog(linker_.OutcomeText(size + " SRAM transferred from \"" + (saving ? title : name) +
                                    "\" to \"" + (saving ? name : title) + "\"."));
        ok = true;
      }
    }
  }
  linker_.Session().pollAllowed = true;
  return ok;
}

// With memoToo false the line goes to the activity log directly, so quiet does not hold it back.
void SramManager::LogBankError(int bank, linker::LinkerResult r, bool memoToo) {
  const std::string text = linker_.OutcomeText(
      r == linker::result::kLinkerGone
          ? "SRAM transfer failed at bank " + std::to_string(bank) + ": Paravox not answering."
          : "SRAM Verify Error at bank " + std::to_string(bank) + ".");
  if (memoToo) {
    SramLog(text);
  } else {
    log_.LogActivity(text);
  }
}

void SramManager::LogFileError(int number, bool writing, const std::filesystem::path& file,
                               std::string detail) {
  fileErrorDetail = std::move(detail);
  SramLog("IO-Error " + std::to_string(number) + (writing ? " writing" : " reading") +
          " SRAM-file \"" + file.string() + "\"");
}

// Answers true on an error, the opposite of ReadSaveFile, so that callers can return it as their
// own result.
bool SramManager::WriteSaveFile(const std::filesystem::path& file, std::string_view bytes) {
  try {
    base::WriteFileAtomically(file, bytes);
  } catch (const base::FileError& e) {
    LogFileError(e.ErrorNumber(), true, file, e.what());
    return true;
  }
  return false;
}

namespace {

// A 2 kbit save of 256 bytes holds its 512 four-bit values two a byte, the first in the high
// half (as a slot of ours holds them): one value a byte, as our own and the emulators' form.
std::string SpreadPackedValues(std::string_view packed) {
  std::string values(packed.size() * 2, '\0');
  for (std::size_t j = 0; j < packed.size(); ++j) {
    // Converted to unsigned before the shift, since a plain char may be negative and would bring
    // in ones from above. 0xA7 becomes 0x0A and then 0x07.
    values[2 * j] = static_cast<char>(static_cast<std::uint8_t>(packed[j]) >> 4);
    values[2 * j + 1] = static_cast<char>(packed[j] & 0x0F);
  }
  return values;
}

std::string TooShortText(const std::filesystem::path& file, std::uintmax_t size, std::size_t need) {
  return file.string() + " holds " + std::to_string(size) + " bytes; this save needs " +
         std::to_string(need);
}

}  // namespace

void SramManager::NoteBytesNotLoaded(const std::filesystem::path& file, std::uintmax_t fileSize,
                                     std::size_t ramBytes) {
  // Our own form fills small saves up to one bank: those bytes after the RAM say nothing.
  if (fileSize <= ramBytes || fileSize <= 8192) return;
  const std::uintmax_t extra = fileSize - ramBytes;
  // Emulators append the cartridge clock's registers and a time stamp: 44 or 48 bytes.
  // Appended piece by piece: g++ 12 misreads `"literal" + std::string` as an overlapping copy
  // at -O3.
  std::string text(1, '"');
  text += file.filename().string();
  text += "\": ";
  text += std::to_string(extra);
  text += " bytes after the game's RAM were not loaded";
  text += extra == 44 || extra == 48 ? " (a real-time-clock block)." : ".";
  SramLog(text);
}

bool SramManager::ReadSaveFile(const std::filesystem::path& file, std::size_t need,
                               std::string& data, std::size_t packedSize) {
  try {
    data = base::ReadFileBytes(file, base::file_limit::kSramFile);
    // A packed file is accepted only at exactly packedSize; any other size below need is too
    // short. Thrown here so that a short file and an unreadable one are logged in the same place.
    // The caller still has to spread a packed file.
    if (data.size() < need && (packedSize == 0 || data.size() != packedSize)) {
      throw base::FileError(base::io_error::kDiskReadError, TooShortText(file, data.size(), need));
    }
  } catch (const base::FileError& e) {
    LogFileError(e.ErrorNumber(), false, file, e.what());
    return false;
  }
  NoteBytesNotLoaded(file, data.size(), need);
  return true;
}

bool SramManager::SaveMbc2(const std::filesystem::path& file) {
  if (const auto r = linker_.ReadSramBankVerified(0); r != linker::result::kOk) {
    LogBankError(0, r);
    return true;
  }
  std::string bytes(emulatorForm ? 512 : 8192, '\0');
  // Only the low half of each byte is RAM on an MBC2; the upper four bits are masked off so that
  // they do not reach the file.
  for (std::size_t i = 0; i < 512; ++i) bytes[i] = static_cast<char>(linker_.bankBuffer[i] & 0x0F);
  return WriteSaveFile(file, bytes);
}

bool SramManager::LoadMbc2(const std::filesystem::path& file) {
  std::string data;
  if (!ReadSaveFile(file, 512, data, 256)) return true;
  if (data.size() == 256) data = SpreadPackedValues(data);
  // The RAM keeps four bits and answers the other four as ones; the whole window mirrors the
  // 512 values, so the bank is written that way and reads back equal.
  for (std::size_t i = 0; i < 8192; ++i) {
    linker_.bankBuffer[i] = static_cast<std::uint8_t>(0xF0 | (data[i % 512] & 0x0F));
  }
  if (const auto r = linker_.WriteSramBankVerified(0); r != linker::result::kOk) {
    LogBankError(0, r);
    return true;
  }
  return false;
}

bool SramManager::SaveSramSlots(std::uint8_t bank, int first, int end, bool nibbles,
                                const std::filesystem::path& file) {
  if (const auto r = linker_.ReadSramBankVerified(bank); r != linker::result::kOk) {
    // Nothing is written, and an existing save of that name is left as it was.
    LogBankError(bank, r, false);
    return true;
  }
  std::string bytes;
  for (int i = first; i < end || i == first; ++i) {
    // Slot numbers wrap at 32, because 32 slots of 256 bytes fill the 8192-byte bank; the pointer
    // therefore stays inside the bank just read.
    const std::uint8_t* slot = linker_.bankBuffer.data() + (i % 32) * 256;
    for (int j = 0; j < 256; ++j) {
      if (nibbles) {
        bytes += static_cast<char>(slot[j] >> 4);
        bytes += static_cast<char>(slot[j] & 0x0F);
      } else {
        bytes += static_cast<char>(slot[j]);
      }
    }
  }
  if (!emulatorForm && bytes.size() < 8192) bytes.resize(8192, '\0');
  return WriteSaveFile(file, bytes);
}

bool SramManager::SaveSramBanks(int first, int end, const std::filesystem::path& file) {
  bool error = false;
  try {
    base::AtomicFileWriter writer(file);
    const int count = std::max(end - first, 1);
    for (int i = first; i < end || i == first; ++i) {
      Progress(i - first, count);
      if (const auto r = linker_.ReadSramBankVerified(static_cast<std::uint8_t>(i));
          r != linker::result::kOk) {
        LogBankError(i, r);
        // Nothing more comes from a linker that went away, and its 0xFF must not replace a
        // save file that is already there.
        if (r == linker::result::kLinkerGone) return true;
        // A verify error is remembered and the loop goes on, so the file still gets its full
        // length with each bank at its proper offset.
        error = true;
      }
      // Written whatever the verify said: what could be read is salvaged.
      writer.Write(linker_.bankBuffer.data(), 8192);
    }
    if (error) {
      // A save that did not verify never replaces one that is there.
      const std::filesystem::path written = writer.CommitUnverified();
      if (written != file) {
        failedCopy = written;
        SramLog("What could be read went to \"" + written.string() + "\"; \"" + file.string() +
                "\" was left as it was.");
      }
    } else {
      writer.Commit();
    }
    Progress(count, count);
  } catch (const base::FileError& e) {
    LogFileError(e.ErrorNumber(), true, file, e.what());
    return true;
  }
  return error;
}

bool SramManager::LoadSramSlots(std::uint8_t bank, int first, int end, bool nibbles,
                                const std::filesystem::path& file) {
  std::string data;
  // The file is read and checked before the cartridge is touched, so a bad file leaves the SRAM as
  // it is.
  if (!ReadSaveFile(file, nibbles ? 512 : 2048, data, nibbles ? 256 : 0)) return true;
  if (nibbles && data.size() == 256) data = SpreadPackedValues(data);
  // The bank may hold other games' slots too. It is read whole, only the wanted slots are
  // replaced, and it is written back whole; if the read fails, writing would damage those
  // neighbours.
  if (const auto r = linker_.ReadSramBankVerified(bank); r != linker::result::kOk) {
    LogBankError(bank, r, false);
    return true;
  }
  for (int i = first; i < end || i == first; ++i) {
    std::uint8_t* slot = linker_.bankBuffer.data() + (i % 32) * 256;
    for (int j = 0; j < 256; ++j) {
      if (nibbles) {
        slot[j] = static_cast<std::uint8_t>((static_cast<std::uint8_t>(data[2 * j]) << 4) |
                                            (static_cast<std::uint8_t>(data[2 * j + 1]) & 0x0F));
      } else {
        slot[j] = static_cast<std::uint8_t>(data[static_cast<std::size_t>((i - first) * 256 + j)]);
      }
    }
  }
  if (const auto r = linker_.WriteSramBankVerified(bank); r != linker::result::kOk) {
    LogBankError(bank, r);
    return true;
  }
  return false;
}

bool SramManager::LoadSramBanks(int first, int end, const std::filesystem::path& file) {
  // Looked at first: opening a FIFO would wait for a writer, and a device never ends.
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // A name that does not exist passes this test and fails at fopen, which supplies the reason. A
  // size that cannot be read comes back as the largest value and so is refused here.
  if (std::filesystem::exists(status) &&
      (!std::filesystem::is_regular_file(status) ||
       std::filesystem::file_size(file, ec) > base::file_limit::kSramFile)) {
    LogFileError(base::io_error::kDiskReadError, false, file,
                 file.string() + " is not a regular file of at most 128 KiB");
    return true;
  }
  FilePtr in(std::fopen(file.string().c_str(), "rb"));
  if (!in) {
    // Kept at once, since building the message may call functions that change errno.
    const int err = errno;
    LogFileError(base::IoErrorFromErrno(err, false), false, file,
                 "Cannot open " + file.string() + ": " + std::strerror(err));
    return true;
  }
  bool error = false;
  const int count = std::max(end - first, 1);
  const std::size_t need = static_cast<std::size_t>(count) * 8192;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // Checked before the first write, so a file too short for the whole save changes no bank. If the
  // size cannot be had, the fread check below still stops at the first incomplete bank, with the
  // earlier ones already written.
  if (!ec && size < need) {
    LogFileError(base::io_error::kDiskReadError, false, file, TooShortText(file, size, need));
    return true;
  }
  if (!ec) NoteBytesNotLoaded(file, size, need);
  for (int i = first; i < end || i == first; ++i) {
    Progress(i - first, count);
    if (std::fread(linker_.bankBuffer.data(), 1, 8192, in.get()) != 8192) {
      LogFileError(base::io_error::kDiskReadError, false, file,
                   file.string() + " ends before bank " + std::to_string(i) + " of the save");
      return true;
    }
    if (const auto r = linker_.WriteSramBankVerified(static_cast<std::uint8_t>(i));
        r != linker::result::kOk) {
      LogBankError(i, r);
      if (r == linker::result::kLinkerGone) return true;
      // After a verify error the remaining banks are still written, but the transfer counts as
      // failed.
      error = true;
    }
  }
  Progress(count, count);
  return error;
}

}  // namespace veltor::sram
