#include "catalogue/scanner.h"

#include <algorithm>

#include "base/text_compare.h"
#include "rom/code_tables.h"
#include "rom/header_texts.h"
#include "rom/rom_header.h"

namespace veltor::catalogue {

namespace fs = std::filesystem;

namespace {

void JoinPath(const std::string& folder, const std::string& name, std::string& path) {
  path.assign(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

}  // namespace

bool MatchesRomPattern(std::string_view name) {
  // ".gb" anywhere, letters in either case; no copy, as it runs for every listed file.
  for (std::size_t i = 0; i + 3 <= name.size(); ++i) {
    if (name[i] == '.' && (name[i + 1] | 0x20) == 'g' && (name[i + 2] | 0x20) == 'b') return true;
  }
  return false;
}

void ScanSearchFolders(CatalogueSession& s, bool useCache) {
  s.catalogue.ClearCatalogue();
  // The grid is frozen while the rows come in, and shows them all once the scan is over (also
  // when it failed halfway).
  struct Freeze {
    const RomCatalogue& c;
    explicit Freeze(const RomCatalogue& cat) : c(cat) { c.BeginUpdate(); }
    ~Freeze() { c.EndUpdate(); }
    Freeze(const Freeze&) = delete;
    Freeze& operator=(const Freeze&) = delete;
  } freeze(s.catalogue);
  const std::vector<std::string>& folders = s.folders.Folders();
  if (!folders.empty()) {
    s.flags.scanInProgress = true;
    s.log.LogActivity("");
    s.log.LogActivity("Scanning Search-directories ...");

    std::vector<std::vector<std::string>> listings;
    listings.reserve(folders.size());
    int total = 0;
    for (const auto& folder : folders) {
      listings.push_back(s.files.RegularFileNames(folder));
      for (const auto& name : listings.back()) total += MatchesRomPattern(name) ? 1 : 0;
      // Listing many large folders is a good part of the scan on its own.
      s.log.Pump().ProcessMessages();
    }
    total = std::min(total, 65535);
    std::size_t listed = 0;
    for (const auto& l : listings) listed += l.size();
    s.catalogue.Reserve(listed);
    std::string path;
    rom::RomHeaderRead r;  // one for every file: its texts keep their storage

    int added = 0;  // A: entries of the folders before this one
    for (std::size_t f = 0; f < folders.size(); ++f) {
      int n = 0;
      const std::unique_ptr<base::FolderReader> reader = s.files.OpenFolder(folders[f]);
      for (const auto& name : listings[f]) {
        JoinPath(folders[f], name, path);
        const int hit = useCache ? s.cache.LookUpCache(path) : -1;
        if (hit >= 0 && !s.cache.Entry(hit).Get(CacheField::kFile).empty()) {
          s.catalogue.AddRow(RomCache::RowFrom(s.cache.Entry(hit)));
          ++n;
        } else {
          rom::ReadRomHeaderIn(*reader, name, r);
          if (r.valid) {
            s.catalogue.AddScannedRow(r.summary, path, *r.fileSize);
            ++n;
          } else if (name[0] != '.' && MatchesRomPattern(name)) {
            // Named like an image but no image: say which and why (a file of another kind, or
            // a hidden one, is passed over without a word).
            const char* why = !r.fileSize ? "it cannot be read"
                              : *r.fileSize < rom::kMinValidFileSize
                                  ? "it is shorter than 32 KiB"
                                  : "its header holds no Game Boy logo";
            s.log.LogActivity("WARNING: " + path + " left out: " + why + ".");
          }
        }
        if (total < added + n) total = added + n;
        if (added + n > 0 && s.progress != nullptr) s.progress->OnProgress(added + n, total, "");
        s.log.Pump().ProcessMessages();
        if (s.flags.scanStopRequested) break;
      }
      s.log.LogActivity("Scanned \"" + folders[f] + "\". " + std::to_string(n) + " ROMs found.");
      added += n;
      if (s.flags.scanStopRequested) break;
    }

    if (s.progress != nullptr) {
      const int end = std::max(added, total);
      s.progress->OnProgress(end, end, "");
    }
    ApplyTitleDatabaseToCatalogue(s.titles, s.catalogue);
    const std::size_t titleColumn = s.columnOrder.GridColumnOf(Column::kTitle);
    s.catalogue.SortCatalogue(titleColumn, s.sortState.descending, s.columnOrder, &s.log);
    s.sortState.column = titleColumn;
    s.log.LogActivity(
        (s.flags.scanStopRequested ? "Scanning stopped ... " : "Scanning complete ... ") +
        std::to_string(added) + " ROMs found.");
    s.log.LogActivity("");
  }
  s.flags.scanInProgress = false;
  s.flags.scanStopRequested = false;
  s.stripper.Reset();
}

void RescanSearchFolders(CatalogueSession& s, const fs::path& programDir,
                         const std::vector<std::string>& multiRomFiles, bool autostrip,
                         const std::function<void(bool enabled)>& setIdleWork) {
  if (s.flags.scanInProgress) return;
  s.log.LogDebug("Rescanning searchdirs");
  s.flags.loadComplete = false;
  if (setIdleWork) setIdleWork(false);

  std::vector<std::string> shared;
  for (const CatalogueRow& row : s.catalogue.Entries()) {
    if (base::AsciiUpperCopy(row.Cell(Column::kShare)) == "YES") {
      shared.emplace_back(row.Cell(Column::kFile));
    }
  }
  try {
    ReloadTitleDatabase(s.titles, programDir);
    ScanSearchFolders(s, false);
    for (const auto& file : shared) {
      const int i = s.catalogue.FindFile(file);
      if (i >= 0) {
        s.catalogue.UpdateEntry(i, [](CatalogueRow& r) { r.SetCell(Column::kShare, "Yes"); });
      }
    }
  } catch (...) {
    // The idle work comes back on even when the scan failed.
    if (setIdleWork) setIdleWork(autostrip);
    s.flags.loadComplete = true;
    throw;
  }
  if (setIdleWork) setIdleWork(autostrip);
  s.catalogue.MarkListedCatalogueRows(multiRomFiles);
  s.flags.loadComplete = true;
}

}  // namespace veltor::catalogue
