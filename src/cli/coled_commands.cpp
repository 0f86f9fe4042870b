// veltor-cli coled write, emulator --rom: the colour editor's write path and the emulator.
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "catalogue/title_database.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "coled/colour_editor.h"
#include "emulator/emulator_launch.h"
#include "platform/process_launcher.h"

namespace veltor::cli {

namespace {

// "#RRGGBB #RRGGBB ..." into `count` normalised colour fields.
template <std::size_t N>
bool PaletteFields(const std::string& text, std::array<std::string, N>& fields) {
  // A colour takes 8 characters with its separator, so colour k starts at 8 * k: for N = 4 at 0,
  // 8, 16 and 24. The last one needs no separator, which is why the test adds 7 and 31 characters
  // are enough for four colours. The length is tested before the character is read.
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t at = 8 * k;
    if (at + 7 > text.size() || text[at] != '#') return false;
    fields[k] = coled::NormaliseColourText(text.substr(at + 1, 6));
  }
  return true;
}

bool IsHex(const std::string& s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s) {
    // The cast matters: isxdigit is undefined for a negative char, which a byte above 0x7F can be.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

// Checks all the arguments before anything is written, then writes the entry and reports the title
// that a freshly loaded database finds for it, not the one typed.
int RunColedCommand(CliSession& session, const Arguments& args) {
  if (args.empty() || args[0] != "write") {
    return UsageError(
        "usage: coled write --crc CRC --cc CC --title TEXT [--cgb] "
        "[--bg TEXT --obj TEXT --win TEXT]");
  }
  coled::UserEntry e;
  // Defaults for palettes not given, in the same notation as typed ones, because both go through
  // PaletteFields: four colours for background and window, three for objects.
  std::string bg = "#313131 #003100 #000031 #000000";
  std::string obj = "#311515 #003131 #000000";
  std::string win = "#313131 #003100 #000031 #000000";
  bool haveTitle = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value matches only when another argument follows. A final "--crc"
    // therefore falls through to the last branch and is reported there.
    const bool value = i + 1 < args.size();
    if (a == "--crc" && value) {
      e.crc = args[++i];
    } else if (a == "--cc" && value) {
      e.cc = args[++i];
    } else if (a == "--title" && value) {
      e.alias = args[++i].substr(0, 18);  // the alias field takes 18 characters
      haveTitle = true;
    } else if (a == "--cgb") {
      e.cgb = true;
    } else if (a == "--bg" && value) {
      bg = args[++i];
    } else if (a == "--obj" && value) {
      obj = args[++i];
    } else if (a == "--win" && value) {
      win = args[++i];
    } else {
      return UsageError("coled write: unknown option or missing value: " + a);
    }
  }
  // The title has its own flag because an empty one is accepted, so an empty alias does not show
  // that --title was missing.
  if (!IsHex(e.crc, 4) || !IsHex(e.cc, 2) || !haveTitle) {
    return UsageError("coled write needs --crc (4 hex digits), --cc (2 hex digits) and --title");
  }
  // Upper case before both the write and the lookup, so "1a2f" is stored and searched for as
  // "1A2F".
  for (char& c : e.crc) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : e.cc) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // With --cgb the palettes are not parsed, so the entry's colour fields keep their initial
  // values.
  if (!e.cgb &&
      (!PaletteFields(bg, e.bg) || !PaletteFields(obj, e.obj) || !PaletteFields(win, e.win))) {
    return UsageError("coled write: palettes are \"#RRGGBB #RRGGBB ...\" (4, 3 and 4 colours)");
  }
  return session.Guarded([&] {
    // The write comes before the reload, since the database is loaded from the same folder.
    coled::WriteUserIni(session.ProgramDir() / "USER.INI", e);
    catalogue::TitleDatabase titles;
    catalogue::ReloadTitleDatabase(titles, session.ProgramDir());
    const int hit = titles.FindTitleEntry(e.crc, e.cc);
    // A negative index means that no entry was found; the title is then reported as empty text.
    const std::string alias = hit >= 0 ? std::string(titles.Entry(hit).title) : std::string();
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject()
          .Field("title", alias)
          .Field("crc", e.crc)
          .Field("cc", e.cc)
          .Field("cgb", e.cgb)
          .EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("USER.INI: \"%s\" for %s/%s%s\n", alias.c_str(), e.crc.c_str(), e.cc.c_str(),
                  e.cgb ? " (Color game: no palettes)" : "");
    }
    return kExitOk;
  });
}

int RunEmulatorCommand(CliSession& session, const Arguments& args) {
  if (args.size() != 2 || args[0] != "--rom") return UsageError("usage: emulator --rom PATH");
  const base::SettingsState settings = session.StoredSettings();
  platform::SpawnLauncher launcher;
  // A start that fails ends with the failure status; one that succeeds prints nothing unless
  // --json was given.
  if (!emulator::RunInEmulator(settings.record, args[1], launcher)) {
    std::fprintf(stderr,
                 "ERROR: No emulator is set up (the setting \"emulator\" in settings.ini is empty "
                 "or names no program).\n");
    return kExitFailed;
  }
  if (session.Json()) {
    JsonWriter j;
    j.BeginObject().Field("started", true).Field("rom", args[1]).EndObject();
    CliSession::PrintJson(j.Text());
  }
  return kExitOk;
}

}  // namespace veltor::cli
