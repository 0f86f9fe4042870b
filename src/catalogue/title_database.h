#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltor::base {
class ActivityLog;
}

namespace veltor::catalogue {

class RomCatalogue;
class ColumnOrder;

inline constexpr std::string_view kDbDefaultBgPalette = "#313131 #003100 #000031 #000000";
inline constexpr std::string_view kDbDefaultObjPalette = "#311515 #310000 #000000";
inline constexpr std::string_view kDbDefaultWinPalette = "#313131 #310000 #160000 #000000";

struct TitleEntry {
  std::string title;  // verbatim
  std::string crc;    // four characters, upper-cased
  std::string cc;     // two characters as written, or empty
  std::string bg = std::string(kDbDefaultBgPalette);
  std::string obj = std::string(kDbDefaultObjPalette);
  std::string win = std::string(kDbDefaultWinPalette);
};

// The entries one file holds, in file order.
std::vector<TitleEntry> ParseTitleDatabase(std::string_view text);

// Alias titles and menu palettes by CRC and CC. Entry order is look-up priority.
class TitleDatabase {
 public:
  void ClearTitleDatabase();
  // Appends the file's entries, or with `atFront` inserts each at the front in turn (so they end
  // up ahead of everything, in reverse file order). A missing or unreadable file adds nothing.
  void ReadTitleDatabaseFile(const std::filesystem::path& path, bool atFront);
  void Add(std::vector<TitleEntry> entries, bool atFront);

  // The first entry with this CRC (ignoring case) when it has no CC or exactly this CC; else the
  // first entry whose CRC+CC equals crc+cc ignoring case; else -1.
  int FindTitleEntry(std::string_view crc, std::string_view cc) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  const TitleEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  void BuildIndex() const;

  std::vector<TitleEntry> entries_;
  // Upper-cased CRC -> first entry, upper-cased CRC+CC -> first entry.
  mutable std::unordered_map<std::string, int> byCrc_;
  mutable std::unordered_map<std::string, int> byKey_;
  mutable bool indexValid_ = false;
};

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
