/*
 * Carries the program's state from start to exit: settings, search folders, catalogue, patches and
 * the MultiROM list are brought in step by step and written back the same way. StartUp reads the
 * settings and hands their parts to the state, RunDeferredLoad fills list, cache, patches and
 * catalogue from them, and the closing steps copy the live values back. The steps talk through
 * shared flags: saveOnExit and registryCleared decide what is written, keptListRead_ whether the
 * kept list may be replaced. StartUp has to come first, since later steps use the folders, column
 * order and patch counter it sets.
 */
#include "shell/app_session.h"

#include <ctime>
#include <system_error>

#include "base/debug_level.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "linker/flash_chip_table.h"
#include "multirom/list_files.h"
#include "shell/options_rules.h"

namespace veltor::shell {

bool AppSession::StartUp(bool anotherInstanceRunning) {
  if (!env_.debugFileReady) {
    log_.SetDebugLevel(base::DebugLevelFromArguments(env_.arguments));
    log_.SetDebugFile(File("log.txt"));
    log_.StartDebugFile(env_.os, env_.executablePath);
  }
  base::SessionFlags& flags = state.flags;
  // Clearing saveOnExit here is what makes SaveSettingsAtClose and WriteBackOnHide do nothing
  // later. KeepListAtExit holds back as well, because keptListRead_ stays false without a deferred
  // load.
  if (anotherInstanceRunning) {
    log_.LogDebug("VELTOR already running. Terminating App.");
    flags.saveOnExit = false;
    return false;
  }
  log_.LogDebug("Initializing vars.");
  flags.pollAllowed = false;
  settings.lastEepromType = 64;

  log_.LogDebug("Reading registry");
  // Kept at once, before anything can replace them; logged once the log is there to show it.
  damageAtStart_.clear();
  if (auto d = store_.Damaged())
    damageAtStart_.push_back(base::KeepDamagedFile(*d, std::time(nullptr)));
  settings = base::ReadAllSettings(store_, env_.settings);
  if (env_.storeDefaultsAtStart && !store_.Save()) {
    // Not a reason to stop: the defaults apply all the same, and the exit tries again.
    const std::string why = store_.LastSaveError();
    log_.LogDebug(why.empty() ? "Cannot write the settings." : why);
  }
  for (const auto& folder : settings.searchDirs) state.folders.Append(folder);
  std::array<int, catalogue::kColumnCount> positions{};
  for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = settings.columnOrder[k];
  // Stored positions that do not form a valid order give no value, and the column order already in
  // the state stays.
  if (auto order = catalogue::ColumnOrder::FromPositions(positions)) state.columnOrder = *order;
  patches.patchIdCounter = settings.patchId;

  catalogue::ReloadTitleDatabase(state.titles, env_.programDir, &log_);
  for (const base::DamagedFile& d : state.titles.damaged) {
    damageAtStart_.push_back(base::KeepDamagedFile(d, std::time(nullptr)));
  }

  if (linker_ != nullptr) {
    linker::Linker& l = *linker_;
    l.AttachSession(flags);
    l.scanMethod = static_cast<linker::ScanMethod>(settings.record.scanMethod);
    // Only method 1 probes here, and only a stored port other than 0: EPP is tried first, SPP when
    // that fails. Methods 2 to 4 merely set the base port, and other values leave it untouched.
    switch (settings.record.scanMethod) {
      case 1:
        if (settings.portAddr != 0 && (l.ProbeLinker(settings.portAddr, linker::PortMode::kEpp) ||
                                       l.ProbeLinker(settings.portAddr, linker::PortMode::kSpp))) {
          l.flags.portSettled = true;
          l.ShowLinkerEnabled();
        }
        break;
      case 2:
        l.basePort = 0x378;
        break;
      case 3:
        l.basePort = 0x278;
        break;
      case 4:
        l.basePort = ParsePortText(settings.record.userPort);
        break;
      default:
        break;
    }
  }

  // A failure to create the folder does not stop the start; the error code is dropped.
  if (settings.record.backup && env_.makeBackupFolder) {
    std::error_code ec;  // an existing folder is the usual case
    std::filesystem::create_directory(File("backup"), ec);
  }
  log_.LogDebug("Registerind VXL-files.");
  if (settings.record.registerVxl && hooks.registerListFiles) hooks.registerListFiles();
  return true;
}

void AppSession::BeginPolling(const std::string& backendLine) {
  if (!backendLine.empty()) log_.LogActivity(backendLine);
  state.flags.pollAllowed = true;  // the linker reads this very flag
  if (log_.Debugging() && linker_ != nullptr) {
    log_.LogDebug("Delay value: " + std::to_string(linker_->Timing().calibrationCount));
  }
}

// The order matters: the list is loaded before the scan fills the catalogue, and the cache is read
// before the scan that may use it. The list's marks and Share cells therefore wait for the end,
// when both sides are there.
void AppSession::RunDeferredLoad() {
  ReportDamagedFiles();
  const bool folders = !state.folders.Empty();
  if (folders && hooks.showProgress) hooks.showProgress();
  const std::string first = env_.arguments.empty() ? std::string() : env_.arguments[0];
  if (!first.empty()) {
    log_.LogDebug("Loading MultiROM-list");
    const std::filesystem::path listFile(first);
    // The extension is compared in upper case, so "games.vxl" and "GAMES.VXL" both load. Another
    // kind of first argument is passed over here.
    if (base::AsciiUpperCopy(listFile.extension().string()) == ".VXL") {
      const multirom::ListLoad loaded =
          multirom::LoadListFile(listFile, list, state.catalogue, patches, log_);
      KeepDamaged(multirom::DamagedList(listFile, loaded));
      if (loaded == multirom::ListLoad::kLoaded) listDocument.MarkSaved(listFile, list, patches);
    }
  }
  const std::filesystem::path kept = File(multirom::kKeptListName.data());
  bool restored = false;
  std::error_code keptEc;
  // The kept list only fills an empty list, so entries loaded from the command line win over it.
  // If that load brought no entries, the kept one is still tried.
  if (list.Empty() && std::filesystem::exists(kept, keptEc)) {
    log_.LogDebug("Restoring the MultiROM-list of the last close.");
    const multirom::ListLoad loaded =
        multirom::LoadListFile(kept, list, state.catalogue, patches, log_);
    KeepDamaged(multirom::DamagedList(kept, loaded));
    restored = loaded == multirom::ListLoad::kLoaded && !list.Empty();
    if (restored) listDocument.MarkRestored();
  }
  // Set whether or not a kept file was found: from here on the list in memory may replace the kept
  // one at exit. An exception before this line leaves the file alone.
  keptListRead_ = true;
  log_.LogDebug("Reading CACHE.DAT.");
  // With search folders the progress window is up and the controls are locked, so the window
  // may pump while the cache is read; without, nothing holds the user's actions off yet.
  state.cache.ReadCacheFile(File("cache.dat"), folders ? &log_.Pump() : nullptr);
  KeepDamaged(state.cache.damaged);
  log_.LogDebug("Reading PATCH.DAT.");
  patches.LoadPatchStore(File("patch.dat"));
  KeepDamaged(patches.damaged);
  // StartUp took the counter from the settings, before any patch definitions were loaded, so it is
  // raised only after the store has been read.
  patches.RaisePatchIdCounter();
  log_.LogDebug("Scanning Searchdirs.");
  std::error_code ec;
  // Tests only that the file exists, not that ReadCacheFile above could make sense of it.
  const bool useCache = std::filesystem::exists(File("cache.dat"), ec);
  auto s = state.Session(log_, files_, hooks.progress);
  catalogue::ScanSearchFolders(s, useCache);
  ApplyStoredSort();
  log_.LogDebug("");
  if (!first.empty() || restored) {
    log_.LogDebug("Updating ROM-selection with INI-data.");
    state.catalogue.MarkListedCatalogueRows(list.Files());
    log_.LogDebug("Updating MultiROM-list with INI-data.");
    for (int i = 0; i < list.Count(); ++i) {
      const int row = state.catalogue.FindFile(list.Entry(i).Cell(catalogue::Column::kFile));
      // A list entry whose file the scan did not find has no row (a negative answer) and keeps the
      // Share cell it was loaded with.
      if (row >= 0) {
        const std::string share(state.catalogue.Entry(row).Cell(catalogue::Column::kShare));
        list.UpdateEntry(
            i, [&](multirom::MultiRomEntry& e) { e.Cell(catalogue::Column::kShare) = share; });
      }
    }
  }
  if (hooks.hideProgress) hooks.hideProgress();
  if (settings.record.autostrip && hooks.setIdleWork) hooks.setIdleWork(true);
  state.flags.loadComplete = true;
}

void AppSession::KeepDamaged(const std::optional<base::DamagedFile>& damaged) {
  if (damaged) log_.LogActivity(base::KeepDamagedFile(*damaged, std::time(nullptr)));
}

void AppSession::ReportDamagedFiles() {
  for (const std::string& line : damageAtStart_) log_.LogActivity(line);
  damageAtStart_.clear();
}

// A page number outside 0..3 is not logged. The rescan waits until page 0 is chosen, so several
// folder changes cost one scan.
void AppSession::PageChanged(int page) {
  static constexpr const char* kPages[] = {"Tabchange: ROM-selection", "Tabchange: SRAM-Manager",
                                           "Tabchange: Log", "Tabchange: Searchdirs"};
  if (page >= 0 && page < 4) log_.LogDebug(kPages[page]);
  if (!state.flags.searchFoldersChanged || page != 0) return;
  const bool folders = !state.folders.Empty();
  if (folders && hooks.showProgress) hooks.showProgress();
  // Lowered before the work below, which can pump messages: a page change arriving meanwhile finds
  // the flag down and starts no second scan.
  state.flags.searchFoldersChanged = false;
  // The merge comes before the scan, so that what the catalogue holds now is in the cache the scan
  // is told to use.
  state.cache.MergeCatalogueIntoCache(state.catalogue, log_.Pump());
  auto s = state.Session(log_, files_, hooks.progress);
  catalogue::ScanSearchFolders(s, true);
  state.stripper.Reset();
  state.catalogue.MarkListedCatalogueRows(list.Files());
  if (folders && hooks.hideProgress) hooks.hideProgress();
}

void AppSession::Rescan() {
  if (state.flags.scanInProgress) return;
  if (hooks.showProgress) hooks.showProgress();
  auto s = state.Session(log_, files_, hooks.progress);
  try {
    catalogue::RescanSearchFolders(s, env_.programDir, list.Files(), settings.record.autostrip,
                                   hooks.setIdleWork);
  } catch (...) {
    if (hooks.hideProgress) hooks.hideProgress();
    throw;
  }
  if (hooks.hideProgress) hooks.hideProgress();
  state.flags.loadComplete = true;
}

void AppSession::ClearRegistryData() {
  // The flag passed on is the one SaveSettingsAtClose tests. WriteBackOnHide does not look at it,
  // so cache and patches are still written.
  shell::ClearRegistryData(store_, state.flags.registryCleared);
}

void AppSession::SaveSettingsAtClose() {
  if (!state.flags.saveOnExit || state.flags.registryCleared) return;
  log_.LogDebug("Writing registry.");
  settings.searchDirs = state.folders.Folders();
  settings.patchId = patches.patchIdCounter;
  for (std::size_t k = 0; k < settings.columnOrder.size(); ++k) {
    settings.columnOrder[k] = state.columnOrder.Positions()[k];
  }
  // The sort state counts grid columns, but the settings store the catalogue column behind one, so
  // the sort survives a changed column order. With no sort active the stored values stay.
  if (state.sortState.column) {
    settings.sortColumn = static_cast<std::int32_t>(
        catalogue::Index(state.columnOrder.ColumnAt(*state.sortState.column)));
    settings.sortDescending = state.sortState.descending;
  }
  // Without a linker the stored port address is kept for the next start.
  if (linker_ != nullptr) {
    settings.portAddr = linker_->Protocol().DataPort();
  }
  if (!base::WriteAllSettings(store_, settings)) {
    const std::string why = store_.LastSaveError();
    writeFailures_.push_back(why.empty() ? "Cannot write the settings." : why);
  }
}

void AppSession::ApplyStoredSort() {
  // The scan sorted by title; the sort of the last close, if another, is the one shown.
  if (settings.sortColumn < 0 ||
      static_cast<std::size_t>(settings.sortColumn) >= catalogue::kColumnCount) {
    return;
  }
  const std::size_t gridColumn =
      state.columnOrder.GridColumnOf(static_cast<catalogue::Column>(settings.sortColumn));
  // Sorting again is skipped when the catalogue already has this column and direction.
  if (state.sortState.column == gridColumn &&
      state.sortState.descending == settings.sortDescending) {
    return;
  }
  state.sortState = {gridColumn, settings.sortDescending};
  state.catalogue.SortCatalogue(gridColumn, settings.sortDescending, state.columnOrder, &log_);
}

void AppSession::RememberCartSize(int polledCartMbit) {
  // A size with no matching chip, such as 0 for no cartridge, leaves the last remembered one in
  // place.
  if (const linker::FlashChipInfo* chip = linker::FlashChipOf(polledCartMbit)) {
    settings.lastEepromType = static_cast<std::uint8_t>(chip->sizeMbit);
  }
}

multirom::Capacity AppSession::ListCapacity(int polledCartMbit) {
  RememberCartSize(polledCartMbit);
  return ListCapacityFor(polledCartMbit);
}

multirom::Capacity AppSession::ListCapacityFor(int cartMbit) const {
  return multirom::RefreshCapacity(list.Entries(), cartMbit, settings.lastEepromType);
}

void AppSession::ShutDown(int runtimeErrorCount) {
  WriteBackOnHide();
  LogClosingLines(runtimeErrorCount);
}

void AppSession::WriteBackOnHide() {
  if (state.flags.saveOnExit) {
    log_.LogDebug("Writing CACHE.DAT.");
    try {
      // A file error is caught here so that the patch store below still gets its turn.
      state.cache.WriteCacheFile(File("cache.dat"), state.catalogue, log_.Pump());
    } catch (const base::FileError& e) {
      writeFailures_.emplace_back(e.what());  // the previous cache stays whole
    }
    log_.LogDebug("Writing PATCH.DAT.");
    std::string why;
    if (!patches.SavePatchStore(File("patch.dat"), &why)) writeFailures_.push_back(why);
    state.flags.loadComplete = false;
  }
}

void AppSession::KeepListAtExit() {
  if (!keptListRead_) return;
  try {
    multirom::KeepListAtExit(list, patches, File(multirom::kKeptListName.data()));
  } catch (const base::FileError& e) {
    writeFailures_.emplace_back(e.what());  // the previous kept list stays whole
  }
}

void AppSession::LogClosingLines(int runtimeErrorCount) {
  log_.LogDebug("");
  log_.LogDebug("VELTOR end. " + std::to_string(runtimeErrorCount) + " Runtime-error(s) occured.");
}

// The order of the tests ranks the states: a cartridge operation comes before a build, a build
// before a scan, a scan before a poll. A dump during a scan answers kDump.
BusyState AppSession::Busy() const {
  if (linker_ != nullptr) {
    switch (linker_->flags.operation) {
      case linker::CartOperation::kFlash:
        return BusyState::kFlash;
      case linker::CartOperation::kDump:
        return BusyState::kDump;
      case linker::CartOperation::kSramTransfer:
      case linker::CartOperation::kSramBackup:
      case linker::CartOperation::kSramRestore:
      case linker::CartOperation::kSramAnalysis:
        return BusyState::kSram;
      case linker::CartOperation::kNone:
        break;
    }
    // Reached when no operation is set; the flash flag alone still counts as flashing.
    if (linker_->flags.flashInProgress) return BusyState::kFlash;
  }
  if (imageBuildRunning) return BusyState::kBuild;
  if (state.flags.scanInProgress) return BusyState::kScan;
  // A busy linker with no operation named is taken for a poll.
  if (linker_ != nullptr && linker_->flags.linkerBusy) return BusyState::kPoll;
  return BusyState::kIdle;
}

base::RuntimeStatus AppSession::CurrentStatus() const {
  base::RuntimeStatus s;
  s.searchDirCount = state.folders.Count();
  s.romCount = state.catalogue.Count();
  s.catalogueSizeEntries = state.catalogue.Count();  // one data record per row
  s.multiRomRowCount = list.Count();
  s.multiRomSizeEntries = list.Count();
  s.selectedRom = selectedCatalogueRow;
  s.selectedMultiRomRow = selectedListRow;
  s.cacheEntries = state.cache.Count();
  s.patchDefinitions = static_cast<std::int32_t>(patches.definitions.size());
  // Rows count from 1 and entries from 0: row 3 reads Entry(2). Row 0, or one past the end of a
  // shortened list, leaves the field at its default.
  if (selectedListRow >= 1 && selectedListRow <= list.Count()) {
    s.patchesOfSelectedGame = static_cast<std::int32_t>(
        patches.AssignedPatchIds(list.Entry(selectedListRow - 1).RomKey()).size());
  }
  s.activePatches = static_cast<std::int32_t>(patches.activeSet.size());
  s.titleDatabaseEntries = state.titles.Count();
  s.nextPatchId = patches.patchIdCounter;
  s.lastEepromType = settings.lastEepromType;
  return s;
}

}  // namespace veltor::shell
