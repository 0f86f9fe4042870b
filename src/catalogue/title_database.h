#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/damaged_file.h"
#include "base/text_file.h"

namespace veltor::base {
class ActivityLog;
}

namespace veltor::catalogue {

class RomCatalogue;
class ColumnOrder;

inline constexpr std::string_view kDbDefaultBgPalette = "#313131 #003100 #000031 #000000";
inline constexpr std::string_view kDbDefaultObjPalette = "#311515 #310000 #000000";
inline constexpr std::string_view kDbDefaultWinPalette = "#313131 #310000 #160000 #000000";

// One entry. The texts are views: into the file the database read (it keeps the file), into
// its own copies of what Add was given, or of the default palettes. A database of 50,000
// entries thus holds its file once and no string per line or per default palette.
struct TitleEntry {
  std::string_view title;  // verbatim
  std::string crc;         // four characters, upper-cased
  std::string cc;          // two characters as written, or empty
  std::string_view bg = kDbDefaultBgPalette;
  std::string_view obj = kDbDefaultObjPalette;
  std::string_view win = kDbDefaultWinPalette;
};

// An entry made by hand (tests, tools) with texts of its own, for TitleDatabase::Add.
struct TitleRecord {
  std::string title;
  std::string crc;
  std::string cc;
  std::string bg = std::string(kDbDefaultBgPalette);
  std::string obj = std::string(kDbDefaultObjPalette);
  std::string win = std::string(kDbDefaultWinPalette);
};

// The entries one file holds, in file order; their views point into `text`.
std::vector<TitleEntry> ParseTitleDatabase(std::string_view text);

// Alias titles and menu palettes by CRC and CC. Entry order is look-up priority.
class TitleDatabase {
 public:
  void ClearTitleDatabase();
  // Appends the file's entries, or with `atFront` inserts each at the front in turn (so they end
  // up ahead of everything, in reverse file order). A missing or unreadable file adds nothing.
  // A file that is there but cannot be read is named in `damaged` (cleared with the database).
  void ReadTitleDatabaseFile(const std::filesystem::path& path, bool atFront);
  std::vector<base::DamagedFile> damaged;
  // Entries from elsewhere: their texts are copied, so what the views point to may go away
  // after the call.
  void Add(std::vector<TitleEntry> entries, bool atFront);
  void Add(const std::vector<TitleRecord>& records, bool atFront);

  // The first entry with this CRC (ignoring case) when it has no CC or exactly this CC; else the
  // first entry whose CRC+CC equals crc+cc ignoring case; else -1.
  int FindTitleEntry(std::string_view crc, std::string_view cc) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  const TitleEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  // A CRC, or a CRC and CC joined, upper-cased and packed (up to 15 characters).
  struct Key {
    std::uint64_t high = 0, low = 0;
    auto operator<=>(const Key&) const = default;
  };
  struct Indexed {
    Key key;
    int entry;
    auto operator<=>(const Indexed&) const = default;
  };
  static std::optional<Key> MakeKey(std::string_view a, std::string_view b);
  int Find(const std::vector<Indexed>& index, std::string_view a, std::string_view b,
           bool crcOnly) const;
  void BuildIndex() const;
  void Insert(std::vector<TitleEntry> entries, bool atFront);
  std::string_view Keep(std::string_view text);

  std::vector<TitleEntry> entries_;
  std::vector<base::BufferPtr> files_;  // the texts the entries' views point into
  std::deque<std::string> copies_;
  // Upper-cased CRC -> first entry, upper-cased CRC+CC -> first entry; texts too long to pack
  // (only entries made by hand) in a map of their own ("\n" marks a CRC alone).
  mutable std::vector<Indexed> byCrc_;
  mutable std::vector<Indexed> byKey_;
  mutable std::unordered_map<std::string, int> longKeys_;
  mutable bool indexValid_ = false;
};

// One game's entry as ReloadTitleDatabase and then FindTitleEntry would give it (the same index,
// the same entry), for a single question: each file is read once, a piece of `pieceBytes` at a
// time through one buffer, and only the matching entries are copied, with no database of 50,000
// entries and no index built for one look-up.
struct TitleLookup {
  int index = -1;  // -1: no entry
  TitleRecord entry;
};
TitleLookup LookUpTitle(const std::filesystem::path& programDir, std::string_view crc,
                        std::string_view cc, std::size_t pieceBytes = std::size_t{1} << 20);

// Titles and palettes of known games into the catalogue's rows; unknown rows stay as they are.
void ApplyTitleDatabaseToCatalogue(const TitleDatabase& db, RomCatalogue& catalogue);

// The MultiROM list as the database update sees it.
class TitleTargetRows {
 public:
  virtual ~TitleTargetRows() = default;
  virtual int GameCount() const = 0;
  virtual std::string Crc(int i) const = 0;
  virtual std::string Cc(int i) const = 0;
  virtual void SetTitleAndPalettes(int i, const TitleEntry& entry) = 0;
};
void ApplyTitleDatabaseToMultiRomList(const TitleDatabase& db, TitleTargetRows& list);

// The re-read button: clear, read VELTOR.INI appending and USER.INI at the front from the
// program folder, then push into both grids (the list may be absent).
// With a log, the start-up's debug lines come before each file.
void ReloadTitleDatabase(TitleDatabase& db, const std::filesystem::path& programDir,
                         base::ActivityLog* log = nullptr);
void ReloadTitlesIntoGrids(TitleDatabase& db, const std::filesystem::path& programDir,
                           RomCatalogue& catalogue, TitleTargetRows* multiRomList);

}  // namespace veltor::catalogue
