#include "catalogue/title_database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/activity_log.h"
#include "base/errors.h"
#include "base/file_handle.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::catalogue {

namespace {

// Copy(s, index, count) of the classic string functions: 1-based, an index below 1 counts as
// 1, and whatever lies past the end is simply not there.
std::string_view Copy(std::string_view s, std::ptrdiff_t index, std::size_t count) {
  if (index < 1) index = 1;
  const auto start = static_cast<std::size_t>(index - 1);
  if (start >= s.size()) return {};
  return s.substr(start, count);
}

// 1-based position of the first occurrence, 0 when there is none.
std::ptrdiff_t Pos(std::string_view needle, std::string_view s) {
  const std::size_t at = s.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(at) + 1;
}

bool StartsWithUpper(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view PaletteFrom(std::string_view line, std::size_t length) {
  return Copy(line, Pos("#", line), length);
}

// The lines of a text one after another, as views: CR LF or LF ends a line, a last line without
// one still counts; comment lines (":" or ";" first) read as empty.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t lf = text_.find('\n', at_);
    std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
    const std::size_t next = lf == std::string_view::npos ? text_.size() : lf + 1;
    if (end > at_ && lf != std::string_view::npos && text_[end - 1] == '\r') --end;
    line = text_.substr(at_, end - at_);
    at_ = next;
    if (!line.empty() && (line[0] == ':' || line[0] == ';')) line = {};
    return true;
  }
  // The next line that begins with "-", as Next would come to it line by line.
  bool NextDashLine(std::string_view& line) {
    if (at_ < text_.size() && text_[at_] != '-') {
      const std::size_t dash = text_.find("\n-", at_);
      at_ = dash == std::string_view::npos ? text_.size() : dash + 1;
    }
    return Next(line);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Each entry of the text in file order, to `visit`, as the file's reader defines them.
// `wants` is asked about every entry with its CRC and CC as written; only the entries it wants
// are read whole (palettes and all) and given to `visit`, the others passed over to the next
// "-" line.
template <typename Wants, typename Visit>
void VisitTitleEntries(std::string_view text, Wants&& wants, Visit&& visit) {
  LineReader lines(text);
  std::string_view previous;
  std::string_view line;
  bool pending = lines.Next(line);
  while (pending) {
    if (!StartsWithUpper(line, "CRC:")) {
      previous = line;
      pending = lines.Next(line);
      continue;
    }
    const std::ptrdiff_t p = Pos("0x", line);
    const std::string_view crc = Copy(line, p + 2, 4);
    const std::string_view cc =
        line.find('/') != std::string_view::npos ? Copy(line, p + 9, 2) : std::string_view();
    if (!wants(crc, cc)) {
      std::string_view dash;
      if ((pending = lines.NextDashLine(dash))) {
        previous = dash;
        pending = lines.Next(line);
      }
      continue;
    }
    TitleEntry e;
    e.title = previous;
    e.crc = base::AsciiUpperCopy(crc);
    e.cc = std::string(cc);
    // Palette lines up to the next "-" line; anything else, a CRC line included, is passed over.
    previous = {};
    std::string_view l;
    while ((pending = lines.Next(l))) {
      if (!l.empty() && l[0] == '-') {
        previous = l;
        pending = lines.Next(line);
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
    visit(std::move(e));
  }
}

// Whether a + b equals c + d, ignoring the case of letters, without joining them.
bool JoinedEqualIgnoringCase(std::string_view a, std::string_view b, std::string_view c,
                             std::string_view d) {
  if (a.size() + b.size() != c.size() + d.size()) return false;
  for (std::size_t i = 0; i < a.size() + b.size(); ++i) {
    const char x = i < a.size() ? a[i] : b[i - a.size()];
    const char y = i < c.size() ? c[i] : d[i - c.size()];
    if (base::AsciiUpper(x) != base::AsciiUpper(y)) return false;
  }
  return true;
}

// Each entry of a database file to `visit`, as VisitTitleEntries over its whole text would give
// them, read a piece at a time through one buffer: each piece is cut at the start of a "-" line,
// where no entry continues, and the rest goes ahead of the next. False when the file is missing,
// not a regular file, too large or unreadable; what was visited then counts for nothing.
template <typename Wants, typename Visit>
bool VisitTitleFile(const std::filesystem::path& path, std::size_t pieceBytes, Wants&& wants,
                    Visit&& visit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > base::file_limit::kDatabase) return false;
  base::FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  std::vector<char> buffer(std::max<std::size_t>(pieceBytes, 2));
  std::size_t have = 0;
  std::uint64_t total = 0;
  for (bool end = false; !end;) {
    if (have == buffer.size()) buffer.resize(buffer.size() * 2);  // an entry longer than that
    const std::size_t got = std::fread(buffer.data() + have, 1, buffer.size() - have, file.get());
    if (std::ferror(file.get())) return false;
    total += got;
    if (total > base::file_limit::kDatabase) return false;
    have += got;
    end = got == 0 || std::feof(file.get());
    std::size_t cut = have;
    if (!end) {
      const std::string_view text(buffer.data(), have);
      const std::size_t at = text.rfind("\n-");
      if (at == std::string_view::npos) continue;
      cut = at + 1;
    }
    VisitTitleEntries(std::string_view(buffer.data(), cut), wants, visit);
    std::memmove(buffer.data(), buffer.data() + cut, have - cut);
    have -= cut;
  }
  return true;
}

}  // namespace

std::vector<TitleEntry> ParseTitleDatabase(std::string_view text) {
  std::vector<TitleEntry> entries;
  // An entry takes a separator, a title, a CRC line and usually three palettes: at least about
  // 100 bytes. Reserving by that makes the array once for any real file.
  entries.reserve(text.size() / 96 + 16);
  VisitTitleEntries(
      text, [](std::string_view, std::string_view) { return true; },
      [&](TitleEntry&& e) { entries.push_back(std::move(e)); });
  return entries;
}

TitleLookup LookUpTitle(const std::filesystem::path& programDir, std::string_view crc,
                        std::string_view cc, std::size_t pieceBytes) {
  // In the database USER.INI's entries stand ahead of VELTOR.INI's, in reverse file order: the
  // first of the whole database is USER.INI's last match, else VELTOR.INI's first.
  struct Match {
    int at = -1;  // in its file, then in the whole database
    TitleRecord entry;
  };
  const auto keep = [](Match& m, int at, const TitleEntry& e) {
    m.at = at;
    m.entry = {std::string(e.title), e.crc, e.cc, std::string(e.bg), std::string(e.obj),
               std::string(e.win)};
  };
  Match firstByCrc, firstByKey;
  int userCount = 0;
  {
    Match lastByCrc, lastByKey;
    int count = 0;
    bool byCrc = false, byKey = false;  // what the entry being read matches
    if (VisitTitleFile(
            programDir / "USER.INI", pieceBytes,
            [&](std::string_view entryCrc, std::string_view entryCc) {
              ++count;
              byCrc = base::EqualsIgnoringCase(entryCrc, crc);
              byKey = JoinedEqualIgnoringCase(entryCrc, entryCc, crc, cc);
              return byCrc || byKey;
            },
            [&](TitleEntry&& e) {
              if (byCrc) keep(lastByCrc, count - 1, e);
              if (byKey) keep(lastByKey, count - 1, e);
            })) {
      userCount = count;
      if (lastByCrc.at >= 0) lastByCrc.at = userCount - 1 - lastByCrc.at;
      if (lastByKey.at >= 0) lastByKey.at = userCount - 1 - lastByKey.at;
      firstByCrc = std::move(lastByCrc);
      firstByKey = std::move(lastByKey);
    }
  }
  if (firstByCrc.at < 0 || firstByKey.at < 0) {
    Match fileByCrc, fileByKey;
    int at = userCount - 1;
    bool byCrc = false, byKey = false;
    if (VisitTitleFile(
            programDir / "VELTOR.INI", pieceBytes,
            [&](std::string_view entryCrc, std::string_view entryCc) {
              ++at;
              byCrc = fileByCrc.at < 0 && base::EqualsIgnoringCase(entryCrc, crc);
              byKey = fileByKey.at < 0 && JoinedEqualIgnoringCase(entryCrc, entryCc, crc, cc);
              return byCrc || byKey;
            },
            [&](TitleEntry&& e) {
              if (byCrc) keep(fileByCrc, at, e);
              if (byKey) keep(fileByKey, at, e);
            })) {
      if (firstByCrc.at < 0) firstByCrc = std::move(fileByCrc);
      if (firstByKey.at < 0) firstByKey = std::move(fileByKey);
    }
  }
  TitleLookup r;
  if (firstByCrc.at < 0) return r;
  if (firstByCrc.entry.cc.empty() || firstByCrc.entry.cc == cc) {
    r.index = firstByCrc.at;
    r.entry = std::move(firstByCrc.entry);
  } else if (firstByKey.at >= 0) {
    r.index = firstByKey.at;
    r.entry = std::move(firstByKey.entry);
  }
  return r;
}

void TitleDatabase::ClearTitleDatabase() {
  entries_.clear();
  files_.clear();
  copies_.clear();
  damaged.clear();
  indexValid_ = false;
}

void TitleDatabase::ReadTitleDatabaseFile(const std::filesystem::path& path, bool atFront) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  base::FileBuffer text;
  try {
    text = base::ReadFileBuffer(path, base::file_limit::kDatabase);
  } catch (const base::FileError&) {
    // Unreadable (too large, say): nothing added, and the file is named so that it is kept.
    damaged.push_back({path, "every title and palette entry in it"});
    return;
  }
  std::vector<TitleEntry> entries = ParseTitleDatabase(text.View());
  files_.push_back(std::move(text.data));  // the views point into it: it stays
  Insert(std::move(entries), atFront);
}

std::string_view TitleDatabase::Keep(std::string_view text) {
  for (std::string_view d : {kDbDefaultBgPalette, kDbDefaultObjPalette, kDbDefaultWinPalette}) {
    if (text.data() == d.data()) return text;  // the constants live for ever
  }
  return copies_.emplace_back(text);
}

void TitleDatabase::Add(std::vector<TitleEntry> entries, bool atFront) {
  for (TitleEntry& e : entries) {
    e.title = Keep(e.title);
    e.bg = Keep(e.bg);
    e.obj = Keep(e.obj);
    e.win = Keep(e.win);
  }
  Insert(std::move(entries), atFront);
}

void TitleDatabase::Add(const std::vector<TitleRecord>& records, bool atFront) {
  std::vector<TitleEntry> entries;
  entries.reserve(records.size());
  for (const TitleRecord& r : records)
    entries.push_back({r.title, r.crc, r.cc, r.bg, r.obj, r.win});
  Add(std::move(entries), atFront);
}

void TitleDatabase::Insert(std::vector<TitleEntry> entries, bool atFront) {
  if (atFront) {
    std::reverse(entries.begin(), entries.end());
    entries_.insert(entries_.begin(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
  } else if (entries_.empty()) {
    entries_ = std::move(entries);
  } else {
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
  }
  indexValid_ = false;
}

std::optional<TitleDatabase::Key> TitleDatabase::MakeKey(std::string_view a, std::string_view b) {
  // The texts joined and upper-cased, as the look-up compares them, packed with their length.
  if (a.size() + b.size() > 15) return std::nullopt;
  std::array<char, 16> bytes{};
  std::size_t n = 0;
  for (std::string_view part : {a, b}) {
    for (char c : part) bytes[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  bytes[15] = static_cast<char>(n);
  Key k;
  std::memcpy(&k.high, bytes.data(), 8);
  std::memcpy(&k.low, bytes.data() + 8, 8);
  return k;
}

void TitleDatabase::BuildIndex() const {
  // Sorted arrays of (key, first entry): 50,000 entries cost two allocations, and a look-up a
  // binary search through memory that is read in order.
  byCrc_.clear();
  byKey_.clear();
  longKeys_.clear();
  byCrc_.reserve(entries_.size());
  byKey_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const TitleEntry& e = entries_[i];
    const int at = static_cast<int>(i);
    if (auto k = MakeKey(e.crc, {})) {
      byCrc_.push_back({*k, at});
    } else {
      longKeys_.emplace(base::AsciiUpperCopy(e.crc) + '\n', at);
    }
    if (auto k = MakeKey(e.crc, e.cc)) {
      byKey_.push_back({*k, at});
    } else {
      longKeys_.emplace(base::AsciiUpperCopy(e.crc) + base::AsciiUpperCopy(e.cc), at);
    }
  }
  for (auto* index : {&byCrc_, &byKey_}) {
    std::sort(index->begin(), index->end());
    // The first entry of each key wins: sorted by (key, entry), keep the first of a run.
    index->erase(std::unique(index->begin(), index->end(),
                             [](const Indexed& x, const Indexed& y) { return x.key == y.key; }),
                 index->end());
  }
  indexValid_ = true;
}

int TitleDatabase::Find(const std::vector<Indexed>& index, std::string_view a, std::string_view b,
                        bool crcOnly) const {
  if (auto k = MakeKey(a, b)) {
    const auto it = std::lower_bound(index.begin(), index.end(), Indexed{*k, -1});
    return it != index.end() && it->key == *k ? it->entry : -1;
  }
  if (longKeys_.empty()) return -1;
  std::string text = base::AsciiUpperCopy(a);
  text += crcOnly ? std::string(1, '\n') : base::AsciiUpperCopy(b);
  const auto it = longKeys_.find(text);
  return it == longKeys_.end() ? -1 : it->second;
}

int TitleDatabase::FindTitleEntry(std::string_view crc, std::string_view cc) const {
  if (!indexValid_) BuildIndex();
  const int first = Find(byCrc_, crc, {}, true);
  if (first < 0) return -1;
  const TitleEntry& e = entries_[static_cast<std::size_t>(first)];
  if (e.cc.empty() || e.cc == cc) return first;
  return Find(byKey_, crc, cc, false);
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
