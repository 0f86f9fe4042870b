#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/file_access.h"
#include "base/progress.h"
#include "base/runtime_error_report.h"
#include "base/settings.h"
#include "base/settings_store.h"
#include "catalogue/scanner.h"
#include "linker/linker.h"
#include "multirom/capacity.h"
#include "multirom/kept_list.h"
#include "multirom/multirom_list.h"
#include "patches/patch_store.h"
#include "shell/busy_rules.h"

namespace veltor::shell {

// What the front end tells the session about its surroundings.
struct AppEnvironment {
  std::filesystem::path programDir;
  std::vector<std::string> arguments;  // the command line after the program name
  std::string executablePath;
  base::OsFamily os = base::OsFamily::kOther;
  base::SettingsEnvironment settings;
  // The front end has set up the debug file itself (the console's --debug-level).
  bool debugFileReady = false;
  // The window's start: the defaults that reading met are stored at once, so the program
  // folder holds a complete set from the first start on. The console, which knows no window
  // geometry, stores only what its command sets, at its end.
  bool storeDefaultsAtStart = false;
  // Whether start-up makes the backup folder (with the Backup setting on); a command that never
  // writes a backup has no business creating it.
  bool makeBackupFolder = true;
};

// The window's side of start-up and shut-down, all optional: the progress window, the idle work,
// the list-file association.
struct AppHooks {
  std::function<void()> showProgress;
  std::function<void()> hideProgress;
  std::function<void(bool enabled)> setIdleWork;
  std::function<void()> registerListFiles;
  // The progress window's bar, for the scans of start-up, of a page change and of a rescan.
  base::ProgressObserver* progress = nullptr;
};

// The program's state from start to exit and the decisions of start-up and shut-down, in the
// order the main window takes them. A front end calls the steps; each also runs on its own, so
// the console can take just the ones a command needs.
class AppSession final : public base::RuntimeStatusProvider {
 public:
  AppSession(AppEnvironment env, base::SettingsStore& store, base::ActivityLog& log,
             const base::FileAccess& files, linker::Linker* linker = nullptr)
      : env_(std::move(env)), store_(store), log_(log), files_(files), linker_(linker) {}

  // FormCreate: the debug file, the second-instance path, the globals, the settings, the title
  // database, the first linker probe by scan method, the backup folder. Answers false for a
  // second instance (nothing further runs, nothing is saved at exit).
  bool StartUp(bool anotherInstanceRunning);
  // FormShow: the port backend's own line, the poll allowed, the calibration on the debug file.
  void BeginPolling(const std::string& backendLine);
  // The deferred load: a ".vxl" list named first on the command line (else the list kept at the
  // last close), the cache, the patch store, the scan (with the cache when cache.dat exists),
  // the list's marks and Share cells.
  void RunDeferredLoad();
  // A program file that was there but could not be read: a copy of it is kept beside it before
  // anything replaces it, and the log names the file, what was dropped and where the copy is.
  void KeepDamaged(const std::optional<base::DamagedFile>& damaged);
  // The lines of the files StartUp found damaged (their copies made already), logged now: the
  // deferred load begins with them, after the window has cleared its log page; the console,
  // which runs no deferred load, logs them itself after StartUp.
  void ReportDamagedFiles();
  // A page of the upper tab set was chosen (0 ROM, 1 SRAM, 2 Log, 3 Searchdirs).
  void PageChanged(int page);
  // The rescan button: nothing while a scan runs; else the progress window around a rescan
  // that reads every header again (Share marks and list marks kept).
  void Rescan();
  // The options dialog's "delete the registry data and quit", once the user said yes: the
  // settings go at once and are not written at exit (the cache and the patch store still are).
  void ClearRegistryData();
  // FormClose and FormHide: the settings (unless cleared), the cache, the patch store, and the
  // two closing debug lines with the number of run-time errors.
  void SaveSettingsAtClose();
  // The cartridge the poll, or the console's detection, found (`polledCartMbit`: 0 when none, or
  // no flash cartridge, is in): a flash cartridge's size is remembered in the settings record
  // (LastEEPROM_type), for the capacity lines while none is in and for the next start. This is
  // the one place both front ends keep it.
  void RememberCartSize(int polledCartMbit);
  // After the start's scan: the catalogue sorted as the last close left it.
  void ApplyStoredSort();
  // The list's capacity lines for that cartridge, its size remembered first.
  multirom::Capacity ListCapacity(int polledCartMbit);
  // The same for a cartridge of `cartMbit` a command names (0: none), nothing remembered.
  multirom::Capacity ListCapacityFor(int cartMbit) const;
  void ShutDown(int runtimeErrorCount);
  // FormHide's two halves: the cache and the patch store written back, and the closing debug
  // lines. The console writes the lines only once its command's last error was counted.
  void WriteBackOnHide();
  void LogClosingLines(int runtimeErrorCount);
  // The window's close: the list, its order and its switched-on patches kept in the program
  // folder for the next start (a cleared list removes the kept file). Only once the deferred
  // load has run, so a window closed early never drops the kept list it has not read yet.
  void KeepListAtExit();

  // What the program is busy with now: a cartridge operation holding the linker, a scan, a poll.
  BusyState Busy() const;
  // A MultiROM image is being built (its log lines let the window's messages through).
  bool imageBuildRunning = false;
  // The one busy rule, for the state the program is in now (see shell::MayStart).
  bool MayStart(Action action) const { return shell::MayStart(action, Busy()); }

  // The error report's status block: the run's real counts. The selections are the front
  // end's (rows counted from 1, 0 for none).
  base::RuntimeStatus CurrentStatus() const override;
  int selectedCatalogueRow = 0;
  int selectedListRow = 0;
  // The write-backs of FormClose and FormHide that failed, each "Cannot write <file>: <reason>":
  // a front end reports them (the settings, cache and patch store were not kept).
  const std::vector<std::string>& WriteFailures() const { return writeFailures_; }

  const AppEnvironment& Environment() const { return env_; }
  const base::FileAccess& Files() const { return files_; }
  base::SettingsState settings;
  catalogue::CatalogueState state;
  multirom::MultiRomList list;
  patches::PatchStore patches;
  // The list's file and whether it has changed since it was loaded or saved.
  multirom::ListDocument listDocument;
  AppHooks hooks;

 private:
  std::vector<std::string> damageAtStart_;  // lines StartUp has not logged yet
  std::filesystem::path File(const char* name) const { return env_.programDir / name; }

  AppEnvironment env_;
  base::SettingsStore& store_;
  base::ActivityLog& log_;
  const base::FileAccess& files_;
  linker::Linker* linker_;
  std::vector<std::string> writeFailures_;
  bool keptListRead_ = false;  // the deferred load has looked for the kept list
};

}  // namespace veltor::shell
