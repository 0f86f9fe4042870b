#include "cli/cli_session.h"

#include <cstdio>

#include "base/display_text.h"
#include "base/program_dir.h"

namespace veltor::cli {

void StderrActivitySink::OnActivityLine(std::string_view text, std::string_view) {
  const std::string shown = base::DisplayText(text);
  std::fprintf(stderr, "%s\n", shown.c_str());
}

void StderrErrorBox::ShowError(std::string_view text) {
  const std::string shown = base::DisplayText(text);
  std::fprintf(stderr, "%s\n", shown.c_str());
}

CliSession::CliSession(const GlobalOptions& options, const char* argv0)
    : options_(options), log_(clock_, pump_, &sink_), errors_(log_, nullptr, &errorBox_) {
  const base::ProgramDirInputs inputs = base::ProcessProgramDirInputs(options_.home, argv0);
  const base::ProgramDirChoice choice = base::ResolveProgramDir(inputs);
  programDir_ = choice.dir;
  if (!base::PrepareProgramDir(choice, base::DefaultSeedDirs(inputs.executableDir))) {
    std::fprintf(stderr, "WARNING: Cannot create the program folder %s.\n",
                 programDir_.string().c_str());
  }
  log_.SetDebugLevel(options_.debugLevel);
  log_.SetDebugFile(programDir_ / "log.txt");
  log_.StartDebugFile(base::OsFamily::kOther, base::ExecutablePath(argv0).string());
}

void CliSession::PrintJson(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace veltor::cli
