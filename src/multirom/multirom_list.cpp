/*
 * Keeps the ordered selection of games and carries its changes over to the catalogue's rows.
 * Adding a game, from the catalogue or from a file, first checks for room and for a known ROM key,
 * then builds the entry, and marks the catalogue row last. Rows are added, removed, moved or
 * replaced between a Before and an After call of the notifier. The key set is a cache: appends and
 * inserts extend it, removals and replacements invalidate it, and moves leave it alone. A game is
 * recognised by its CRC and CC text, while the matching row of the other grid is found by file
 * path.
 */
#include "multirom/multirom_list.h"

#include <algorithm>
#include <system_error>

#include "base/text_compare.h"
#include "patches/patch_store.h"
#include "rom/code_tables.h"
#include "rom/header_texts.h"
#include "rom/rom_header.h"
#include "rom/stripping.h"

namespace veltor::multirom {

using catalogue::Column;
using catalogue::RowData;

std::string MultiRomEntry::RomKey() const { return Cell(Column::kCrc) + Cell(Column::kCc); }

std::uint64_t MultiRomEntry::Size() const {
  // A negative number is raised to 0 before the cast, which would otherwise wrap -1 to 2^64 - 1.
  return static_cast<std::uint64_t>(std::max<long long>(base::LeadingNumber(sizeBytes), 0));
}

// Accepts any case but answers exactly "Yes" or "No", the spelling that ShareWarningDue compares
// against. Other text, such as "-", gives nothing, and the two toggle methods each treat that in
// their own way.
std::optional<std::string> ToggledShare(std::string_view share) {
  const std::string upper = base::AsciiUpperCopy(share);
  if (upper == "NO") return "Yes";
  if (upper == "YES") return "No";
  return std::nullopt;
}

bool MultiRomList::HasKey(std::string_view romKey) const {
  // A look-up, not a walk: adding 4,096 files would otherwise compare every pair. The index is
  // rebuilt after any change that could touch a key and kept up to date by appends.
  if (!keysValid_) {
    // The rebuild happens inside a const look-up, which is why the set and its flag are mutable.
    keys_.clear();
    for (const MultiRomEntry& e : entries_) keys_.insert(e.RomKey());
    keysValid_ = true;
  }
  return keys_.count(std::string(romKey)) != 0;
}

void MultiRomList::Append(MultiRomEntry e) {
  const int at = Count();
  notifier_.BeforeInsert(at, at);
  // The key is read before the move below takes the entry's cells away. While the set is invalid
  // nothing is added, since the next HasKey rebuilds it from the entries anyway.
  if (keysValid_) keys_.insert(e.RomKey());
  entries_.push_back(std::move(e));
  notifier_.AfterInsert();
}

int MultiRomList::FindFile(std::string_view path) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (base::EqualsIgnoringCase(entries_[i].Cell(Column::kFile), path)) return static_cast<int>(i);
  }
  return -1;
}

// Callers may pass Count() - 1 unchecked: for an empty list the range is 0 to 0, so -1 becomes 0
// and Current() still answers -1.
void MultiRomList::SetCurrent(int i) { current_ = std::clamp(i, 0, std::max(Count() - 1, 0)); }

bool MultiRomList::CanAdd(std::string_view romKey) const {
  return Count() < kMaxMultiRomEntries && !HasKey(romKey);
}

// Leaves sizeBytes at its default "0". Both callers fill it in, because an append measures the
// file and an insert takes the catalogue's number.
MultiRomEntry MultiRomList::FromCatalogue(const catalogue::CatalogueRow& row) const {
  MultiRomEntry e;
  for (std::size_t c = 0; c < catalogue::kColumnCount; ++c) {
    e.cells[c] = row.Cell(static_cast<Column>(c));
  }
  e.bgPalette = row.Data(RowData::kBgPalette);
  e.objPalette = row.Data(RowData::kObjPalette);
  e.winPalette = row.Data(RowData::kWinPalette);
  e.sramKbit = row.Data(RowData::kSramKbit);
  return e;
}

bool MultiRomList::CanAddFromCatalogue(const catalogue::RomCatalogue& cat, int row) const {
  // The range test has to come first, as Entry(row) below is asked without a further check.
  if (cat.Count() == 0 || row < 0 || row >= cat.Count()) return false;
  const catalogue::CatalogueRow& source = cat.Entry(row);
  return CanAdd(std::string(source.Cell(Column::kCrc)) + std::string(source.Cell(Column::kCc)));
}

bool MultiRomList::AddFromCatalogue(catalogue::RomCatalogue& cat, int row, bool strip) {
  if (!CanAddFromCatalogue(cat, row)) return false;
  const catalogue::CatalogueRow& source = cat.Entry(row);
  MultiRomEntry e = FromCatalogue(source);
  const std::string file(source.Cell(Column::kFile));
  const std::uint64_t size = strip ? rom::StrippedSize(file) : rom::FileLength(file);
  e.sizeBytes = std::to_string(size);
  // Held apart from the entry because the catalogue row needs the same text after the entry has
  // been moved into the list.
  const std::string mbit = rom::MBitText(size);
  e.Cell(Column::kMBit) = mbit;
  Append(std::move(e));

  cat.UpdateEntry(row, [&](catalogue::CatalogueRow& target) {
    target.SetCell(Column::kMBit, mbit);
    target.SetData(RowData::kSize, std::to_string(size));
    target.SetData(RowData::kStripped, "1");
    target.SetData(RowData::kInMultiRom, "1");
  });
  return true;
}

bool MultiRomList::AddOrShowFromCatalogue(catalogue::RomCatalogue& cat, int row, bool strip) {
  if (AddFromCatalogue(cat, row, strip)) {
    SetCurrent(Count() - 1);
    return true;
  }
  // The add may have failed for a full list as well as for a known key. The current entry moves
  // only when this very file is listed; the same game listed under another path leaves it where it
  // was.
  if (row >= 0 && row < cat.Count()) {
    const int listed = FindFile(cat.Entry(row).Cell(Column::kFile));
    if (listed >= 0) SetCurrent(listed);
  }
  return false;
}

void MultiRomList::DropFromCatalogue(catalogue::RomCatalogue& cat, const std::vector<int>& rows,
                                     int onEntry, bool strip) {
  if (rows.size() == 1) {
    // With 5 entries, a drop on entry 1 inserts at position 2, while a drop on entry 4 fails 4 < 4
    // and appends. `strip` matters only for the append.
    if (onEntry >= 0 && onEntry < Count() - 1) {
      InsertFromCatalogue(cat, rows.front(), onEntry + 1);
    } else if (AddFromCatalogue(cat, rows.front(), strip)) {
      SetCurrent(Count() - 1);
    }
    return;
  }
  // Each row is accepted or refused by itself, so a duplicate, or a list that fills up midway,
  // leaves out just the rows concerned. The two update calls must stay paired, since the views
  // hear of the new rows at the end.
  BeginUpdate();
  for (int row : rows) AddFromCatalogue(cat, row, strip);
  EndUpdate();
  SetCurrent(Count() - 1);
}

bool MultiRomList::InsertFromCatalogue(catalogue::RomCatalogue& cat, int row, int position) {
  if (!CanAddFromCatalogue(cat, row)) return false;
  const catalogue::CatalogueRow& source = cat.Entry(row);
  MultiRomEntry e = FromCatalogue(source);
  e.sizeBytes =
      std::to_string(std::max<long long>(base::LeadingNumber(source.Data(RowData::kSize)), 0));
  // A negative position inserts at the front and one past the end appends. The notifier, the
  // insert and current_ all use the clamped value.
  position = std::clamp(position, 0, Count());
  notifier_.BeforeInsert(position, position);
  if (keysValid_) keys_.insert(e.RomKey());
  entries_.insert(entries_.begin() + position, std::move(e));
  notifier_.AfterInsert();
  cat.UpdateEntry(row, [](catalogue::CatalogueRow& r) { r.SetData(RowData::kInMultiRom, "1"); });
  current_ = position;
  return true;
}

FileAdd MultiRomList::AddFileSaying(const std::filesystem::path& path, bool strip,
                                    catalogue::RomCatalogue* cat, const base::FileAccess& files) {
  // The order of the tests decides the reason given: with a full list even a file that is no image
  // counts as kListFull, and it is not opened at all. The key is looked up only after the logo has
  // shown the header to be a real one.
  if (Count() >= kMaxMultiRomEntries) return FileAdd::kListFull;
  std::array<std::uint8_t, rom::kHeaderBytes> head{};
  const base::FileHead got = files.ReadHead(path, head, 0);
  if (!got.opened || got.readError) return FileAdd::kNoImage;
  // The span ends where the read ended, so the zeros filling the rest of `head` are not taken for
  // header bytes of a short file.
  const rom::RomHeaderSummary h =
      rom::ParseRomHeader(std::span<const std::uint8_t>(head.data(), got.bytesRead));
  if (!rom::IsLogoValid(h)) return FileAdd::kNoImage;
  if (HasKey(rom::RomKey(h))) return FileAdd::kListed;

  const std::uint64_t size = strip ? rom::StrippedSize(path) : got.size;
  const std::int32_t kbit = h.ramSizeCode == 1 || h.ramSizeCode == 2 ? 64
                            : h.ramSizeCode == 3                     ? 256
                                                                     : 0;
  MultiRomEntry e;
  e.Cell(Column::kTitle) = h.title;
  e.Cell(Column::kFile) = path.string();
  e.Cell(Column::kCrc) = rom::CrcText(h);
  e.Cell(Column::kCc) = rom::CcText(h);
  e.Cell(Column::kCgb) = rom::CgbText(h);
  e.Cell(Column::kSgb) = rom::SgbText(h);
  e.Cell(Column::kMBit) = rom::MBitText(size);
  e.Cell(Column::kSram) = kbit != 0 ? std::to_string(kbit) + " kbit" : "-";
  e.sizeBytes = std::to_string(size);
  e.sramKbit = std::to_string(kbit);
  Append(std::move(e));
  // The catalogue is optional, and a file it does not hold is still added; there is just no row to
  // mark.
  if (cat != nullptr) {
    const int i = cat->FindFile(path.string());
    if (i >= 0) {
      cat->UpdateEntry(i, [](catalogue::CatalogueRow& r) { r.SetData(RowData::kInMultiRom, "1"); });
    }
  }
  return FileAdd::kAdded;
}

std::string DropSkipsLine(const DropSkips& skips) {
  const int total = skips.Total();
  if (total == 0) return {};
  std::string line = std::to_string(total) + (total == 1 ? " file skipped: " : " files skipped: ");
  bool first = true;
  // Leaves out zero counts and puts the comma before every part but the first: noImage 1 and full
  // 2 give "3 files skipped: 1 is no Game Boy image, 2 found the list full".
  const auto part = [&line, &first](int n, const char* one, const char* many) {
    if (n == 0) return;
    if (!first) line += ", ";
    first = false;
    line += std::to_string(n) + (n == 1 ? one : many);
  };
  part(skips.noImage, " is no Game Boy image", " are no Game Boy images");
  part(skips.listed, " is already in the list", " are already in the list");
  part(skips.full, " found the list full", " found the list full");
  return line;
}

DropSkips MultiRomList::AddDropped(const std::vector<std::filesystem::path>& paths,
                                   catalogue::RomCatalogue* cat,
                                   const catalogue::TitleDatabase& titles,
                                   const base::FileAccess& files, base::EventPump& pump) {
  DropSkips skips;
  const auto count = [&skips](FileAdd outcome) {
    if (outcome == FileAdd::kNoImage) ++skips.noImage;
    if (outcome == FileAdd::kListed) ++skips.listed;
    if (outcome == FileAdd::kListFull) ++skips.full;
  };
  for (const auto& path : paths) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      // The paths are gathered and sorted before the first add, because directory iteration has no
      // specified order and the order of adding becomes the menu order. An iteration error ends
      // the gathering but keeps what was found so far.
      std::vector<std::filesystem::path> inside;
      for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
           it.increment(ec)) {
        inside.push_back(it->path());
      }
      std::sort(inside.begin(), inside.end());
      for (const auto& file : inside) {
        // Only the files directly inside; a folder in it is no file left out.
        if (!std::filesystem::is_directory(file, ec)) count(AddFileSaying(file, true, cat, files));
        pump.ProcessMessages();
      }
    } else {
      count(AddFileSaying(path, true, cat, files));
      pump.ProcessMessages();
    }
  }
  // Runs once after all the adds. The database sees the list as TitleTargetRows, through the
  // methods at the end of the class.
  catalogue::ApplyTitleDatabaseToMultiRomList(titles, *this);
  SetCurrent(Count() - 1);
  return skips;
}

void MultiRomList::RemoveEntry(catalogue::RomCatalogue& cat, patches::PatchStore& patches) {
  if (entries_.empty()) return;
  const int current = Current();
  if (cat.Count() > 0) {
    // The marker is cleared while the entry still exists to give its file path.
    const int row = cat.FindFile(entries_[static_cast<std::size_t>(current)].Cell(Column::kFile));
    if (row >= 0) {
      cat.UpdateEntry(row, [](catalogue::CatalogueRow& r) { r.SetData(RowData::kInMultiRom, ""); });
    }
  }
  // Removing the only entry goes through ClearList and so also switches off every active patch;
  // removing one of several leaves the active set as it is.
  if (Count() < 2) {
    ClearList(cat, patches);
    return;
  }
  notifier_.BeforeRemove(current, current);
  entries_.erase(entries_.begin() + current);
  // With the old set still valid, HasKey would go on reporting the removed game and refuse to add
  // it again.
  keysValid_ = false;
  notifier_.AfterRemove();
  // The entry that slid into the gap becomes current. Removing entry 2 of 3 entries (0 to 2)
  // clamps to 1, the new last one.
  SetCurrent(current);
}

void MultiRomList::ClearList(catalogue::RomCatalogue& cat, patches::PatchStore& patches) {
  notifier_.BeforeReset();
  entries_.clear();
  keysValid_ = false;
  current_ = 0;
  notifier_.AfterReset();
  for (int i = 0; i < cat.Count(); ++i) {
    // Rows without a marker are skipped, which spares the catalogue an update for each of them.
    if (!cat.Entry(i).Data(RowData::kInMultiRom).empty()) {
      cat.UpdateEntry(i, [](catalogue::CatalogueRow& r) { r.SetData(RowData::kInMultiRom, ""); });
    }
  }
  patches.activeSet.clear();
}

// `to` is the final index, counted after the entry has been taken out: moving 1 to 3 in A B C D
// gives A C D B. The key set stays valid because the entries themselves do not change.
void MultiRomList::MoveEntry(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  notifier_.BeforeMove(from, to);
  MultiRomEntry moved = std::move(entries_[static_cast<std::size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(moved));
  notifier_.AfterMove();
  current_ = to;
}

// Entries beyond the limit are cut from the end. Catalogue markers and patches are not touched
// here, so a caller replacing the list has to bring them in line.
void MultiRomList::Assign(std::vector<MultiRomEntry> entries) {
  notifier_.BeforeReset();
  entries_ = std::move(entries);
  if (entries_.size() > static_cast<std::size_t>(kMaxMultiRomEntries)) {
    entries_.resize(kMaxMultiRomEntries);
  }
  keysValid_ = false;
  current_ = 0;
  notifier_.AfterReset();
}

ShareToggle MultiRomList::ToggleCatalogueShare(catalogue::RomCatalogue& cat, int row) {
  if (row < 0 || row >= cat.Count()) return ShareToggle::kUnchanged;
  const auto next = ToggledShare(cat.Entry(row).Cell(Column::kShare));
  if (!next) return ShareToggle::kAddRequested;
  cat.UpdateEntry(row, [&](catalogue::CatalogueRow& r) { r.SetCell(Column::kShare, *next); });
  const int i = FindFile(cat.Entry(row).Cell(Column::kFile));
  // The list entry receives the catalogue's new text instead of being toggled itself, so two cells
  // that differed agree afterwards.
  if (i >= 0) UpdateEntry(i, [&](MultiRomEntry& e) { e.Cell(Column::kShare) = *next; });
  return ShareToggle::kToggled;
}

ShareToggle MultiRomList::ToggleListShare(catalogue::RomCatalogue& cat, int entry) {
  if (entry < 0 || entry >= Count()) return ShareToggle::kUnchanged;
  MultiRomEntry& e = entries_[static_cast<std::size_t>(entry)];
  const auto next = ToggledShare(e.Cell(Column::kShare));
  if (!next) return ShareToggle::kUnchanged;
  // `e` can still be read for its file path after this, as UpdateEntry changes the entry in place
  // and does not move it.
  UpdateEntry(entry, [&](MultiRomEntry& changed) { changed.Cell(Column::kShare) = *next; });
  const int row = cat.FindFile(e.Cell(Column::kFile));
  if (row >= 0) {
    cat.UpdateEntry(row, [&](catalogue::CatalogueRow& r) { r.SetCell(Column::kShare, *next); });
  }
  return ShareToggle::kToggled;
}

std::vector<std::string> MultiRomList::Files() const {
  std::vector<std::string> files;
  files.reserve(entries_.size());
  for (const auto& e : entries_) files.push_back(e.Cell(Column::kFile));
  return files;
}

std::string MultiRomList::Crc(int i) const { return Entry(i).Cell(Column::kCrc); }
std::string MultiRomList::Cc(int i) const { return Entry(i).Cell(Column::kCc); }

void MultiRomList::SetTitleAndPalettes(int i, const catalogue::TitleEntry& entry) {
  // Going through UpdateEntry tells the observers about the row; it also invalidates the key set,
  // which the next HasKey rebuilds.
  UpdateEntry(i, [&](MultiRomEntry& e) {
    e.Cell(Column::kTitle) = entry.title;
    e.bgPalette = entry.bg;
    e.objPalette = entry.obj;
    e.winPalette = entry.win;
  });
}

}  // namespace veltor::multirom
