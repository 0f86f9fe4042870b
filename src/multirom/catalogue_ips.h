#pragma once

#include <filesystem>
#include <string>

#include "base/activity_log.h"
#include "catalogue/rom_catalogue.h"
#include "catalogue/title_database.h"
#include "multirom/multirom_list.h"

namespace veltor::multirom {

// The backup copy's name in `backupDir`: the file's own name, else name2.ext, name3.ext, ...
std::filesystem::path FreeBackupPath(const std::filesystem::path& backupDir,
                                     const std::filesystem::path& romFile);

struct CatalogueIpsResult {
  std::filesystem::path backup;  // empty when no backup was written
  std::uint64_t catalogueSize = 0;
  // A BPS or UPS patch that does not fit the file (for another ROM, damaged): the error text;
  // nothing was written, no backup either.
  std::string refusal;
};

// Applies an IPS file permanently to the ROM file of catalogue entry `row`: an optional backup
// of the unpatched file in ProgramDir/backup, the patch, the header re-read into the row's title,
// CRC and CC, the title database re-read into both grids, the size from the stripped units of the
// patched image's first newSize bytes, the file rewritten (atomically, at its full length), and
// the matching MultiROM entry brought up to date. A BPS or UPS file (by its first bytes) is
// applied the same way to the whole file, its CRC32s checked first: the file takes its result's
// length. Throws base::FileError when the ROM or the patch cannot be read (the ROM file is then
// left as it was).
CatalogueIpsResult ApplyIpsToCatalogueFile(catalogue::RomCatalogue& cat, int row,
                                           const std::filesystem::path& ipsFile, MultiRomList& list,
                                           catalogue::TitleDatabase& titles,
                                           const std::filesystem::path& programDir, bool backup,
                                           base::ActivityLog& log);

}  // namespace veltor::multirom
