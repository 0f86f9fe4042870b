#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/damaged_file.h"
#include "base/event_pump.h"
#include "base/file_access.h"
#include "catalogue/rom_catalogue.h"
#include "catalogue/title_database.h"
#include "multirom/multirom_list.h"
#include "patches/patch_store.h"

namespace veltor::multirom {

inline constexpr std::string_view kListHeadLine = "VELTOR v1.0 MultiROM-List";
inline constexpr std::string_view kListSecondLine = "!!! Do not modify !!!";

// The list file's text: three head lines, then fifteen lines per entry (the nine cells in their
// logical order, sizeBytes, sramKbit, the three palettes, and ",id" for every switched-on patch
// of the entry's ROM key in active-set order).
std::string ListFileText(const MultiRomList& list, const patches::PatchStore& patches);

// Writes the list (replacing the file as a whole) and logs the outcome. An empty list writes
// nothing. Answers whether the file was written.
bool SaveListFile(const MultiRomList& list, const patches::PatchStore& patches,
                  const std::filesystem::path& path, base::ActivityLog& log);

enum class ListLoad : std::uint8_t { kNoFile, kInvalid, kReadError, kLoaded };

// The cartridge poll stops while a list loads.
struct PollControl {
  std::function<void()> stop;
  std::function<void()> start;
};

// Replaces the list with the file's entries whose ROM files still exist, switches their patches
// on, marks them in the catalogue and takes their Share cell from the catalogue. A file that is
// not a list leaves the list empty. The caller refreshes the capacity display afterwards (in
// every case but kNoFile).
// `dropped` receives the files of the entries that were left out because they are gone.
ListLoad LoadListFile(const std::filesystem::path& path, MultiRomList& list,
                      catalogue::RomCatalogue& cat, patches::PatchStore& patches,
                      base::ActivityLog& log, const PollControl& poll = {},
                      std::vector<std::string>* dropped = nullptr);
// The other tool's list file: its extension is ".qnf" in any case.
bool IsQnfListFile(const std::filesystem::path& path);
// A list file by its name: ".vxl" or ".qnf" in any case.
bool IsListFileName(const std::filesystem::path& path);
// A list that was there but could not be read, as a damaged file to keep; none otherwise.
std::optional<base::DamagedFile> DamagedList(const std::filesystem::path& path, ListLoad loaded);

// The other tool's list: a count, then five lines per entry of which the fifth names the ROM
// file; each is added with stripping, then titles and palettes come from the database. A first
// line that is no number leaves the list as it is. Answers whether anything was imported.
bool ImportQnfFile(const std::filesystem::path& path, MultiRomList& list,
                   catalogue::RomCatalogue& cat, const catalogue::TitleDatabase& titles,
                   patches::PatchStore& patches, const base::FileAccess& files,
                   base::ActivityLog& log, base::EventPump& pump);

// The list button's file: a ".qnf" (any case) is imported (kLoaded when anything was, else
// kInvalid), anything else loaded as a list file.
ListLoad OpenAnyListFile(const std::filesystem::path& path, MultiRomList& list,
                         catalogue::RomCatalogue& cat, const catalogue::TitleDatabase& titles,
                         patches::PatchStore& patches, const base::FileAccess& files,
                         base::ActivityLog& log, base::EventPump& pump,
                         const PollControl& poll = {}, std::vector<std::string>* dropped = nullptr);

}  // namespace veltor::multirom
