/*
 * Patches a catalogued ROM file on disk and carries the new header data and size into the
 * catalogue row and the matching list entry. The work is done on an image in memory, and the ROM
 * file is written only once the patch has been applied to it. BPS and UPS patches are tried before
 * the backup and yield a new image, while an IPS patch changes the loaded bytes in place after the
 * backup.
 */
#include "multirom/catalogue_ips.h"

#include <span>
#include <system_error>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "patches/checked_patch.h"
#include "patches/ips.h"
#include "rom/header_texts.h"
#include "rom/rom_header.h"
#include "rom/stripping.h"

namespace veltor::multirom {

using catalogue::Column;
using catalogue::RowData;

std::filesystem::path FreeBackupPath(const std::filesystem::path& backupDir,
                                     const std::filesystem::path& romFile) {
  const std::filesystem::path first = backupDir / romFile.filename();
  std::error_code ec;
  if (!std::filesystem::exists(first, ec)) return first;
  const std::string stem = romFile.stem().string();
  const std::string ext = romFile.extension().string();
  // Counting starts at 2, and the number goes before the last extension: a.b.gb is followed by
  // a.b2.gb, then a.b3.gb.
  for (unsigned n = 2;; ++n) {
    const std::filesystem::path next = backupDir / (stem + std::to_string(n) + ext);
    if (!std::filesystem::exists(next, ec)) return next;
  }
}

CatalogueIpsResult ApplyIpsToCatalogueFile(catalogue::RomCatalogue& cat, int row,
                                           const std::filesystem::path& ipsFile, MultiRomList& list,
                                           catalogue::TitleDatabase& titles,
                                           const std::filesystem::path& programDir, bool backup,
                                           base::ActivityLog& log) {
  CatalogueIpsResult result;
  // A row outside the catalogue gives an empty result, with neither a refusal nor a backup.
  if (row < 0 || row >= cat.Count()) return result;
  const std::string romPath(cat.Entry(row).Cell(Column::kFile));
  std::string image = base::ReadFileBytes(romPath, base::file_limit::kRomImage);
  const patches::PatchFormat format = patches::PatchFormatOfFile(ipsFile);
  const bool whole = format == patches::PatchFormat::kBps || format == patches::PatchFormat::kUps;
  std::string patched;
  if (whole) {
    // Checked before the backup is made: a patch for another ROM leaves everything as it was.
    const base::FileBuffer patch = base::ReadFileBuffer(ipsFile, base::file_limit::kIpsPatch);
    const patches::CheckedPatchResult r = patches::ApplyCheckedPatch(
        {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()}, patch.View());
    if (r.refusal != patches::PatchRefusal::kNone) {
      result.refusal = patches::PatchRefusalText(ipsFile.filename().string(), r);
      return result;
    }
    patched.assign(r.target.begin(), r.target.end());
  }
  if (backup) {
    const std::filesystem::path dir = programDir / "backup";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    result.backup = FreeBackupPath(dir, romPath);
    // Writes the bytes read at the start, which no patch has touched yet.
    base::WriteFileAtomically(result.backup, image);
  }
  // The file itself changes: the log says which, with what, and where the old one went.
  std::string line =
      "Patching \"" + romPath + "\" in place with \"" + ipsFile.filename().string() + "\"";
  if (result.backup.empty()) {
    line += "; no copy of the unpatched file is kept.";
  } else {
    line += "; the unpatched file is kept as \"" + result.backup.string() + "\".";
  }
  log.LogActivity(line);
  patches::IpsResult r;
  if (whole) {
    image = std::move(patched);
    r.newSize = image.size();
  }
  // Taken only after the move above: the move replaces the image's buffer, and an earlier span
  // would point at the old one.
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(image.data()), image.size());
  // The span cannot grow, so an IPS patch leaves the file's length as it was.
  if (!whole) r = patches::ApplyIpsFile(bytes, ipsFile, image.size(), false, &log);

  const rom::RomHeaderSummary h = rom::ParseRomHeader(bytes);
  cat.UpdateEntry(row, [&](catalogue::CatalogueRow& entry) {
    entry.SetCell(Column::kTitle, h.title);
    entry.SetCell(Column::kCrc, rom::CrcText(h));
    entry.SetCell(Column::kCc, rom::CcText(h));
  });
  catalogue::ReloadTitlesIntoGrids(titles, programDir, cat, &list);

  // The min keeps first() within the span when newSize is larger than the image. Three units left
  // after stripping give 3 * 0x8000 = 98304 bytes.
  const std::uint64_t size =
      std::uint64_t{rom::StrippedUnits(bytes.first(std::min(r.newSize, bytes.size())))} * 0x8000;
  base::WriteFileAtomically(romPath, image);  // the whole file, whatever the truncation size
  result.catalogueSize = size;

  cat.UpdateEntry(row, [&](catalogue::CatalogueRow& entry) {
    entry.SetData(RowData::kSize, std::to_string(size));
    entry.SetCell(Column::kMBit, rom::MBitText(size));
  });

  // Negative when the game is not in the list. Otherwise the cells are copied from the row as it
  // stands after the title reload and the size update, so both show the same.
  const int listed = list.FindFile(romPath);
  if (listed >= 0) {
    const catalogue::CatalogueRow& entry = cat.Entry(row);
    list.UpdateEntry(listed, [&](MultiRomEntry& e) {
      for (Column c : {Column::kTitle, Column::kMBit, Column::kCrc, Column::kCc}) {
        e.Cell(c) = entry.Cell(c);
      }
      e.sizeBytes = std::to_string(size);
    });
  }
  return result;
}

}  // namespace veltor::multirom
