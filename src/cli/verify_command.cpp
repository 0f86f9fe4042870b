// veltor-cli verify FILE...: whether each image is a good dump, with its digests.
#include <cstdio>

#include "base/display_text.h"
#include "catalogue/title_database.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "platform/digests.h"

namespace veltor::cli {

// Shared by `verify` and `dump`. The report goes to standard output and the warning to standard
// error, so redirecting the report still leaves the warning visible.
void PrintDumpReport(const std::string& file, const dumper::DumpReport& report) {
  std::printf("%s\n", base::DisplayText(file).c_str());
  for (const std::string& line : dumper::DumpReportLines(report)) {
    std::printf("  %s\n", base::DisplayText(line).c_str());
  }
  if (report.Suspect()) {
    std::string why;
    // Joins the problems with "; " between them and none in front: two problems p and q give "p;
    // q".
    for (const std::string& p : report.problems) why += (why.empty() ? "" : "; ") + p;
    std::fprintf(stderr, "WARNING: %s is suspect: %s.\n", base::DisplayText(file).c_str(),
                 why.c_str());
  }
}

// Writes one complete object, so the writer must be where a value may stand: inside an array, as
// in `verify`, or just after a key, as in `dump`.
void WriteDumpReportJson(JsonWriter& j, const std::string& file, const dumper::DumpReport& r) {
  j.BeginObject();
  j.Field("file", file);
  j.Field("fileSize", static_cast<std::int64_t>(r.fileSize));
  j.Field("title", r.title);
  j.Field("logoValid", r.logoValid);
  j.Field("headerChecksumStored", std::int64_t{r.headerChecksumStored});
  j.Field("headerChecksumComputed", std::int64_t{r.headerChecksumComputed});
  // The verdict is worked out here from the two values already written, so the three fields can't
  // disagree. The global checksum is treated likewise.
  j.Field("headerChecksumOk", r.headerChecksumStored == r.headerChecksumComputed);
  j.Field("globalChecksumStored", std::int64_t{r.globalChecksumStored});
  j.Field("globalChecksumComputed", std::int64_t{r.globalChecksumComputed});
  j.Field("globalChecksumOk", r.globalChecksumStored == r.globalChecksumComputed);
  // Kept apart from globalChecksumOk, which is only the plain comparison.
  j.Field("globalChecksumJudged", r.globalChecksumJudged);
  j.Field("multiRom", r.ourMultiRom);
  j.Field("romSizeCode", std::int64_t{r.romSizeCode});
  j.Key("declaredSize");
  // An absent value is written as null and the key stays, so "unknown" can't be mistaken for a
  // size of 0.
  if (r.declaredSize) {
    j.Number(static_cast<std::int64_t>(*r.declaredSize));
  } else {
    j.Null();
  }
  j.Field("crc32", dumper::Crc32Text(r.digests.crc32));
  j.Field("md5", r.digests.md5);
  j.Field("sha1", r.digests.sha1);
  j.Field("romKey", r.romKey);
  j.Key("titleDbEntry");
  if (r.titleDbEntry) {
    j.String(*r.titleDbEntry);
  } else {
    j.Null();
  }
  j.Field("suspect", r.Suspect());
  j.Key("problems").BeginArray();
  for (const std::string& p : r.problems) j.String(p);
  j.EndArray();
  // The "dat" key appears only when there are checks to show; its absence is not the same as a
  // "notListed" result.
  if (!r.datChecks.empty()) {
    j.Key("dat").BeginArray();
    for (const dumper::DatCheck& c : r.datChecks) {
      j.BeginObject().Field("dat", c.datName);
      j.Field("result", c.kind == dumper::DatCheck::Kind::kMatch     ? "match"
                        : c.kind == dumper::DatCheck::Kind::kCrcOnly ? "crcOnly"
                                                                     : "notListed");
      // A game is named only where the DAT gave an entry, and a mismatch is described only where
      // the CRC alone agreed.
      if (c.kind != dumper::DatCheck::Kind::kNotListed) j.Field("game", c.game);
      if (c.kind == dumper::DatCheck::Kind::kCrcOnly) j.Field("mismatch", c.mismatch);
      j.Field("line", dumper::DatCheckLine(c));
      j.EndObject();
    }
    j.EndArray();
  }
  j.EndObject();
}

int RunVerifyCommand(CliSession& session, const Arguments& files) {
  if (const int bad = RejectOptions("verify", files)) return bad;
  if (files.empty()) return UsageError("usage: verify FILE...");
  catalogue::TitleDatabase titles;
  catalogue::ReloadTitleDatabase(titles, session.ProgramDir());
  // Loaded once, ahead of the loop, and used for every file.
  const std::vector<dumper::DatFile> dats =
      dumper::LoadDatFiles(session.DatFiles(), &session.Log());
  bool allGood = true;
  JsonWriter json;
  json.BeginArray();
  for (const std::string& file : files) {
    std::string error;
    std::optional<dumper::DumpReport> report = platform::ReportOnImageFile(file, titles, error);
    // Has to precede the verdict and the printing below, which read the report it works on.
    if (report) dumper::CheckReportAgainstDats(*report, dats);
    // An unreadable image is reported and skipped, which fails the whole run. It leaves no element
    // in the JSON array, so the array can be shorter than the list of files.
    if (!report) {
      std::fprintf(stderr, "ERROR: %s\n", base::DisplayText(error).c_str());
      allGood = false;
      continue;
    }
    // A suspect image is printed like the others but makes the exit status a failure; a later good
    // file can't undo that.
    allGood = allGood && !report->Suspect();
    if (session.Json()) {
      WriteDumpReportJson(json, file, *report);
    } else {
      PrintDumpReport(file, *report);
    }
  }
  json.EndArray();
  if (session.Json()) CliSession::PrintJson(json.Text());
  return allGood ? kExitOk : kExitFailed;
}

}  // namespace veltor::cli
