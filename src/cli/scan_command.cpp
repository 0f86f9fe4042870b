// veltor-cli scan [--use-cache] [--write-cache] [--strip] DIR...: the start-up scan over the
// given folders, with the program folder's title database (and cache).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/display_text.h"
#include "base/errors.h"
#include "base/settings_store.h"
#include "base/text_compare.h"
#include "catalogue/scanner.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/progress_line.h"
#include "shell/app_session.h"

namespace veltor::cli {

namespace {

// One row at a time: 65,535 rows would otherwise hold tens of megabytes of text at once.
void PrintRowsJson(const catalogue::RomCatalogue& cat) {
  using catalogue::Column;
  using catalogue::RowData;
  std::fputc('[', stdout);
  bool first = true;
  for (const auto& row : cat.Entries()) {
    if (!first) std::fputc(',', stdout);
    first = false;
    JsonWriter j;
    j.BeginObject();
    static constexpr const char* kCellKeys[] = {"title", "file", "crc",  "cc",   "cgb",
                                                "sgb",   "mbit", "sram", "share"};
    for (std::size_t k = 0; k < catalogue::kColumnCount; ++k) {
      j.Field(kCellKeys[k], row.Cell(static_cast<Column>(k)));
    }
    j.Field("bg", row.Data(RowData::kBgPalette));
    j.Field("obj", row.Data(RowData::kObjPalette));
    j.Field("win", row.Data(RowData::kWinPalette));
    j.Field("size", static_cast<std::int64_t>(base::LeadingNumber(row.Data(RowData::kSize))));
    j.Field("sramKbit",
            static_cast<std::int64_t>(base::LeadingNumber(row.Data(RowData::kSramKbit))));
    j.Field("stripped", row.Data(RowData::kStripped) == "1");
    j.EndObject();
    std::fwrite(j.Text().data(), 1, j.Text().size(), stdout);
  }
  std::fputs("]\n", stdout);
}

// Bytes that are already UTF-8 as they are; others converted into `scratch`.
std::string_view DisplayBytes(std::string_view bytes, std::string& scratch) {
  if (base::IsValidUtf8(bytes)) return bytes;
  scratch = base::Windows1252ToUtf8(bytes);
  return scratch;
}

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Sixteen spaces written whole, however few of them a field takes: the line's buffer always has
// room for them beyond its end (no field is wider).
constexpr char kSpaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// `text` in a field of `width` bytes (at most 16), left- or right-aligned, as printf's %-Ns and
// %Ns.
char* PutField(char* at, std::string_view text, std::size_t width, bool right = false) {
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (right) {
    std::memcpy(at, kSpaces, sizeof kSpaces);
    at += pad;
  }
  at = Put(at, text);
  if (!right) {
    std::memcpy(at, kSpaces, sizeof kSpaces);
    at += pad;
  }
  return at;
}

// One line per row, written straight into one buffer that goes out in large writes: 65,535 rows
// are otherwise as many printf calls with nine fields each, and as many locked stream calls (a
// 4 KiB write each when stdout is a file or a pipe).
void PrintRowsText(const catalogue::RomCatalogue& cat) {
  using catalogue::Column;
  constexpr std::size_t kChunk = 64 << 10;
  std::string buffer(kChunk + 4096, '\0');
  std::size_t used = 0;
  std::string titleScratch, fileScratch;
  for (const auto& row : cat.Entries()) {
    const std::string_view title = DisplayBytes(row.Cell(Column::kTitle), titleScratch);
    const std::string_view file = DisplayBytes(row.Cell(Column::kFile), fileScratch);
    const std::string_view crc = row.Cell(Column::kCrc), cc = row.Cell(Column::kCc);
    const std::string_view cgb = row.Cell(Column::kCgb), sgb = row.Cell(Column::kSgb);
    const std::string_view mbit = row.Cell(Column::kMBit), sram = row.Cell(Column::kSram);
    const std::string_view share = row.Cell(Column::kShare);
    // The line's longest: every text at its full length, every field's padding, the separators
    // and room for a whole run of spaces after the last field.
    const std::size_t longest = title.size() + file.size() + crc.size() + cc.size() + cgb.size() +
                                sgb.size() + mbit.size() + sram.size() + share.size() + 16 + 3 + 3 +
                                6 + 9 + 3 + 64;
    if (used + longest > buffer.size()) {
      std::fwrite(buffer.data(), 1, used, stdout);
      used = 0;
      if (longest > buffer.size()) buffer.resize(longest);
    }
    char* const start = buffer.data() + used;
    char* at = PutField(start, title, 16);
    at = Put(at, "  ");
    at = Put(at, crc);
    at = Put(at, cc);
    at = Put(at, "  ");
    at = PutField(at, cgb, 3);
    at = Put(at, "  ");
    at = PutField(at, sgb, 3);
    at = Put(at, "  ");
    at = PutField(at, mbit, 6, true);
    at = Put(at, " MBit  ");
    at = PutField(at, sram, 9);
    at = Put(at, " ");
    at = PutField(at, share, 3);
    at = Put(at, "  ");
    at = Put(at, file);
    *at++ = '\n';
    used += static_cast<std::size_t>(at - start);
  }
  std::fwrite(buffer.data(), 1, used, stdout);
}

}  // namespace

int RunScanCommand(CliSession& session, const Arguments& args) {
  bool useCache = false, writeCache = false, strip = false;
  std::vector<std::string> folders;
  for (const auto& a : args) {
    if (a == "--use-cache") {
      useCache = true;
    } else if (a == "--write-cache") {
      writeCache = true;
    } else if (a == "--strip") {
      strip = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("scan: unknown option " + a);
    } else {
      folders.push_back(FullPath(a));
    }
  }
  if (folders.empty()) return UsageError("scan needs at least one DIR");
  // A typo would otherwise read as a folder without ROMs.
  for (const auto& folder : folders) {
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status)) {
      std::fprintf(stderr, "WARNING: %s does not exist.\n", base::DisplayText(folder).c_str());
    } else if (!std::filesystem::is_directory(status)) {
      std::fprintf(stderr, "WARNING: %s is not a folder; scan reads the files of folders.\n",
                   base::DisplayText(folder).c_str());
    }
  }

  // The start-up's pieces this command needs: the stored settings (column order) and the title
  // database. The folders are the ones given, and the settings are not written back: a scan of
  // other folders must not replace the stored ones.
  const auto& dir = session.ProgramDir();
  base::IniSettingsStore store(dir / "settings.ini", session.ForeignSettingsPath());
  shell::AppEnvironment env;
  env.programDir = dir;
  env.settings = session.Environment();
  env.debugFileReady = true;
  env.makeBackupFolder = false;  // a scan writes no backups
  shell::AppSession app(env, store, session.Log(), session.Files());
  app.StartUp(false);
  app.ReportDamagedFiles();
  catalogue::CatalogueState& state = app.state;
  state.folders.Clear();
  for (const auto& f : folders) state.folders.Append(f);
  // Writing the cache merges into what it already holds, as the program's own close does, so a
  // scan of one folder never drops another's entries.
  if (useCache || writeCache) {
    session.Log().LogDebug("Reading CACHE.DAT.");
    state.cache.ReadCacheFile(dir / "cache.dat");
    app.KeepDamaged(state.cache.damaged);
  }
  base::SystemClock clock;
  ProgressLine progress(!session.Json() && StderrIsTerminal(), clock, 0, "file", 300);
  auto s = state.Session(session.Log(), session.Files(), &progress);
  session.Log().LogDebug("Scanning Searchdirs.");
  catalogue::ScanSearchFolders(s, useCache);
  progress.Finish();
  state.flags.loadComplete = true;
  if (strip) {
    rom::StripConditions when{state.flags.loadComplete, state.flags.scanInProgress, true, false};
    while (state.stripper.Step(state.catalogue, when)) {
    }
  }
  if (writeCache) {
    session.Log().LogDebug("Writing CACHE.DAT.");
    state.cache.WriteCacheFile(dir / "cache.dat", state.catalogue, session.Log().Pump());
  }
  if (session.Json()) {
    PrintRowsJson(state.catalogue);
  } else {
    PrintRowsText(state.catalogue);
  }
  return kExitOk;
}

int RunTitleDbCommand(CliSession& session, const Arguments& args) {
  if (args.size() != 3 || args[0] != "lookup") return UsageError("usage: titledb lookup CRC CC");
  // One question: the files are searched as they are read, not made into a database first.
  const catalogue::TitleLookup found =
      catalogue::LookUpTitle(session.ProgramDir(), args[1], args[2]);
  const int i = found.index;
  const catalogue::TitleRecord& e = found.entry;
  if (session.Json()) {
    JsonWriter j;
    j.BeginObject().Field("index", std::int64_t{i});
    for (const char* key : {"title", "bg", "obj", "win"}) {
      j.Key(key);
      if (i < 0) {
        j.Null();
        continue;
      }
      const std::string_view k = key;
      j.String(k == "title" ? e.title : k == "bg" ? e.bg : k == "obj" ? e.obj : e.win);
    }
    j.EndObject();
    CliSession::PrintJson(j.Text());
  } else if (i < 0) {
    std::printf("no entry for %s/%s\n", args[1].c_str(), args[2].c_str());
  } else {
    std::printf("%s\nBGPalette: %s\nOBJPalette: %s\nWINPalette: %s\n",
                base::DisplayText(e.title).c_str(), e.bg.c_str(), e.obj.c_str(), e.win.c_str());
  }
  return i < 0 ? kExitFailed : kExitOk;
}

}  // namespace veltor::cli
