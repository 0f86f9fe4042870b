#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/damaged_file.h"
#include "base/event_pump.h"
#include "base/packed_fields.h"
#include "base/progress.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::catalogue {

// Fields of a cache entry in the order cache.dat stores them.
enum class CacheField : std::uint8_t {
  kTitle,
  kFile,
  kCrc,
  kCc,
  kCgb,
  kSgb,
  kMBit,
  kSram,
  kShare,
  kStripped,
  kSize,
  kSramKbit,
  kBg,
  kObj,
  kWin,
};
inline constexpr std::size_t kCacheFieldCount = 15;

class CacheEntry {
 public:
  std::string_view Get(CacheField f) const { return fields_.Get(static_cast<std::size_t>(f)); }
  template <typename Range>
  void Assign(const Range& fifteenTexts) {
    fields_.Assign(fifteenTexts);
  }

 private:
  base::PackedFields<kCacheFieldCount> fields_;
};

// Everything a catalogue row holds, by full path, kept between runs in cache.dat. It never
// forgets an entry; duplicates are settled by the merge, where the catalogue's copy wins.
class RomCache {
 public:
  RomCache() = default;
  // The index refers to this cache's own entries, so a copy builds its own.
  RomCache(const RomCache& other) : entries_(other.entries_) {}
  RomCache& operator=(const RomCache& other) {
    entries_ = other.entries_;
    index_.clear();
    indexValid_ = false;
    return *this;
  }

  // Appends the entries of the file (fifteen lines each; lines missing at the end read as empty).
  // A missing, empty or unreadable file adds nothing.
  // A file that is there but cannot be read, holds binary data or ends inside an entry is not
  // trusted: nothing of it is added (its games are read again), and `damaged` says so.
  // The pump runs every kPumpEntries entries: a large cache takes a good part of a second to
  // read on a slow machine, and the window stays drawn and answering meanwhile.
  void ReadCacheFile(const std::filesystem::path& path, base::EventPump* pump = nullptr);
  void ReadCacheText(std::string_view text, base::EventPump* pump = nullptr);
  static constexpr std::size_t kPumpEntries = 1024;
  std::optional<base::DamagedFile> damaged;

  // The first entry whose File equals `path` ignoring case, or -1. Indexed.
  int LookUpCache(std::string_view path) const;

  // Copies every catalogue row in, sorts by File (byte-wise) and drops duplicates so that for
  // each path the copy just taken from the catalogue wins.
  void MergeCatalogueIntoCache(const RomCatalogue& catalogue, base::EventPump& pump,
                               base::ProgressObserver* progress = nullptr);

  // Merges, then replaces the file with every entry (atomically) unless the cache is empty.
  // Throws FileError when the file cannot be written; the old file then stays as it was.
  void WriteCacheFile(const std::filesystem::path& path, const RomCatalogue& catalogue,
                      base::EventPump& pump);
  // The file's text: fifteen lines per entry. Line-break bytes inside a field become spaces so
  // that no field can shift the entries after it.
  std::string CacheText() const;

  int Count() const { return static_cast<int>(entries_.size()); }
  const CacheEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

  // The catalogue row a cache hit contributes (in-MultiROM marker empty).
  static CatalogueRow RowFrom(const CacheEntry& entry);

 private:
  // The index holds entry numbers and hashes their File text, so a look-up needs no copy of the
  // path and the index no copy of the texts.
  struct FileHash {
    using is_transparent = void;
    const std::vector<CacheEntry>* entries;
    std::size_t operator()(int i) const;
    std::size_t operator()(std::string_view path) const;
  };
  struct FileEqual {
    using is_transparent = void;
    const std::vector<CacheEntry>* entries;
    std::string_view File(int i) const;
    bool operator()(int a, int b) const;
    bool operator()(std::string_view a, int b) const;
    bool operator()(int a, std::string_view b) const;
  };

  std::vector<CacheEntry> entries_;
  mutable std::unordered_set<int, FileHash, FileEqual> index_{0, FileHash{&entries_},
                                                              FileEqual{&entries_}};
  mutable bool indexValid_ = false;
  // Scans visit paths in the byte-wise order the merge leaves the cache in, so the entry after
  // the last hit is usually the next answer. It may be taken only when it is the first entry of
  // its spelling-insensitive path, which is what firstOfPath_ records.
  mutable std::vector<bool> firstOfPath_;
  mutable std::size_t nextGuess_ = 0;
};

}  // namespace veltor::catalogue
