#pragma once

#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "dumper/dump_report.h"

namespace veltor::cli {

using Arguments = std::vector<std::string>;

struct CommandInfo {
  const char* name;
  const char* synopsis;
  int (*run)(CliSession&, const Arguments&);
  // Whether the command writes into the program folder (and so takes its lock). Commands that
  // only look at files take none, so they run beside the desktop program.
  bool writesProgramDir = true;
  // Whether it reads anything there (settings, title database); those that need nothing of it
  // run even where no program folder can be found.
  bool needsProgramDir = true;
  // Whether it may create (and seed) the program folder; those that only read files do not.
  bool createsProgramDir = true;
};

int RunHeaderCommand(CliSession& session, const Arguments& files);
int RunVerifyCommand(CliSession& session, const Arguments& files);
int RunStripCommand(CliSession& session, const Arguments& files);
int RunScanCommand(CliSession& session, const Arguments& args);
int RunTitleDbCommand(CliSession& session, const Arguments& args);
int RunGgCommand(CliSession& session, const Arguments& args);
int RunIpsCommand(CliSession& session, const Arguments& args);
int RunPatchCommand(CliSession& session, const Arguments& args);
int RunBuildCommand(CliSession& session, const Arguments& args);
int RunPreviewCommand(CliSession& session, const Arguments& args);
int RunListCommand(CliSession& session, const Arguments& args);
int RunLinkerCommand(CliSession& session, const Arguments& args);
int RunFlashCommand(CliSession& session, const Arguments& args);
int RunFlashMultiRomCommand(CliSession& session, const Arguments& args);
int RunSramCommand(CliSession& session, const Arguments& args);
int RunDumpCommand(CliSession& session, const Arguments& args);
int RunCartCommand(CliSession& session, const Arguments& args);
int RunColedCommand(CliSession& session, const Arguments& args);
int RunEmulatorCommand(CliSession& session, const Arguments& args);

// A path typed on the command line as the program stores it: relative paths resolved against
// the current folder (lexically, links left as they are), so lists and the cache name the same
// file from wherever they are read.
std::string FullPath(const std::string& typed);

// Why a file cannot be read, in words: "no such file", "not a regular file", strerror.
std::string WhyNotReadable(const std::string& file);

class JsonWriter;
// The report's lines on stdout, and a WARNING line on stderr when the file is suspect.
void PrintDumpReport(const std::string& file, const dumper::DumpReport& report);
void WriteDumpReportJson(JsonWriter& j, const std::string& file, const dumper::DumpReport& r);

// Refuses option-like arguments of commands that take only files: 0, or the usage status.
int RejectOptions(const char* command, const Arguments& args);

// Prints the problem and the usage line to stderr; answers the exit status of bad usage.
int UsageError(const std::string& problem);

}  // namespace veltor::cli
