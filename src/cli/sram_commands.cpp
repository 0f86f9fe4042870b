// veltor-cli sram list|save|load, dump, cart header: the cartridge's saves and its ROM.
#include <cstdio>
#include <string>

#include "base/display_text.h"
#include "catalogue/title_database.h"
#include "cli/app_state.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/linker_session.h"
#include "dumper/rom_dumper.h"
#include "platform/digests.h"
#include "sram/sram_backup.h"
#include "sram/sram_manager.h"

namespace veltor::cli {

namespace {

// The linker found and the cartridge identified, as the window would have it before its SRAM
// page or dumper run; the title database read.
struct CartSession {
  // Members are built in declaration order, so the settings are loaded and the linker is open
  // before this body looks for the cartridge. A setup error skips Detect, and Unusable then
  // reports it.
  explicit CartSession(CliSession& s) : state(s), link(s), titles(state.App().state.titles) {
    if (!link.SetupError()) link.Detect();
  }
  // Runs on every way out of the command, early returns included. The body executes before the
  // members are destroyed, so the size reaches the settings while `state` is still there to write
  // them out.
  ~CartSession() {
    // The cartridge's size is remembered as the window's poll remembers it.
    if (link.SetupError()) return;
    state.App().RememberCartSize(link.Linker().cartSizeMbit);
  }
  // Answers an exit status when the linker cannot be used.
  std::optional<int> Unusable() {
    // The setup error is tested first, because the linker's flags mean something only once setup
    // has succeeded. Callers must return the answered status before they touch the cartridge.
    if (link.SetupError()) {
      link.ReportSetupError();
      return kExitFailed;
    }
    if (!link.Linker().flags.linkerUsable) {
      std::fprintf(stderr, "ERROR: Paravox not enabled.\n");
      return kExitFailed;
    }
    return std::nullopt;
  }
  // Declared first and so destroyed last: `titles` refers into it, and the destructor's change to
  // the settings has to come before they are saved.
  CliAppState state;  // settings and database in, settings out at the end
  CliLinker link;
  catalogue::TitleDatabase& titles;
};

// A whole number from 1 up, or nothing. stoi stops at the first character it can't use, so
// comparing `used` with the length rejects "3x", while "0" fails the lower bound. Text with no
// number and numbers too big for an int throw, and both end as nullopt.
std::optional<int> RowNumber(const std::string& text) {
  try {
    std::size_t used = 0;
    const int n = std::stoi(text, &used);
    if (used == text.size() && n >= 1) return n;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// sram backups: the kept SRAM images, newest first.
int ListBackups(CliSession& session) {
  // Needs only the program folder, so this listing works with no linker attached and never opens a
  // CartSession.
  const auto backups = sram::ListSramBackups(session.ProgramDir());
  if (session.Json()) {
    JsonWriter j;
    j.BeginArray();
    for (const auto& b : backups) {
      j.BeginObject()
          .Field("file", b.file.string())
          .Field("date", b.stamp)
          .Field("cartridge", b.cartridge);
      j.Key("games").BeginArray();
      for (const auto& g : b.games) j.String(g);
      j.EndArray().EndObject();
    }
    j.EndArray();
    CliSession::PrintJson(j.Text());
  } else {
    for (const auto& b : backups) {
      // Names pass through DisplayText only for the terminal; the JSON branch hands the writer the
      // raw strings.
      std::printf("%s  %s  %s\n", b.stamp.c_str(), base::DisplayText(b.cartridge).c_str(),
                  base::DisplayText(b.file.string()).c_str());
      for (const auto& g : b.games) std::printf("    %s\n", base::DisplayText(g).c_str());
    }
  }
  return kExitOk;
}

}  // namespace

int RunSramCommand(CliSession& session, const Arguments& given) {
  // `sram save --for-emulator`: the save as emulators read it, exactly the game's RAM.
  Arguments args;
  bool forEmulator = false;
  for (const std::string& a : given) {
    // The option is taken out only when the first word is "save". With "load", or when it stands
    // before the command word, it stays in `args` and makes the count wrong, which ends in the
    // usage message.
    if (a == "--for-emulator" && !given.empty() && given[0] == "save") {
      forEmulator = true;
    } else {
      args.push_back(a);
    }
  }
  if (args.size() == 1 && args[0] == "backups") return ListBackups(session);
  // Each form is recognised by its exact word count after the option is removed, so a surplus or
  // missing argument never reaches the linker.
  const bool restore = args.size() == 2 && args[0] == "restore";
  const bool list = args.size() == 1 && args[0] == "list";
  const bool transfer = args.size() == 3 && (args[0] == "save" || args[0] == "load");
  if (!list && !transfer && !restore) {
    return UsageError(
        "usage: sram list | sram save [--for-emulator] ROW FILE | sram load ROW FILE | sram "
        "backups | sram restore BACKUP");
  }
  if (restore) {
    return session.Guarded([&] {
      CartSession cart(session);
      if (auto status = cart.Unusable()) return *status;
      // What is on the cartridge now is kept first: a restore can be undone.
      if (!cart.link.RestoreWithBackup(cart.titles, cart.state.App().settings.sramBackup,
                                       args[1])) {
        return kExitFailed;
      }
      // Reached only when the restore succeeded; a failed one returns above without this call.
      cart.link.Persist();
      return kExitOk;
    });
  }
  // The row is parsed before a session is opened, so a mistyped ROW costs no linker detection.
  // Whether the cartridge has such a row can be known only after the analysis below.
  std::optional<int> row;
  if (transfer) {
    row = RowNumber(args[1]);
    if (!row) return UsageError("sram: ROW is a grid row, counted from 1");
  }
  return session.Guarded([&] {
    CartSession cart(session);
    if (auto status = cart.Unusable()) return *status;
    sram::SramManager manager(cart.link.Linker(), cart.titles, session.Log());
    manager.emulatorForm = forEmulator;
    // Fills `manager.rows`, which the listing, the row check and the transfers all depend on, so
    // it has to run before any of them.
    manager.AnalyseCartSram();
    int status = kExitOk;
    if (list) {
      if (session.Json()) {
        JsonWriter j;
        j.BeginArray();
        for (std::size_t i = 0; i < manager.rows.size(); ++i) {
          const sram::SramRow& r = manager.rows[i];
          // Empty rows are left out but still counted: with row 2 empty the list shows 1 and 3,
          // and `sram save 3 FILE` addresses the row shown as 3. Renumbering here would send a
          // later save or load to the wrong game.
          if (r.type == rom::SaveKind::kNone && r.title.empty()) continue;
          j.BeginObject()
              .Field("row", static_cast<std::int64_t>(i + 1))
              .Field("title", r.title)
              .Field("size", r.sizeText)
              .Field("type", std::int64_t{rom::Number(r.type)})
              .Field("bank", std::int64_t{r.startBank})
              .Field("slot", std::int64_t{r.slot})
              .EndObject();
        }
        j.EndArray();
        CliSession::PrintJson(j.Text());
      } else {
        for (std::size_t i = 0; i < manager.rows.size(); ++i) {
          const sram::SramRow& r = manager.rows[i];
          // The same rows are skipped as in the JSON list, so both outputs give a game the same
          // number.
          if (r.type == rom::SaveKind::kNone && r.title.empty()) continue;
          std::printf("%2zu  %-18s  %-9s  bank %2d  slot %2d\n", i + 1,
                      base::DisplayText(r.title).c_str(), r.sizeText.c_str(), r.startBank, r.slot);
        }
      }
      // The exit status follows the analysis and not the number of rows, so an empty list from an
      // analysed cartridge is a success.
      status = cart.link.Linker().sramAnalysed ? kExitOk : kExitFailed;
    } else {
      // The manager is given this object's address, so it has to outlive the transfer below.
      ProgressLine progress(cart.link.ShowProgress(), cart.link.Clock(), 8192, "bank");
      manager.SetProgress(&progress);
      // A load overwrites a save: the whole SRAM is kept first (once the row is known to be
      // one that can be written).
      if (args[0] == "load" && manager.CheckTransferRow(*row) &&
          !cart.link.BackUpSramBeforeWrite(cart.titles, cart.state.App().settings.sramBackup)) {
        return kExitFailed;
      }
      const bool ok = args[0] == "save" ? manager.SaveSelectedSram(*row, args[2])
                                        : manager.LoadSelectedSram(*row, args[2]);
      // Ends the progress line before any error text or JSON is printed.
      progress.Finish();
      if (!manager.fileErrorDetail.empty()) {
        std::fprintf(stderr, "ERROR: %s\n", base::DisplayText(manager.fileErrorDetail).c_str());
      }
      // This message is kept for failures where the row cannot exist: its number is past the last
      // row, or the analysis gave no result. A failed transfer of an existing row does not get it.
      if (!ok &&
          (*row > static_cast<int>(manager.rows.size()) || !cart.link.Linker().sramAnalysed)) {
        std::fprintf(stderr, "ERROR: There is no SRAM row %d on this cartridge.\n", *row);
      }
      status = ok ? kExitOk : kExitFailed;
      // Written after failures too; "transferred" tells the two cases apart, and the exit status
      // agrees with it.
      if (session.Json()) {
        JsonWriter j;
        j.BeginObject()
            .Field("row", std::int64_t{*row})
            .Field("file", args[2])
            .Field("transferred", ok)
            .Field("virtual", cart.link.IsVirtual());
        // A save that failed its verify beside a file it left alone.
        if (!manager.failedCopy.empty()) j.Field("failedCopy", manager.failedCopy.string());
        j.EndObject();
        CliSession::PrintJson(j.Text());
      }
    }
    // Shared by the list and both transfers, and reached after a failed transfer as well.
    cart.link.Persist();
    cart.link.ReportStats(nullptr);
    return status;
  });
}

int RunDumpCommand(CliSession& session, const Arguments& args) {
  std::string out;
  std::optional<int> banks;
  bool headerTitle = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // When --banks is the last word there is no value to take, so it falls through to the option
    // branch below and is reported there as a missing value.
    if (args[i] == "--banks" && i + 1 < args.size()) {
      // RowNumber serves here as a parser for numbers from 1 up; the upper limit is added on the
      // next line.
      const auto n = RowNumber(args[++i]);
      if (!n || *n > 512) return UsageError("dump: --banks takes 1 to 512");
      banks = n;
    } else if (args[i] == "--header-title") {
      headerTitle = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      // Anything else beginning with a dash ends here, so an output name that starts with one has
      // to be given with a path, such as ./-x.gb.
      return UsageError("dump: unknown option or missing value: " + args[i]);
    } else if (out.empty()) {
      out = args[i];
    } else {
      return UsageError("usage: dump OUT [--banks N] [--header-title]");
    }
  }
  if (out.empty()) return UsageError("usage: dump OUT [--banks N] [--header-title]");
  return session.Guarded([&] {
    CartSession cart(session);
    if (auto status = cart.Unusable()) return *status;
    linker::Linker& l = cart.link.Linker();
    dumper::RomDumper dumper(l, cart.titles, session.Log());
    dumper.RefreshDumperHeader();
    // The override follows the header refresh, so a count given by the user has the last word over
    // the one worked out from the cartridge.
    if (banks) dumper.bankCount = *banks;
    // A folder for OUT takes the name the dumper's save dialog would propose.
    std::filesystem::path file = out;
    std::error_code ec;
    // The error_code form answers false for a path that does not exist yet, so a new file name is
    // used as given and nothing is thrown.
    if (std::filesystem::is_directory(file, ec)) {
      std::string name = dumper.SuggestedDumpFileName(headerTitle);
      // The proposed name can come from a title, and a slash in it would point into another
      // folder: "A/B" becomes "A_B" and the file "A_B.gb". Names that are empty or only dots would
      // not name a file, so they become "dump".
      for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';  // a title is no path
      }
      if (name.empty() || name == "." || name == "..") name = "dump";
      file /= name + ".gb";
    }
    ProgressLine progress(cart.link.ShowProgress(), cart.link.Clock(), 16384, "bank");
    dumper.SetProgress(&progress);
    const dumper::RomDumper::Outcome o = dumper.DumpCartridge(file);
    progress.Finish();
    dumper.Hidden();
    // A good read of every bank says the cartridge answered the same twice; whether what it
    // holds is a sound image is the report's to say.
    std::optional<dumper::DumpReport> report;
    // Only a complete dump is read back from disk and examined; after an abort or a failure
    // `report` stays empty and both outputs leave it out.
    if (o.Ok()) {
      std::string error;
      report = platform::ReportOnImageFile(file, cart.titles, error);
      if (!report) std::fprintf(stderr, "ERROR: %s\n", base::DisplayText(error).c_str());
      if (report) {
        dumper::CheckReportAgainstDats(*report,
                                       dumper::LoadDatFiles(session.DatFiles(), &session.Log()));
      }
    }
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject();
      if (report) {
        j.Key("report");
        WriteDumpReportJson(j, file.string(), *report);
      }
      // The outcome flags are tested in a fixed order, so an abort is named ahead of a silent
      // linker, and that ahead of a verify error. One text is given even if several flags are set.
      j.Field("banks", std::int64_t{o.banks})
          .Field("bytes", static_cast<std::int64_t>(o.bytes))
          .Field("file", file.string())
          .Field("outcome", o.aborted        ? "Dumping-process aborted by user."
                            : o.linkerGone   ? "Dumping failed, Paravox not answering."
                            : o.verifyFailed ? "Dumping failed, verify error."
                                             : "Dump OK.")
          .Field("virtual", cart.link.IsVirtual());
      if (!o.failedCopy.empty()) j.Field("failedCopy", o.failedCopy.string());
      // The writer is passed while the object is still open, so the statistics can become part of
      // the same JSON document; the text branch passes null.
      cart.link.ReportStats(&j);
      j.EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      if (report) PrintDumpReport(file.string(), *report);
      cart.link.ReportStats(nullptr);
    }
    // The status tells whether the reading worked. A dump whose report finds it suspect still
    // exits with success here, unlike `verify`, which fails on it.
    return o.Ok() ? kExitOk : kExitFailed;
  });
}

int RunCartCommand(CliSession& session, const Arguments& args) {
  if (args.size() != 1 || args[0] != "header") return UsageError("usage: cart header");
  return session.Guarded([&] {
    CartSession cart(session);
    if (auto status = cart.Unusable()) return *status;
    dumper::RomDumper dumper(cart.link.Linker(), cart.titles, session.Log());
    dumper.RefreshDumperHeader();
    const rom::DumperHeaderLabels& l = dumper.labels;
    // The table fixes the output order for both forms. It holds pointers into `dumper.labels`, so
    // the dumper must stay alive and must not be refreshed while the table is in use.
    const std::pair<const char*, const std::string*> fields[] = {
        {"title", &l.title},       {"iniTitle", &l.iniTitle}, {"compatibility", &l.compatibility},
        {"logo", &l.logo},         {"cartType", &l.cartType}, {"romSize", &l.romSize},
        {"sramSize", &l.sramSize}, {"country", &l.country},   {"checksums", &l.checksums}};
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject();
      for (const auto& [key, value] : fields) j.Field(key, *value);
      j.Field("banks", std::int64_t{dumper.bankCount});
      j.EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      for (const auto& [key, value] : fields) {
        // Empty labels are dropped from the text, while the JSON above keeps every key, so a
        // reader of it can rely on them.
        if (!value->empty()) std::printf("%s\n", base::DisplayText(*value).c_str());
      }
      std::printf("Banks to dump: %d %s\n", dumper.bankCount, dumper.BankCountText().c_str());
    }
    // The header is printed whatever it holds; an invalid logo shows up in the exit status, which
    // lets a script test for a readable cartridge.
    return l.logoValid ? kExitOk : kExitFailed;
  });
}

}  // namespace veltor::cli
