#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/event_pump.h"
#include "base/file_access.h"
#include "base/row_observer.h"
#include "catalogue/column_order.h"
#include "catalogue/rom_catalogue.h"
#include "catalogue/title_database.h"

namespace veltor::patches {
class PatchStore;
}

namespace veltor::multirom {

inline constexpr int kMaxMultiRomEntries = 4096;
inline constexpr std::string_view kDefaultWinPalette = "#313131 #003100 #000031 #000000";

// One selected game: the nine cells the catalogue grid also has, and the side fields.
struct MultiRomEntry {
  std::array<std::string, catalogue::kColumnCount> cells;  // by logical column
  std::string bgPalette = std::string(catalogue::kDefaultBgPalette);
  std::string objPalette = std::string(catalogue::kDefaultObjPalette);
  std::string winPalette = std::string(kDefaultWinPalette);
  std::string sizeBytes = "0";  // decimal
  std::string sramKbit = "0";   // decimal

  const std::string& Cell(catalogue::Column c) const { return cells[static_cast<std::size_t>(c)]; }
  std::string& Cell(catalogue::Column c) { return cells[static_cast<std::size_t>(c)]; }
  // CRC text followed by CC text.
  std::string RomKey() const;
  std::uint64_t Size() const;  // sizeBytes as a number (0 when it is none)
};

// What a Share double-click did.
// A Share cell just set to "Yes" warns, while the ShareWarning setting is on.
inline bool ShareWarningDue(std::string_view share, bool shareWarningSetting) {
  return share == "Yes" && shareWarningSetting;
}

// What became of one dropped file.
enum class FileAdd : std::uint8_t { kAdded, kNoImage, kListed, kListFull };

// The files a drop left out, by reason.
struct DropSkips {
  int noImage = 0;  // missing, unreadable or no Game Boy image
  int listed = 0;   // a game the list holds already
  int full = 0;     // no room left in the list
  int Total() const { return noImage + listed + full; }
};

// The one log line that counts them ("5 files skipped: 3 are no Game Boy images, 2 are already
// in the list"); empty when nothing was left out.
std::string DropSkipsLine(const DropSkips& skips);

enum class ShareToggle : std::uint8_t {
  kToggled,       // "No" <-> "Yes"; the other grid's row follows
  kAddRequested,  // a catalogue ROM without SRAM: add it as a double-click elsewhere would
  kUnchanged,
};

// The user's selection for one cartridge, in menu order (which is the order on the cartridge).
// Entry i is grid row i + 1. No two entries share a ROM key; at most 4,096 entries.
class MultiRomList final : public catalogue::TitleTargetRows {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  const MultiRomEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }
  // Changes one entry in place and tells the observers.
  template <typename Change>
  void UpdateEntry(int i, Change&& change) {
    change(entries_[static_cast<std::size_t>(i)]);
    keysValid_ = false;  // the change may touch the CRC or CC
    notifier_.RowChanged(i);
  }
  void AddObserver(base::RowObserver* o) { notifier_.Add(o); }
  void RemoveObserver(base::RowObserver* o) { notifier_.Remove(o); }
  // Around a long run of adds (a drop of many files): the views hear of the rows once, at the end.
  void BeginUpdate() const { notifier_.BeginUpdate(); }
  void EndUpdate() const { notifier_.EndUpdate(); }
  const std::vector<MultiRomEntry>& Entries() const { return entries_; }
  bool HasKey(std::string_view romKey) const;
  // The first entry whose File equals `path` ignoring case, or -1.
  int FindFile(std::string_view path) const;
  // The current row (an entry index), -1 when the list is empty.
  int Current() const { return entries_.empty() ? -1 : current_; }
  void SetCurrent(int i);

  // Appends the catalogue's entry `row` (its cells, palettes and SRAM size), sized by its stripped
  // size or its file length, and marks it listed in the catalogue, whose size and MBit cell follow.
  bool AddFromCatalogue(catalogue::RomCatalogue& cat, int row, bool strip);
  // The same refusals; inserted before entry `position` (0-based; Count() appends) with the size
  // the catalogue holds at the moment. The new entry becomes the current one.
  bool InsertFromCatalogue(catalogue::RomCatalogue& cat, int row, int position);
  // A double-click on a catalogue row: the row is added (and becomes the current entry), or,
  // when its game is listed already, the entry of the same file becomes the current one.
  // Answers whether it was added.
  bool AddOrShowFromCatalogue(catalogue::RomCatalogue& cat, int row, bool strip);
  // Catalogue rows dropped on the list. One row dropped on an entry that is not the last goes in
  // below it; dropped on the last entry, the heading or below the rows (`onEntry` -1) it is
  // appended. Several rows are appended top to bottom (the views hear of them once). The last
  // entry added becomes the current one.
  void DropFromCatalogue(catalogue::RomCatalogue& cat, const std::vector<int>& rows, int onEntry,
                         bool strip);
  // A ROM file from disk: refused silently when missing, not a valid image, or a known key. Its
  // SRAM comes from the size code alone (64 kbit for codes 1 and 2, 256 for 3).
  bool AddFile(const std::filesystem::path& path, bool strip, catalogue::RomCatalogue* cat,
               const base::FileAccess& files) {
    return AddFileSaying(path, strip, cat, files) == FileAdd::kAdded;
  }
  // The same, saying why a file was refused.
  FileAdd AddFileSaying(const std::filesystem::path& path, bool strip, catalogue::RomCatalogue* cat,
                        const base::FileAccess& files);
  // Files directly in a dropped folder (or the dropped files), then titles and palettes from the
  // database; the last entry becomes the current one. Answers the files left out.
  DropSkips AddDropped(const std::vector<std::filesystem::path>& paths,
                       catalogue::RomCatalogue* cat, const catalogue::TitleDatabase& titles,
                       const base::FileAccess& files, base::EventPump& pump);

  // Removes the current entry (clearing its catalogue marker); the last one clears the list.
  void RemoveEntry(catalogue::RomCatalogue& cat, patches::PatchStore& patches);
  // Empties the list, every catalogue marker and the whole active set of switched-on patches.
  void ClearList(catalogue::RomCatalogue& cat, patches::PatchStore& patches);
  // Moves entry `from` to position `to`; the rows between shift by one.
  void MoveEntry(int from, int to);
  // Replaces the entries, as loading a list file does.
  void Assign(std::vector<MultiRomEntry> entries);

  ShareToggle ToggleCatalogueShare(catalogue::RomCatalogue& cat, int row);
  ShareToggle ToggleListShare(catalogue::RomCatalogue& cat, int entry);

  // The files of the list, for the catalogue's markers.
  std::vector<std::string> Files() const;

  // TitleTargetRows
  int GameCount() const override { return Count(); }
  std::string Crc(int i) const override;
  std::string Cc(int i) const override;
  void SetTitleAndPalettes(int i, const catalogue::TitleEntry& entry) override;

 private:
  bool CanAdd(std::string_view romKey) const;
  // The catalogue holds the row, the list has room and not the row's key yet.
  bool CanAddFromCatalogue(const catalogue::RomCatalogue& cat, int row) const;
  MultiRomEntry FromCatalogue(const catalogue::CatalogueRow& row) const;
  void Append(MultiRomEntry e);

  std::vector<MultiRomEntry> entries_;
  int current_ = 0;
  base::RowNotifier notifier_;
  mutable std::unordered_set<std::string> keys_;  // RomKey of every entry, when valid
  mutable bool keysValid_ = false;
};

// "Yes"/"No" <-> "No"/"Yes" ignoring case; anything else has no opposite.
std::optional<std::string> ToggledShare(std::string_view share);

}  // namespace veltor::multirom
