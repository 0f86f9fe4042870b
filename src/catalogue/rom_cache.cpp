/*
 * Keeps game records of fifteen text fields, loaded from a text file, looked up by path, merged
 * with a catalogue and written back. The path index is built lazily: reading and merging only mark
 * it out of date, and the next LookUpCache rebuilds it from entries_. Look-ups ignore ASCII case
 * while merging compares paths byte for byte, so spellings that differ only in case can stand side
 * by side, and the first of them answers.
 */
#include "catalogue/rom_cache.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "base/text_file.h"

namespace veltor::catalogue {

// Adds the file's entries to those already held. The checks come before ReadCacheText, so a file
// they refuse adds nothing. A path that is missing or no regular file returns with damaged empty,
// so having no cache yet is not reported as damage.
void RomCache::ReadCacheFile(const std::filesystem::path& path, base::EventPump* pump) {
  damaged.reset();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  const base::DamagedFile whole{path, "the whole cache (its games are read again)"};
  try {
    const std::string text = base::ReadFileBytes(path, base::file_limit::kDatabase);
    // Whole entries of text only: binary data, or an entry cut short, is no cache of ours.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                       (!text.empty() && text.back() != '\n' ? 1 : 0);
    // A last line without a line end was counted too: 30 lines make two entries, 31 refuse the
    // whole file.
    if (base::HoldsBinaryData(text) || lines % kCacheFieldCount != 0) {
      damaged = whole;
      return;
    }
    ReadCacheText(text, pump);
  } catch (const base::FileError&) {
    damaged = whole;  // cannot be opened or read: the cache stays as it is
  }
}

void RomCache::ReadCacheText(std::string_view text, base::EventPump* pump) {
  // Fifteen lines at a time straight out of the text (the line rule of SplitTextLines), so a large
  // cache is never held as one string per line.
  std::size_t pos = 0;
  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    const std::size_t lf = text.find('\n', pos);
    const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
    std::size_t end = stop;
    if (lf != std::string_view::npos && end > pos && text[end - 1] == '\r') --end;
    line = text.substr(pos, end - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    return true;
  };
  std::array<std::string_view, kCacheFieldCount> fields;
  std::string_view line;
  while (nextLine(line)) {
    // The array is reused, so without this a last entry cut short would take its missing fields
    // from the entry before it.
    fields.fill({});
    fields[0] = line;
    for (std::size_t k = 1; k < kCacheFieldCount && nextLine(line); ++k) fields[k] = line;
    CacheEntry e;
    e.Assign(fields);
    entries_.push_back(std::move(e));
    if (pump != nullptr && entries_.size() % kPumpEntries == 0) pump->ProcessMessages();
  }
  indexValid_ = false;
}

// The index holds entry numbers, and this turns one into its path. The numbers fit only as long as
// entries_ keeps its order, which is why changes to the entries clear indexValid_.
std::string_view RomCache::FileEqual::File(int i) const {
  return (*entries)[static_cast<std::size_t>(i)].Get(CacheField::kFile);
}
bool RomCache::FileEqual::operator()(int a, int b) const {
  return base::EqualsIgnoringCase(File(a), File(b));
}
bool RomCache::FileEqual::operator()(std::string_view a, int b) const {
  return base::EqualsIgnoringCase(a, File(b));
}
bool RomCache::FileEqual::operator()(int a, std::string_view b) const {
  return base::EqualsIgnoringCase(File(a), b);
}
// Hashes with the same case rule FileEqual compares by. Paths that count as equal must hash alike,
// whether given as number or text, or find would miss them.
std::size_t RomCache::FileHash::operator()(int i) const {
  return base::CaseInsensitiveHash{}(
      (*entries)[static_cast<std::size_t>(i)].Get(CacheField::kFile));
}
std::size_t RomCache::FileHash::operator()(std::string_view path) const {
  return base::CaseInsensitiveHash{}(path);
}

// Answers the entry number, or -1 for an unknown path. It first tries the entry after the last
// hit, so paths asked for in entry order take one comparison and no hashing; a miss leaves that
// guess where it was. Although const, it changes the index and the guess, so two threads must not
// call it on one cache at once.
int RomCache::LookUpCache(std::string_view path) const {
  if (!indexValid_) {
    index_.clear();
    index_.reserve(entries_.size());
    firstOfPath_.assign(entries_.size(), false);
    // Inserted in entry order, so of several spellings of a path the first entry is kept.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      firstOfPath_[i] = index_.insert(static_cast<int>(i)).second;
    }
    nextGuess_ = 0;
    indexValid_ = true;
  }
  // If entry 5 repeats the path of entry 2, the guess passes over 5 and the index answers 2, so
  // the result does not depend on earlier look-ups.
  if (nextGuess_ < entries_.size() && firstOfPath_[nextGuess_] &&
      base::EqualsIgnoringCase(entries_[nextGuess_].Get(CacheField::kFile), path)) {
    return static_cast<int>(nextGuess_++);
  }
  const auto it = index_.find(path);
  if (it == index_.end()) return -1;
  nextGuess_ = static_cast<std::size_t>(*it) + 1;
  return *it;
}

// Appends the catalogue's rows behind the cached entries, sorts by path and keeps one entry for
// each path, so entries_ ends up in byte order of the paths.
void RomCache::MergeCatalogueIntoCache(const RomCatalogue& catalogue, base::EventPump& pump,
                                       base::ProgressObserver* progress) {
  // Tells by entry number which entries came from the catalogue, so it has to grow in step with
  // entries_.
  std::vector<bool> fresh(entries_.size(), false);
  entries_.reserve(entries_.size() + static_cast<std::size_t>(catalogue.Count()));
  std::int64_t done = 0;
  for (const CatalogueRow& row : catalogue.Entries()) {
    if (progress != nullptr) progress->OnProgress(done++, catalogue.Count(), "");
    pump.ProcessMessages();
    const std::array<std::string_view, kCacheFieldCount> fields = {
        row.Cell(Column::kTitle),      row.Cell(Column::kFile),
        row.Cell(Column::kCrc),        row.Cell(Column::kCc),
        row.Cell(Column::kCgb),        row.Cell(Column::kSgb),
        row.Cell(Column::kMBit),       row.Cell(Column::kSram),
        row.Cell(Column::kShare),      row.Data(RowData::kStripped),
        row.Data(RowData::kSize),      row.Data(RowData::kSramKbit),
        row.Data(RowData::kBgPalette), row.Data(RowData::kObjPalette),
        row.Data(RowData::kWinPalette)};
    CacheEntry e;
    e.Assign(fields);
    entries_.push_back(std::move(e));
    fresh.push_back(true);
  }
  indexValid_ = false;
  if (entries_.empty()) return;

  // Sorting numbers instead of the entries keeps each number matched to its mark in fresh.
  std::vector<std::size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::size_t compared = 0;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // Runs the pump at every 16,384th comparison, so a long sort still lets messages through.
    if ((++compared & 0x3FFF) == 0) pump.ProcessMessages();
    return entries_[a].Get(CacheField::kFile) < entries_[b].Get(CacheField::kFile);
  });

  // Walk each run of equal paths as the pairwise rule does: the survivor so far is kept when it
  // came from the catalogue, otherwise the next one replaces it.
  std::vector<CacheEntry> merged;
  merged.reserve(order.size());
  std::size_t survivor = order[0];
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t next = order[k];
    if (entries_[next].Get(CacheField::kFile) == entries_[survivor].Get(CacheField::kFile)) {
      // With cached entry 4 and catalogue entry 9 on one path, 9 survives whichever comes first.
      // Between two catalogue entries the first in sorted order stays, and std::sort does not fix
      // which one that is.
      if (!fresh[survivor]) survivor = next;
      continue;
    }
    merged.push_back(std::move(entries_[survivor]));
    survivor = next;
  }
  // The loop stores a survivor only when a different path follows, so the last run is still open
  // here.
  merged.push_back(std::move(entries_[survivor]));
  entries_ = std::move(merged);
}

namespace {

// One entry's fifteen lines; line-break bytes inside a field become spaces.
void AppendEntryText(const CacheEntry& e, std::string& text) {
  for (std::size_t k = 0; k < kCacheFieldCount; ++k) {
    base::AppendOneLine(text, e.Get(static_cast<CacheField>(k)));
  }
}

}  // namespace

std::string RomCache::CacheText() const {
  std::string text;
  for (const CacheEntry& e : entries_) AppendEntryText(e, text);
  return text;
}

void RomCache::WriteCacheFile(const std::filesystem::path& path, const RomCatalogue& catalogue,
                              base::EventPump& pump) {
  MergeCatalogueIntoCache(catalogue, pump);
  // Returns before a writer exists, so an empty cache leaves a file already at the path as it is.
  if (entries_.empty()) return;
  // Written in pieces, so the file's text never sits in memory beside the cache as a whole.
  base::AtomicFileWriter writer(path);
  std::string chunk;
  for (const CacheEntry& e : entries_) {
    AppendEntryText(e, chunk);
    if (chunk.size() >= 256 * 1024) {
      writer.Write(chunk);
      chunk.clear();
    }
  }
  // Writes what is left below the 256 KiB mark.
  writer.Write(chunk);
  writer.Commit();
}

CatalogueRow RomCache::RowFrom(const CacheEntry& e) {
  // The nine column texts come first, then the row data in an order that differs from the cache's:
  // palettes lead here and the stripped text is last. The empty text holds the place of a row
  // datum the cache does not keep. Texts are matched by position alone, so a changed order must be
  // followed here.
  const std::array<std::string_view, kColumnCount + kRowDataCount> texts = {
      e.Get(CacheField::kTitle),
      e.Get(CacheField::kFile),
      e.Get(CacheField::kCrc),
      e.Get(CacheField::kCc),
      e.Get(CacheField::kCgb),
      e.Get(CacheField::kSgb),
      e.Get(CacheField::kMBit),
      e.Get(CacheField::kSram),
      e.Get(CacheField::kShare),
      e.Get(CacheField::kBg),
      e.Get(CacheField::kObj),
      e.Get(CacheField::kWin),
      "",
      e.Get(CacheField::kSize),
      e.Get(CacheField::kSramKbit),
      e.Get(CacheField::kStripped)};
  CatalogueRow row;
  row.Assign(texts);
  return row;
}

}  // namespace veltor::catalogue
