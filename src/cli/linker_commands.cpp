// veltor-cli linker detect, linker doctor, flash FILE: the linker and the flash cartridge.
#include <cstdio>

#include "base/clock.h"
#include "cli/doctor_json.h"

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/linker_session.h"

namespace veltor::cli {

namespace {

// Sets the linker up and polls; answers the exit status when that already decides the command.
std::optional<int> Prepare(CliLinker& link) {
  if (link.SetupError()) {
    link.ReportSetupError();
    return kExitFailed;
  }
  // What was detected is not judged here: an empty answer only means that setup worked, and the
  // callers look at the result themselves.
  link.Detect();
  return std::nullopt;
}

}  // namespace

// Examines the ports with its own clock and pump and sets up no CliLinker, so a setup error there
// cannot keep the diagnosis from running.
int RunDoctor(CliSession& session) {
  base::SystemClock clock;
  base::EventPump pump;
  const linker::backends::DoctorReport report =
      linker::backends::DiagnosePorts(linker::backends::RealPpdevSystem(), clock, pump);
  if (session.Json()) {
    JsonWriter j;
    WriteDoctorJson(j, report);
    CliSession::PrintJson(j.Text());
  } else {
    std::fputs(linker::backends::DoctorText(report).c_str(), stdout);
  }
  return report.answered ? kExitOk : kExitFailed;
}

int RunLinkerCommand(CliSession& session, const Arguments& args) {
  if (args.size() == 1 && args[0] == "doctor") return RunDoctor(session);
  if (args.size() != 1 || args[0] != "detect") return UsageError("usage: linker detect|doctor");
  CliLinker link(session);
  if (auto status = Prepare(link)) return *status;
  const linker::Linker& l = link.Linker();
  if (session.Json()) {
    JsonWriter j;
    j.BeginObject()
        .Field("linkerUsable", l.flags.linkerUsable)
        .Field("port", l.indicators.portName)
        .Field("virtual", link.IsVirtual())
        .Field("cartSizeMbit", std::int64_t{l.cartSizeMbit})
        .Field("cartBankCount", std::int64_t{l.cartBankCount});
    // Gets the writer while the object is still open, so it must stay before EndObject.
    link.ReportStats(&j);
    j.EndObject();
    CliSession::PrintJson(j.Text());
  } else {
    std::printf("Paravox: %s\n", l.flags.linkerUsable ? l.indicators.portText.c_str()
                                 : link.IsVirtual()   ? "Virtual Paravox not found"
                                                      : "not found");
    // A size of 0 stands for no flash cartridge.
    const std::string cart = l.cartSizeMbit != 0 ? std::to_string(l.cartSizeMbit) + " Mbit flash"
                                                 : std::string("no flash cartridge");
    std::printf("Cartridge: %s\n", l.OutcomeText(cart).c_str());
    link.ReportStats(nullptr);
  }
  return l.flags.linkerUsable ? kExitOk : kExitFailed;
}

int RunFlashCommand(CliSession& session, const Arguments& args) {
  // A leading dash is taken for an option, so a file named "-a.gb" has to be given as "./-a.gb".
  // The test for empty text protects the look at the first character.
  if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-')) {
    return UsageError("usage: flash FILE");
  }
  CliLinker link(session);
  if (auto status = Prepare(link)) return *status;
  const catalogue::TitleDatabase noTitles;
  // The backup comes before the flash write, and if it fails the command ends with nothing
  // flashed. It is skipped when no cartridge size was detected.
  if (link.Linker().cartSizeMbit != 0 &&
      !link.BackUpSramBeforeWrite(noTitles, session.StoredSettings().sramBackup)) {
    return kExitFailed;
  }
  ProgressLine progress(link.ShowProgress(), link.Clock(), 16384, "bank");
  link.Flasher().SetProgress(&progress);
  link.Flasher().FlashImageFile(args[0]);
  // Ends the progress display before the outcome is reported.
  progress.Finish();
  // Runs after a failed flash as well, because the outcome is only looked at in the next line.
  link.Persist();
  return link.ReportFlashOutcome() ? kExitOk : kExitFailed;
}

}  // namespace veltor::cli
