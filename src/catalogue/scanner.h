#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/file_access.h"
#include "base/progress.h"
#include "base/session_flags.h"
#include "catalogue/column_order.h"
#include "catalogue/rom_cache.h"
#include "catalogue/rom_catalogue.h"
#include "catalogue/search_folders.h"
#include "catalogue/title_database.h"
#include "rom/background_strip.h"

namespace veltor::catalogue {

// Everything a scan of the search folders reads and fills, owned by the front end's session.
struct CatalogueSession {
  RomCatalogue& catalogue;
  SearchFolders& folders;
  RomCache& cache;
  TitleDatabase& titles;
  const ColumnOrder& columnOrder;
  SortState& sortState;
  rom::BackgroundStripper& stripper;
  base::SessionFlags& flags;
  base::ActivityLog& log;
  const base::FileAccess& files;
  // The progress window's bar: ROMs found of those the counting pass expects; drawn to its end
  // (done = total) when the scan is over. May be null.
  base::ProgressObserver* progress = nullptr;
};

// The catalogue's data as a front end's session owns it; Session() lends it to a scan.
struct CatalogueState {
  RomCatalogue catalogue;
  SearchFolders folders;
  RomCache cache;
  TitleDatabase titles;
  ColumnOrder columnOrder;
  SortState sortState;
  rom::BackgroundStripper stripper;
  base::SessionFlags flags;

  CatalogueSession Session(base::ActivityLog& log, const base::FileAccess& files,
                           base::ProgressObserver* progress = nullptr) {
    return {catalogue, folders, cache, titles, columnOrder, sortState,
            stripper,  flags,   log,   files,  progress};
  }
};

// Whether a directory entry name matches "*.gb*" as the counting pass counts it.
bool MatchesRomPattern(std::string_view name);

// Rebuilds the catalogue from the search folders, in list order: the regular, non-hidden files
// directly in each folder, taken from the cache when `useCache` and the path is known there, else
// from their headers. Then titles from the database, the sort by title, and the log lines.
void ScanSearchFolders(CatalogueSession& s, bool useCache);

// The rescan button: the database read again, every header read again (the cache is not
// consulted), Share marks kept by path, listed games marked again.
void RescanSearchFolders(CatalogueSession& s, const std::filesystem::path& programDir,
                         const std::vector<std::string>& multiRomFiles, bool autostrip,
                         const std::function<void(bool enabled)>& setIdleWork);

}  // namespace veltor::catalogue
