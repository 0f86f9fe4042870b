// veltor-cli strip FILE...: how much of each image is content.
#include <cstdio>
#include <span>

#include "base/display_text.h"
#include "base/errors.h"
#include "base/text_file.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "rom/header_texts.h"
#include "rom/stripping.h"

namespace veltor::cli {

namespace {

// The outcome for one file. An empty `error` means the sizes are valid; otherwise they may still
// be zero.
struct StripResult {
  std::uint64_t fileSize = 0;
  std::uint16_t units = 0;
  std::uint64_t strippedSize = 0;
  std::string error;
};

// Turns every FileError into text in the result, so one unreadable file does not stop the others.
StripResult Measure(const std::string& file) {
  StripResult r;
  std::error_code ec;
  // Tested up front to tell a folder or device from a missing path. Both calls take an error_code,
  // so a path that can't be examined gives a message and no exception.
  if (!std::filesystem::is_regular_file(file, ec)) {
    r.error = std::filesystem::exists(file, ec) ? "not a regular file" : "no such file";
    return r;
  }
  try {
    // The scan reads blocks from the end and stops at the first content: a file of any size
    // costs a few chunks of memory, never the whole of it.
    r.fileSize = rom::FileLength(file);
    r.strippedSize = rom::StrippedSize(file);
    // Integer division: only whole units are counted.
    r.units = static_cast<std::uint16_t>(r.strippedSize / rom::kUnitBytes);
  } catch (const base::FileError& e) {
    r.error = e.what();
  }
  return r;
}

}  // namespace

int RunStripCommand(CliSession& session, const Arguments& files) {
  if (const int bad = RejectOptions("strip", files)) return bad;
  bool allOk = true;
  JsonWriter json;
  json.BeginArray();
  for (const auto& file : files) {
    const StripResult r = Measure(file);
    // A failure is remembered while the loop goes on, so the exit status covers all the files
    // given.
    allOk = allOk && r.error.empty();
    if (!r.error.empty()) {
      session.Log().LogActivity("ERROR: " + file + ": " + r.error);
    }
    // The JSON has an object for each file, failed ones included with their "error". The text form
    // prints a line only for measured files, as a failure has already gone to the log.
    if (session.Json()) {
      json.BeginObject();
      json.Field("file", file);
      json.Field("fileSize", static_cast<std::int64_t>(r.fileSize));
      json.Field("units", std::int64_t{r.units});
      json.Field("strippedSize", static_cast<std::int64_t>(r.strippedSize));
      if (!r.error.empty()) json.Field("error", r.error);
      json.EndObject();
    } else if (r.error.empty()) {
      std::printf("%s: %llu bytes, %u units, stripped to %llu bytes (%s MBit)\n",
                  base::DisplayText(file).c_str(), static_cast<unsigned long long>(r.fileSize),
                  unsigned{r.units}, static_cast<unsigned long long>(r.strippedSize),
                  rom::MBitText(r.strippedSize).c_str());
    }
  }
  json.EndArray();
  if (session.Json()) CliSession::PrintJson(json.Text());
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace veltor::cli
