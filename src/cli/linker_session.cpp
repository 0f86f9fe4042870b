/*
 * Connects the console commands to a linker stack: the constructor settles the backend choice,
 * builds the stack and, once a linker exists, the flash writer and the Ctrl+C handler. The handler
 * only sets a flag; the pump handed to the stack turns that flag into an abort request on the
 * linker's session. Without a linker the object still stands, so the methods that reach for it
 * test for null first. A flash leaves its outcome in the flash writer, and the reporting methods
 * read it from there afterwards, adding the virtual linker's port counters when stats were asked
 * for.
 */
#include "cli/linker_session.h"

#include <ctime>

#include "base/display_text.h"
#include "platform/linker_options.h"
#include "sram/sram_backup.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace veltor::cli {

namespace {

// Shared between the signal handler and the pump, hence atomic; the handler does nothing but this
// store, as little else is allowed inside a signal handler.
std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

// The console's message pump: Ctrl+C becomes the linker's abort request, honoured between banks.
class InterruptPump final : public base::EventPump {
 public:
  explicit InterruptPump(linker::Linker** linker) : linker_(linker) {}
  void ProcessMessages() override {
    // The exchange consumes the press, so one Ctrl+C gives one request. A press while there is no
    // linker is consumed too and asks for nothing.
    if (interrupted.exchange(false) && *linker_ != nullptr)
      (*linker_)->Session().ctrlC.RequestAbort();
  }

 private:
  linker::Linker** linker_;
};

}  // namespace

CliLinker::CliLinker(CliSession& session) : session_(session) {
  // The real ports unless --linker or the VirtualParavox setting asks for the virtual linker.
  platform::LinkerConfig o = session.Linker();
  platform::ResolveLinkerChoice(o, session.StoredSettings());
  // The pump gets the address of current_, not its value: the stack needs a pump before the linker
  // exists, and the pump sees the linker once current_ is set below.
  pump_ = std::make_unique<InterruptPump>(&current_);
  stack_ = std::make_unique<platform::LinkerStack>(o, session.ProgramDir(), session.Log(), *pump_);
  setupError_ = stack_->SetupError();
  // From here on flasher_ stays null and SIGINT keeps its default action, so Ctrl+C still ends the
  // program.
  if (stack_->Linker() == nullptr) return;
  current_ = stack_->Linker();
  flasher_ = std::make_unique<linker::ImageFlasher>(*current_, session.ErrorBoxes());
  std::signal(SIGINT, OnInterrupt);
}

// The linker stack writes the virtual cartridge back as it goes (a failure there is logged).
CliLinker::~CliLinker() { std::signal(SIGINT, SIG_DFL); }

void CliLinker::Persist() { stack_->Persist(); }

bool CliLinker::ShowProgress() const { return !session_.Json() && StderrIsTerminal(); }

bool CliLinker::BackUpSramBeforeWrite(const catalogue::TitleDatabase& titles, bool enabled) {
  // With no linker there is no save to lose, so the write is not held up here.
  if (current_ == nullptr) return true;
  const sram::BackupStep step = sram::BackUpBeforeWrite(
      *current_, titles, session_.Log(), session_.ProgramDir(), std::time(nullptr),
      enabled && !session_.SkipSramBackup(), kHowToGoOnWithoutBackup);
  if (step.MayWrite()) return true;
  std::fprintf(stderr, "%s\n", step.text.c_str());
  return false;
}

bool CliLinker::RestoreWithBackup(const catalogue::TitleDatabase& titles, bool backupEnabled,
                                  const std::filesystem::path& backup) {
  if (current_ == nullptr) return false;
  const auto problem = sram::RestoreWithBackup(
      *current_, titles, session_.Log(), session_.ProgramDir(), std::time(nullptr),
      backupEnabled && !session_.SkipSramBackup(), kHowToGoOnWithoutBackup, backup);
  if (!problem) return true;
  // A refused backup's text is whole already; the restore's own problem gets the prefix.
  const bool whole = problem->rfind("ERROR: ", 0) == 0;
  std::fprintf(stderr, whole ? "%s\n" : "ERROR: %s\n", base::DisplayText(*problem).c_str());
  return false;
}

void CliLinker::ReportSetupError() const {
  // The backend's own warning was logged already, as its line: one message, one prefix.
  if (!setupError_ || setupError_->rfind("WARNING: ", 0) == 0) return;
  std::fprintf(stderr, "ERROR: %s\n", setupError_->c_str());
}

bool CliLinker::Detect() {
  if (current_ == nullptr) return false;
  current_->Session().pollAllowed = true;
  const int polls = current_->scanMethod == linker::ScanMethod::kAutomatic ? 2 : 1;
  for (int i = 0; i < polls; ++i) current_->PollLinker(false, true, false);
  return current_->flags.linkerUsable;
}

bool CliLinker::ReportFlashOutcome(const std::function<void(JsonWriter&)>& leading) {
  const auto& outcome = flasher_->Last();
  if (!session_.Json()) {
    ReportStats(nullptr);
    return outcome.ok;
  }
  JsonWriter j;
  j.BeginObject();
  // The caller's fields go in while the object is open and before the shared ones; an empty
  // function adds none.
  if (leading) leading(j);
  j.Field("result", outcome.label).Field("virtual", IsVirtual());
  j.Field("banks", std::int64_t{outcome.banks});
  j.Key("failedBank");
  if (outcome.failedBank) {
    j.Number(std::int64_t{*outcome.failedBank});
  } else {
    j.Null();
  }
  ReportStats(&j);
  j.EndObject();
  CliSession::PrintJson(j.Text());
  return outcome.ok;
}

void CliLinker::ReportStats(JsonWriter* json) {
  // Real ports have no counters: Virtual() is null for them and "stats" is left out of the JSON.
  if (!session_.Linker().stats || stack_->Virtual() == nullptr) return;
  const auto& c = stack_->Virtual()->counters;
  std::fprintf(stderr, "port accesses: %llu (%llu out, %llu in)\n",
               static_cast<unsigned long long>(c.Total()), static_cast<unsigned long long>(c.outs),
               static_cast<unsigned long long>(c.ins));
  if (json == nullptr) return;
  json->Key("stats").BeginObject();
  json->Field("accesses", static_cast<std::int64_t>(c.Total()));
  json->Field("outs", static_cast<std::int64_t>(c.outs));
  json->Field("ins", static_cast<std::int64_t>(c.ins));
  json->Key("byPort").BeginArray();
  for (auto n : c.byOffset) json->Number(static_cast<std::int64_t>(n));
  json->EndArray();
  json->EndObject();
}

}  // namespace veltor::cli
