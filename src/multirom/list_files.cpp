/*
 * Writes the MultiROM list as lines of text, reads it back, and imports the other tool's .QNF
 * lists. Saving turns the list and its switched-on patches into fixed blocks of 15 lines, and
 * loading walks the same blocks by offset, so ListFileText and LoadListFile must change together.
 * OpenAnyListFile picks the reader by extension. The two readers treat the current list
 * differently on failure: LoadListFile empties it before reading, ImportQnfFile only after its
 * checks.
 */
#include "multirom/list_files.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "base/text_file.h"

namespace veltor::multirom {

namespace {

using catalogue::Column;

// The cells come first, then five side values at offsets 9 to 13, then the patch ids at offset 14.
constexpr std::size_t kLinesPerEntry = 15;
// Logged as the IO-Error number when the count line does not hold a number.
constexpr int kInvalidNumericFormat = 106;

// A decimal number as Pascal's text read takes it: blanks around it, an optional sign.
std::optional<long long> DecimalLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus, so the plus goes first.
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  long long v = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
  // The number must fill the whole line: "12x", an empty line and a value too large for long long
  // all give nullopt.
  if (line.empty() || ec != std::errc() || end != line.data() + line.size()) return std::nullopt;
  return v;
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '"');
  quoted += path.filename().string();
  quoted += '"';
  return quoted;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The count goes on the third line, where LoadListFile looks for it, and the blocks follow from
// the fourth.
std::string ListFileText(const MultiRomList& list, const patches::PatchStore& patches) {
  std::string text;
  base::AppendOneLine(text, kListHeadLine);
  base::AppendOneLine(text, kListSecondLine);
  base::AppendOneLine(text, std::to_string(list.Count()));
  std::unordered_set<std::string> keysWritten;
  for (const MultiRomEntry& e : list.Entries()) {
    for (const std::string& cell : e.cells) base::AppendOneLine(text, cell);
    for (const std::string* side :
         {&e.sizeBytes, &e.sramKbit, &e.bgPalette, &e.objPalette, &e.winPalette}) {
      base::AppendOneLine(text, *side);
    }
    // A hand-edited list may hold a key twice; its pairs go with the first entry only, so that
    // saving and loading again never multiplies them.
    std::string ids;
    const std::string key = e.RomKey();
    if (keysWritten.insert(key).second) {
      for (const patches::PatchPair& p : patches.activeSet) {
        // Each id brings its own comma in front, so ids a1 and b2 become ",a1,b2"; the loader
        // drops that first character.
        if (p.romKey == key) ids += "," + p.patchId;
      }
    }
    // Written even when no patch is on, since a missing line would shift the blocks after it.
    base::AppendOneLine(text, ids);
  }
  return text;
}

bool SaveListFile(const MultiRomList& list, const patches::PatchStore& patches,
                  const std::filesystem::path& path, base::ActivityLog& log) {
  // An empty list is not saved and nothing is logged; a file already at the path stays as it is.
  if (list.Empty()) return false;
  try {
    base::WriteFileAtomically(path, ListFileText(list, patches));
  } catch (const base::FileError& e) {
    log.LogActivity("IO-Error " + std::to_string(e.ErrorNumber()) +
                    " occured when trying to save MultiROM-list " + Quoted(path));
    return false;
  }
  log.LogActivity("MultiROM-list saved to" + Quoted(path));
  return true;
}

ListLoad LoadListFile(const std::filesystem::path& path, MultiRomList& list,
                      catalogue::RomCatalogue& cat, patches::PatchStore& patches,
                      base::ActivityLog& log, const PollControl& poll,
                      std::vector<std::string>* dropped) {
  std::error_code ec;
  // Returns before polling stops and before the list is cleared, so a missing file changes
  // nothing.
  if (!std::filesystem::exists(path, ec)) return ListLoad::kNoFile;
  if (poll.stop) poll.stop();
  list.ClearList(cat, patches);

  ListLoad outcome = ListLoad::kLoaded;
  std::vector<std::string> lines;
  int errorNumber = 0;
  try {
    if (!std::filesystem::is_regular_file(path, ec)) {
      // Sends a folder or other non-file down the same path as a failed read, which ends as
      // kInvalid.
      throw base::FileError(base::io_error::kAccessDenied, "Not a file: " + path.string());
    }
    lines = base::SplitTextLines(base::ReadFileBytes(path, base::file_limit::kListFile));
  } catch (const base::FileError&) {
    outcome = ListLoad::kInvalid;
  }
  // Only the first line decides whether this is a list file; the second is not compared.
  if (outcome == ListLoad::kLoaded && (lines.empty() || lines[0] != kListHeadLine)) {
    outcome = ListLoad::kInvalid;
  }
  std::optional<long long> count;
  if (outcome == ListLoad::kLoaded) {
    // A file with fewer than three lines gives an empty count here, which ends as kReadError and
    // not as kInvalid.
    count = DecimalLine(lines.size() > 2 ? lines[2] : std::string());
    if (!count) {
      outcome = ListLoad::kReadError;
      errorNumber = kInvalidNumericFormat;
    }
  }

  std::vector<MultiRomEntry> entries;
  std::vector<std::string> patchLines;
  if (outcome == ListLoad::kLoaded) {
    // At least one block is read; lines past the end read as empty, and reading stops there
    // (whatever count the file claims).
    const long long blocks = std::max<long long>(*count, 1);
    auto lineAt = [&](std::size_t k) { return k < lines.size() ? lines[k] : std::string(); };
    std::size_t at = 3;
    // The first block starts at index 3, the next at 18, then 33. A count of zero or less still
    // reads one block.
    for (long long b = 0; b < blocks && (b == 0 || at < lines.size()); ++b, at += kLinesPerEntry) {
      MultiRomEntry e;
      for (std::size_t c = 0; c < catalogue::kColumnCount; ++c) e.cells[c] = lineAt(at + c);
      e.sizeBytes = lineAt(at + 9);
      e.sramKbit = lineAt(at + 10);
      e.bgPalette = lineAt(at + 11);
      e.objPalette = lineAt(at + 12);
      e.winPalette = lineAt(at + 13);
      // Checked before the limit below, so entries whose file is gone take up no place in the
      // list.
      if (!FileExists(e.Cell(Column::kFile))) {
        log.LogActivity("WARNING: " + e.Cell(Column::kFile) +
                        " is gone; its entry was left out of the list.");
        if (dropped != nullptr) dropped->push_back(e.Cell(Column::kFile));
        continue;
      }
      if (entries.size() >= static_cast<std::size_t>(kMaxMultiRomEntries)) break;
      entries.push_back(std::move(e));
      // Pushed together with the entry, so that patchLines[i] belongs to entries[i] in the loop
      // further down.
      patchLines.push_back(lineAt(at + 14));
    }
  }

  if (outcome == ListLoad::kInvalid) {
    list.ClearList(cat, patches);
    log.LogActivity("ERROR: " + path.string() + " is not a valid VELTOR-MultiROM-List.");
  } else if (outcome == ListLoad::kReadError) {
    list.ClearList(cat, patches);
    log.LogActivity("IO-Error " + std::to_string(errorNumber) +
                    " occured while trying to load MultiROM-list " + Quoted(path));
  } else {
    // Must run before Assign, which moves the entries away while their RomKey is still needed
    // here.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& line = patchLines[i];
      if (line.size() <= 1) continue;
      // Drop the first character, add a comma, split: every piece is a pair, empty ones too.
      const std::string pieces = line.substr(1) + ",";
      const std::string key = entries[i].RomKey();
      // For ",a1,b2" pieces is "a1,b2,", and the commas at 2 and 5 cut out a1 and b2. The added
      // comma closes the last piece.
      std::size_t start = 0;
      for (std::size_t comma = pieces.find(','); comma != std::string::npos;
           start = comma + 1, comma = pieces.find(',', start)) {
        patches.activeSet.push_back({key, pieces.substr(start, comma - start)});
      }
    }
    list.Assign(std::move(entries));
    log.LogActivity("MultiROM-list " + Quoted(path) + " loaded.");
  }

  // Runs after a failed load too, so that the catalogue's marks match the list, then empty.
  cat.MarkListedCatalogueRows(list.Files());
  for (int i = 0; i < list.Count(); ++i) {
    const int row = cat.FindFile(list.Entry(i).Cell(Column::kFile));
    if (row >= 0) {
      // The catalogue's Share cell wins over the one in the file; a game the catalogue does not
      // hold keeps the file's value.
      const std::string share(cat.Entry(row).Cell(Column::kShare));
      list.UpdateEntry(i, [&](MultiRomEntry& e) { e.Cell(Column::kShare) = share; });
    }
  }
  // Reached after a failed load as well, so polling stopped above starts again.
  if (poll.start) poll.start();
  return outcome;
}

bool IsQnfListFile(const std::filesystem::path& path) {
  return base::AsciiUpperCopy(path.extension().string()) == ".QNF";
}

bool IsListFileName(const std::filesystem::path& path) {
  return IsQnfListFile(path) || base::AsciiUpperCopy(path.extension().string()) == ".VXL";
}

std::optional<base::DamagedFile> DamagedList(const std::filesystem::path& path, ListLoad loaded) {
  // A missing file is not damage: only a list that was there and could not be used is reported.
  if (loaded != ListLoad::kInvalid && loaded != ListLoad::kReadError) return std::nullopt;
  // The other tool's list that imported nothing is left where it is, as it always was.
  if (IsQnfListFile(path)) return std::nullopt;
  return base::DamagedFile{path, "the whole list"};
}

bool ImportQnfFile(const std::filesystem::path& path, MultiRomList& list,
                   catalogue::RomCatalogue& cat, const catalogue::TitleDatabase& titles,
                   patches::PatchStore& patches, const base::FileAccess& files,
                   base::ActivityLog& log, base::EventPump& pump) {
  std::vector<std::string> lines;
  try {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      throw base::FileError(base::io_error::kFileNotFound, "Cannot open " + path.string());
    }
    lines = base::SplitTextLines(base::ReadFileBytes(path, base::file_limit::kListFile));
  } catch (const base::FileError& e) {
    log.LogActivity("IO-Error " + std::to_string(e.ErrorNumber()) +
                    " occured while trying to load Quillon-MultiROM-list " + Quoted(path));
    return false;
  }
  const std::optional<long long> count = DecimalLine(lines.empty() ? std::string() : lines[0]);
  // The current list is still whole at this point, so a file without a count leaves it as it was.
  if (!count) {
    log.LogActivity("ERROR: " + path.string() +
                    " is not a valid Quillon-MultiROM-List: its first line is no number.");
    return false;
  }
  list.ClearList(cat, patches);
  const long long entries = std::max<long long>(*count, 1);
  for (long long k = 0; k < entries; ++k) {
    const std::size_t fifth = 1 + static_cast<std::size_t>(k) * 5 + 4;
    if (fifth >= lines.size()) break;  // fewer entries than announced: the rest is not there
    list.AddFile(lines[fifth], true, &cat, files);
    // Lets waiting messages through after each file, so a long import does not hold them up until
    // its end.
    pump.ProcessMessages();
  }
  // Once for the whole list, after the last file has been added.
  catalogue::ApplyTitleDatabaseToMultiRomList(titles, list);
  log.LogActivity("Quillon MultiROM-List " + path.filename().string() + " loaded.");
  return true;
}

ListLoad OpenAnyListFile(const std::filesystem::path& path, MultiRomList& list,
                         catalogue::RomCatalogue& cat, const catalogue::TitleDatabase& titles,
                         patches::PatchStore& patches, const base::FileAccess& files,
                         base::ActivityLog& log, base::EventPump& pump, const PollControl& poll,
                         std::vector<std::string>* dropped) {
  // The import neither stops polling nor fills dropped, and both of its failures come back as
  // kInvalid. That is why DamagedList has to look at the extension again.
  if (IsQnfListFile(path)) {
    return ImportQnfFile(path, list, cat, titles, patches, files, log, pump) ? ListLoad::kLoaded
                                                                             : ListLoad::kInvalid;
  }
  return LoadListFile(path, list, cat, patches, log, poll, dropped);
}

}  // namespace veltor::multirom
