// veltor-cli scan [--use-cache] [--write-cache] [--strip] DIR...: the start-up scan over the
// given folders, with the program folder's title database (and cache).
#include <cstdio>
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

void PrintRowsText(const catalogue::RomCatalogue& cat) {
  using catalogue::Column;
  for (const auto& row : cat.Entries()) {
    std::printf(
        "%-16s  %s%s  %-3s  %-3s  %6s MBit  %-9s %-3s  %s\n",
        base::DisplayText(row.Cell(Column::kTitle)).c_str(),
        std::string(row.Cell(Column::kCrc)).c_str(), std::string(row.Cell(Column::kCc)).c_str(),
        std::string(row.Cell(Column::kCgb)).c_str(), std::string(row.Cell(Column::kSgb)).c_str(),
        std::string(row.Cell(Column::kMBit)).c_str(), std::string(row.Cell(Column::kSram)).c_str(),
        std::string(row.Cell(Column::kShare)).c_str(),
        base::DisplayText(row.Cell(Column::kFile)).c_str());
  }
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
  catalogue::TitleDatabase titles;
  catalogue::ReloadTitleDatabase(titles, session.ProgramDir());
  const int i = titles.FindTitleEntry(args[1], args[2]);
  if (session.Json()) {
    JsonWriter j;
    j.BeginObject().Field("index", std::int64_t{i});
    for (const char* key : {"title", "bg", "obj", "win"}) {
      j.Key(key);
      if (i < 0) {
        j.Null();
        continue;
      }
      const auto& e = titles.Entry(i);
      const std::string_view k = key;
      j.String(k == "title" ? e.title : k == "bg" ? e.bg : k == "obj" ? e.obj : e.win);
    }
    j.EndObject();
    CliSession::PrintJson(j.Text());
  } else if (i < 0) {
    std::printf("no entry for %s/%s\n", args[1].c_str(), args[2].c_str());
  } else {
    const auto& e = titles.Entry(i);
    std::printf("%s\nBGPalette: %.*s\nOBJPalette: %.*s\nWINPalette: %.*s\n",
                base::DisplayText(e.title).c_str(), static_cast<int>(e.bg.size()), e.bg.data(),
                static_cast<int>(e.obj.size()), e.obj.data(), static_cast<int>(e.win.size()),
                e.win.data());
  }
  return i < 0 ? kExitFailed : kExitOk;
}

}  // namespace veltor::cli
