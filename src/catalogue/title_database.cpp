#include "catalogue/title_database.h"

#include <algorithm>
#include <system_error>

#include "base/activity_log.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::catalogue {

namespace {

// Copy(s, index, count) of the classic string functions: 1-based, an index below 1 counts as
// 1, and whatever lies past the end is simply not there.
std::string Copy(std::string_view s, std::ptrdiff_t index, std::size_t count) {
  if (index < 1) index = 1;
  const auto start = static_cast<std::size_t>(index - 1);
  if (start >= s.size()) return {};
  return std::string(s.substr(start, count));
}

// 1-based position of the first occurrence, 0 when there is none.
std::ptrdiff_t Pos(std::string_view needle, std::string_view s) {
  const std::size_t at = s.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(at) + 1;
}

bool StartsWithUpper(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() &&
         base::AsciiUpperCopy(line.substr(0, prefix.size())) == prefix;
}

std::string PaletteFrom(std::string_view line, std::size_t length) {
  return Copy(line, Pos("#", line), length);
}

}  // namespace

std::vector<TitleEntry> ParseTitleDatabase(std::string_view text) {
  std::vector<std::string> lines = base::SplitTextLines(text);
  for (auto& line : lines) {
    if (!line.empty() && (line[0] == ':' || line[0] == ';')) line.clear();  // comment
  }
  std::vector<TitleEntry> entries;
  std::string previous;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i++];
    if (!StartsWithUpper(line, "CRC:")) {
      previous = line;
      continue;
    }
    TitleEntry e;
    e.title = previous;
    const std::ptrdiff_t p = Pos("0x", line);
    e.crc = base::AsciiUpperCopy(Copy(line, p + 2, 4));
    if (line.find('/') != std::string::npos) e.cc = Copy(line, p + 9, 2);
    // Palette lines up to the next "-" line; anything else, a CRC line included, is passed over.
    previous.clear();
    while (i < lines.size()) {
      const std::string& l = lines[i++];
      if (!l.empty() && l[0] == '-') {
        previous = l;
        break;
      }
      if (StartsWithUpper(l, "BGPALETTE:")) {
        e.bg = PaletteFrom(l, 31);
      } else if (StartsWithUpper(l, "OBJPALETTE:")) {
        e.obj = PaletteFrom(l, 23);
      } else if (StartsWithUpper(l, "WINPALETTE:")) {
        e.win = PaletteFrom(l, 31);
      }
      previous = l;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

void TitleDatabase::ClearTitleDatabase() {
  entries_.clear();
  indexValid_ = false;
}

void TitleDatabase::ReadTitleDatabaseFile(const std::filesystem::path& path, bool atFront) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::string text;
  try {
    text = base::ReadFileBytes(path, base::file_limit::kDatabase);
  } catch (const base::FileError&) {
    return;  // unreadable: nothing added, nothing reported
  }
  Add(ParseTitleDatabase(text), atFront);
}

void TitleDatabase::Add(std::vector<TitleEntry> entries, bool atFront) {
  if (atFront) {
    std::reverse(entries.begin(), entries.end());
    entries_.insert(entries_.begin(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
  } else {
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
  }
  indexValid_ = false;
}

void TitleDatabase::BuildIndex() const {
  byCrc_.clear();
  byKey_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string crc = base::AsciiUpperCopy(entries_[i].crc);
    byCrc_.emplace(crc, static_cast<int>(i));
    byKey_.emplace(crc + base::AsciiUpperCopy(entries_[i].cc), static_cast<int>(i));
  }
  indexValid_ = true;
}

int TitleDatabase::FindTitleEntry(std::string_view crc, std::string_view cc) const {
  if (!indexValid_) BuildIndex();
  const std::string upperCrc = base::AsciiUpperCopy(crc);
  const auto first = byCrc_.find(upperCrc);
  if (first == byCrc_.end()) return -1;
  const TitleEntry& e = entries_[static_cast<std::size_t>(first->second)];
  if (e.cc.empty() || e.cc == cc) return first->second;
  const auto keyed = byKey_.find(upperCrc + base::AsciiUpperCopy(cc));
  return keyed == byKey_.end() ? -1 : keyed->second;
}

void ApplyTitleDatabaseToCatalogue(const TitleDatabase& db, RomCatalogue& catalogue) {
  if (db.Count() == 0 || catalogue.Count() == 0) return;
  catalogue.UpdateAll([&](CatalogueRow& row) {
    const int i = db.FindTitleEntry(row.Cell(Column::kCrc), row.Cell(Column::kCc));
    if (i < 0) return;
    const TitleEntry& e = db.Entry(i);
    row.SetCell(Column::kTitle, e.title);
    row.SetData(RowData::kBgPalette, e.bg);
    row.SetData(RowData::kObjPalette, e.obj);
    row.SetData(RowData::kWinPalette, e.win);
  });
}

void ApplyTitleDatabaseToMultiRomList(const TitleDatabase& db, TitleTargetRows& list) {
  if (db.Count() == 0) return;
  for (int r = 0; r < list.GameCount(); ++r) {
    const int i = db.FindTitleEntry(list.Crc(r), list.Cc(r));
    if (i >= 0) list.SetTitleAndPalettes(r, db.Entry(i));
  }
}

void ReloadTitleDatabase(TitleDatabase& db, const std::filesystem::path& programDir,
                         base::ActivityLog* log) {
  db.ClearTitleDatabase();
  if (log != nullptr) log->LogDebug("Reading VELTOR.INI.");
  db.ReadTitleDatabaseFile(programDir / "VELTOR.INI", false);
  if (log != nullptr) log->LogDebug("Reading USER.INI.");
  db.ReadTitleDatabaseFile(programDir / "USER.INI", true);
}

void ReloadTitlesIntoGrids(TitleDatabase& db, const std::filesystem::path& programDir,
                           RomCatalogue& catalogue, TitleTargetRows* multiRomList) {
  ReloadTitleDatabase(db, programDir);
  ApplyTitleDatabaseToCatalogue(db, catalogue);
  if (multiRomList != nullptr) ApplyTitleDatabaseToMultiRomList(db, *multiRomList);
}

}  // namespace veltor::catalogue
