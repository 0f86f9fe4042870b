#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/common/qt_event_pump.h"
#include "app/multirom/multirom_error_box.h"
#include "base/activity_log.h"
#include "base/progress.h"
#include "multirom/builder.h"
#include "multirom/capacity.h"
#include "platform/process_launcher.h"

namespace veltor::shell {
class AppSession;
}
namespace veltor::linker {
class Linker;
class ImageFlasher;
}  // namespace veltor::linker
namespace veltor::multirom {
class ListPatchHost;
}
namespace veltor::patches {
class PatchPanel;
}
namespace veltor::emulator {
class ProgramLauncher;
}

namespace veltor::app {

class ActionHost;
class CartPanel;
class CatalogueGrid;
class CompactBar;
class MultiRomGrid;
class MultiRomModel;
class MultiRomPage;
class PatchPage;
class PreviewWindow;
class ShareWarning;
struct ListDropPoint;

// The MultiROM list and flashing: the list's page and grid, the compact bar, the patch page, the
// Share warning and the preview; adding, dropping, moving, removing and clearing entries, the
// list files, the image to disk, the flashes, and the catalogue menu's IPS file and emulator.
// It owns the list's model, the patch panel and the flash writer; each action asks the window's
// busy rule first and then one core call decides.
class MultiRomController final : public QObject {
  Q_OBJECT

 public:
  MultiRomController(shell::AppSession& session, base::ActivityLog& log, linker::Linker* linker,
                     ActionHost& host, QObject* parent = nullptr);
  ~MultiRomController() override;
  MultiRomController(const MultiRomController&) = delete;
  MultiRomController& operator=(const MultiRomController&) = delete;

  // The other features' views it reads and draws on: the catalogue (its selection, its
  // repaint) and the cartridge panel (the flash's progress, drops to flash).
  void Attach(CatalogueGrid* catalogue, CartPanel* cartPanel);
  // Before a flash writes: the cartridge's saves kept; false stops the flash.
  // After a flash's checks: a new MultiROM under the same menu title, so the dumper proposes
  // its bank count afresh.
  void SetForgetDumperTitle(std::function<void()> forget);
  void SetBackUpBeforeWrite(std::function<bool()> backUp) {
    backUpBeforeWrite_ = std::move(backUp);
  }
  void SetProgramLauncher(emulator::ProgramLauncher* launcher) { launcher_ = launcher; }

  MultiRomPage* Page() const { return page_; }
  MultiRomGrid* Grid() const;
  CompactBar* Bar() const { return bar_; }
  PatchPage* Patches() const { return patches_; }
  // Form2, built the first time it is asked for (the window starts without it).
  ShareWarning* Warning();
  // Null until then.
  ShareWarning* WarningIfBuilt() const { return shareWarning_; }
  PreviewWindow* Preview() const { return preview_; }
  const multirom::Capacity& LastCapacity() const { return capacity_; }
  // Catalogue rows are being dropped on the list (no heading sort meanwhile).
  bool DroppingRows() const { return droppingRows_; }

  // The list: adds, drops, moves, removal, Share, the capacity display.
  void AddCatalogueRow(int row, bool strip);
  void CatalogueRowDoubleClicked(int row, int logicalColumn, bool plain);
  void DropCatalogueRows(const std::vector<int>& rows, ListDropPoint at);
  void DropFilesOnList(const std::vector<std::filesystem::path>& files);
  void MoveListEntry(int from, int to);
  void ListEntryDoubleClicked(int entry, int logicalColumn);
  void SelectListEntry(int entry);
  void RemoveListEntry();
  void ClearMultiRomList();
  void RefreshCapacity();
  // List files (OpenDialog2, SaveDialog2), the image to disk (SaveDialog4), flashing.
  void LoadListWithDialog();
  void OpenListFile(const QString& path);
  void SaveListWithDialog();
  void SaveMultiRomImage();
  void FlashMultiRom();
  void FlashFile(const std::filesystem::path& image);
  // A file dropped on the cartridge panel: flashed once the user says yes.
  void FlashDroppedFile(const std::filesystem::path& image);
  // A flash that ended in a write error says so in a box.
  void ReportFailedFlash();
  // The catalogue's menu: an IPS file onto its ROM file (OpenDialog3), the emulator.
  void ApplyIpsToCatalogueRow();
  void RunCatalogueRowInEmulator();
  // The catalogue's selected files checked against the DAT files of the settings.
  void CheckCatalogueRowsAgainstDats();
  // The menu as the flashed cartridge will show it, running.
  void ShowPreview();
  // The lower tab set's patch page was chosen.
  void ShowPatchesForSelectedGame();
  // The catalogue and the list were changed from outside (a scan, the deferred load, a title
  // database re-read).
  void AfterListChange();

 signals:
  // The title database is to be read again (an IPS file changed a catalogue file).
  void TitlesChanged();

 private:
  class FlashProgress;
  void ShowShareResult(std::string_view share);
  // The window's title: the list's file name, marked while the list has unsaved changes.
  void ShowListTitle();
  // Loading `path` would drop unsaved changes of the list: the user is asked. Answers go on.
  bool MayReplaceList(const QString& path);
  void ShowFlashPanel();
  QString PickIpsFile();
  int CatalogueCurrentRow() const;
  // What a build reads: the list, its patches, the titles, the menu settings, the SRAM banks of
  // the capacity display's last refresh.
  multirom::BuildSources Sources() const;

  shell::AppSession& session_;
  base::ActivityLog& log_;
  linker::Linker* linker_;
  ActionHost& host_;
  std::unique_ptr<MultiRomModel> model_;
  std::unique_ptr<multirom::ListPatchHost> patchHost_;
  std::unique_ptr<patches::PatchPanel> patchPanel_;
  FlashErrorBox errorBox_;
  std::unique_ptr<FlashProgress> flashProgress_;
  std::unique_ptr<linker::ImageFlasher> flasher_;
  std::function<bool()> backUpBeforeWrite_;
  QtEventPump pump_;
  platform::SpawnLauncher ownLauncher_;
  emulator::ProgramLauncher* launcher_ = &ownLauncher_;
  multirom::Capacity capacity_;
  MultiRomPage* page_ = nullptr;
  CompactBar* bar_ = nullptr;
  PatchPage* patches_ = nullptr;
  ShareWarning* shareWarning_ = nullptr;
  PreviewWindow* preview_ = nullptr;
  CatalogueGrid* catalogue_ = nullptr;
  CartPanel* cartPanel_ = nullptr;
  bool droppingRows_ = false;
};

}  // namespace veltor::app
