// veltor-cli build and list: the MultiROM image saved to disk, and list files.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/display_text.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "catalogue/title_database.h"
#include "cli/app_state.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/linker_session.h"
#include "multirom/builder.h"
#include "multirom/capacity.h"
#include "multirom/list_files.h"
#include "platform/gb_emulator.h"
#include "platform/gb_screen.h"
#include "platform/user_folders.h"
#include "rom/rom_header.h"

namespace veltor::cli {

namespace {

using catalogue::Column;

// "#RRGGBB", each pair two decimal digits of at most 31: the menu's colours are Game Boy
// Color components, which users easily take for hexadecimal.
bool IsMenuColour(const std::string& text) {
  // Seven characters are one "#" and three pairs, so the loop below can read text[at + 1] without
  // a check of its own.
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t at = 1; at < 7; at += 2) {
    // The cast matters: isdigit is undefined for a negative value, which a char above 127 can be
    // where char is signed.
    if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
      return false;
    }
    // "#313131" passes, as each pair is 31. "#320000" fails on 3 * 10 + 2 = 32, and "#1F0000" has
    // failed already on its letter.
    if ((text[at] - '0') * 10 + (text[at + 1] - '0') > 31) return false;
  }
  return true;
}

// What a MultiROM command works on: an empty catalogue (no scan), the program folder's title
// database and patch store, the list.
struct ListSession {
  // The references point into the CliAppState member, so they are valid only as long as this
  // object. The patch store is read here, before Load or AddRoms can put a game on the list.
  explicit ListSession(CliSession& s)
      : session(s),
        state(s),
        cat(state.App().state.catalogue),
        titles(state.App().state.titles),
        patches(state.App().patches),
        list(state.App().list) {
    s.Log().LogDebug("Reading PATCH.DAT.");
    patches.LoadPatchStore(s.ProgramDir() / "patch.dat");
    state.App().KeepDamaged(patches.damaged);
    patches.RaisePatchIdCounter();
  }
  // A .qnf is imported, anything else loaded as a list file. Answers whether it was read.
  bool Load(const std::filesystem::path& file) {
    // A list that cannot be read at all is named with the reason before anything else.
    std::error_code ec;
    // The overload with an error code does not throw. A path that cannot be examined counts as
    // absent and gets the same message.
    if (!std::filesystem::exists(file, ec)) {
      std::fprintf(stderr, "ERROR: Cannot read the list %s: no such file.\n",
                   base::DisplayText(file.string()).c_str());
      return false;
    }
    // Looked at before anything opens it: opening a FIFO waits for a writer that may never
    // come (and a writing command would hold the program folder's lock all that time).
    if (!std::filesystem::is_regular_file(file, ec)) {
      std::fprintf(stderr, "ERROR: Cannot read the list %s: not a regular file.\n",
                   base::DisplayText(file.string()).c_str());
      return false;
    }
    // A trial opening, closed at once, made for errno: it gives the reason, such as a missing
    // permission, in words.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
      std::fclose(f);
    } else {
      std::fprintf(stderr, "ERROR: Cannot read the list %s: %s.\n",
                   base::DisplayText(file.string()).c_str(), std::strerror(errno));
      return false;
    }
    const multirom::ListLoad outcome = multirom::OpenAnyListFile(
        file, list, cat, titles, patches, session.Files(), session.Log(), session.Log().Pump(), {});
    // Called whatever the outcome was, before the outcome is looked at, so a list that failed to
    // load is passed on too.
    state.App().KeepDamaged(multirom::DamagedList(file, outcome));
    if (outcome == multirom::ListLoad::kReadError) {
      // The log's line has only the error number.
      std::fprintf(stderr, "ERROR: %s: its third line, the number of entries, is no number.\n",
                   base::DisplayText(file.string()).c_str());
    }
    // Only a full load counts. Every other outcome is a failure to the callers, which then stop
    // before they write anything.
    return outcome == multirom::ListLoad::kLoaded;
  }
  // ROM files as a drop adds them; the ones left out are named.
  bool AddRoms(const std::vector<std::string>& roms, bool strip) {
    // A ROM that is left out does not end the loop. The answer says whether all of them went in,
    // and the list keeps those that did.
    bool all = true;
    for (const auto& typed : roms) {
      // The list holds full paths, which is why a later search such as RunListMake's has to go
      // through FullPath as well.
      const std::string rom = FullPath(typed);
      if (!list.AddFile(rom, strip, &cat, session.Files())) {
        std::fprintf(stderr,
                     "WARNING: %s was left out: no such file, not a Game Boy image, a game "
                     "already in the list, or the list is full.\n",
                     base::DisplayText(rom).c_str());
        all = false;
      }
    }
    // Done once after the loop, as the call goes over the list as a whole.
    catalogue::ApplyTitleDatabaseToMultiRomList(titles, list);
    return all;
  }

  CliSession& session;
  // Must stay declared before the references below: members are initialised in the order of their
  // declaration, and those are bound to parts of this one.
  CliAppState state;  // settings, database and patch store, written back at the end
  catalogue::RomCatalogue& cat;
  catalogue::TitleDatabase& titles;
  patches::PatchStore& patches;
  multirom::MultiRomList& list;
};

// --fore or --back with its value, into the colour it names; a usage error for a bad value.
int TakeMenuColour(const char* command, const std::string& option, const std::string& value,
                   std::optional<std::string>& fore, std::optional<std::string>& back) {
  // 0 means that the colour was stored. Callers return anything else as their exit status, so the
  // message is printed here, with the command's name before it. When an option is repeated, the
  // last value wins.
  if (!IsMenuColour(value)) {
    return UsageError(std::string(command) + ": " + option +
                      " takes #RRGGBB with decimal components 00..31 (" + value +
                      " is not; #313131 is white)");
  }
  (option == "--fore" ? fore : back) = value;
  return 0;
}

// Exact, lower case words only. The empty answer stands for neither, so that a mistyped value is
// not taken for "off".
std::optional<bool> OnOff(const std::string& text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

// Parses all arguments before it opens a session on the list, so a usage error costs no file
// access. The list then comes from a list file or from the ROM files, and from there on both go
// the same way.
int RunBuild(CliSession& session, const Arguments& args) {
  std::string out, listFile;
  int cart = 0;
  bool strip = true;
  // Menu options given here win over the stored settings.
  std::optional<bool> advancedMenu;
  std::optional<std::string> foreColor, backColor;
  std::vector<std::string> roms;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that stands last without its value fails this test, skips its own branch and ends
    // in the one for unknown options, whose message therefore names both cases.
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" && hasValue) {
      out = args[++i];
    } else if (a == "--cart" && hasValue) {
      const std::string& v = args[++i];
      // Checked as text against the sizes allowed, so std::stoi below cannot fail, and spellings
      // such as "04" are refused.
      if (v != "0" && v != "4" && v != "16" && v != "64") {
        return UsageError("build: --cart takes 0, 4, 16 or 64");
      }
      cart = std::stoi(v);
    } else if (a == "--advanced-menu" && hasValue) {
      const auto v = OnOff(args[++i]);
      if (!v) return UsageError("build: --advanced-menu takes on or off");
      advancedMenu = *v;
    } else if ((a == "--fore" || a == "--back") && hasValue) {
      if (const int bad = TakeMenuColour("build", a, args[++i], foreColor, backColor)) return bad;
    } else if (a == "--list" && hasValue) {
      listFile = args[++i];
    } else if (a == "--no-strip") {
      strip = false;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("build: unknown option or missing value: " + a);
    } else {
      roms.push_back(a);
    }
  }
  if (out.empty()) return UsageError("build needs --out FILE");
  // Equal means both missing or both given, and either is refused. With a list and no ROMs the
  // test reads false == true, and the build goes on.
  if (listFile.empty() == roms.empty()) return UsageError("build takes --list LIST or ROM files");

  return session.Guarded([&] {
    ListSession ls(session);
    const base::SettingsState& settings = ls.state.App().settings;
    // The stored settings fill in only what was not given. An explicit "off" is a value too, so it
    // wins over a stored "on".
    const multirom::MenuSettings menu{advancedMenu.value_or(settings.record.advancedMenu),
                                      foreColor.value_or(settings.record.menuForeColor),
                                      backColor.value_or(settings.record.menuBackColor)};
    if (!listFile.empty()) {
      if (!ls.Load(listFile)) return kExitFailed;
    } else {
      // The answer is not used: a ROM that was left out has had its warning, and the image is
      // built from the others.
      ls.AddRoms(roms, strip);
    }
    // Without --cart the size is 0, which stands for no inserted cartridge. The capacity also
    // supplies the SRAM bank count for the build and the two summary lines printed below.
    const multirom::Capacity capacity = ls.state.App().ListCapacityFor(cart);
    multirom::BuildSources sources{
        ls.list,      ls.patches, ls.titles, session.ProgramDir(), menu, capacity.cartSramBanks,
        session.Log()};
    multirom::BuildResult built;
    if (!multirom::SaveMultiRomToDisk(sources, out, session.ErrorBoxes(), nullptr, &built)) {
      return kExitFailed;
    }
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject()
          .Field("out", out)
          .Field("games", std::int64_t{built.games})
          .Field("units", std::int64_t{built.units})
          .Field("sramBanks", std::int64_t{built.sramBanks})
          .Field("romLine", capacity.romLine)
          .Field("ramLine", capacity.ramLine)
          .EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("%s\n%s\n", capacity.romLine.c_str(), capacity.ramLine.c_str());
    }
    return kExitOk;
  });
}

// Text gives one line an entry, with titles and paths passed through DisplayText for the terminal.
// JSON gives an array with one object an entry, and carries more: palettes, numeric sizes and the
// ids of the active patches.
void PrintList(const ListSession& ls, bool json) {
  if (!json) {
    for (const auto& e : ls.list.Entries()) {
      std::printf("%-16s  %s%s  %6s MBit  %-9s %-3s  %s\n",
                  base::DisplayText(e.Cell(Column::kTitle)).c_str(), e.Cell(Column::kCrc).c_str(),
                  e.Cell(Column::kCc).c_str(), e.Cell(Column::kMBit).c_str(),
                  e.Cell(Column::kSram).c_str(), e.Cell(Column::kShare).c_str(),
                  base::DisplayText(e.Cell(Column::kFile)).c_str());
    }
    return;
  }
  JsonWriter j;
  j.BeginArray();
  // Indexed by column number below, so the keys must stand in the order of the catalogue's
  // columns, with one for each of kColumnCount.
  static constexpr const char* kCellKeys[] = {"title", "file", "crc",  "cc",   "cgb",
                                              "sgb",   "mbit", "sram", "share"};
  for (const auto& e : ls.list.Entries()) {
    j.BeginObject();
    for (std::size_t k = 0; k < catalogue::kColumnCount; ++k) j.Field(kCellKeys[k], e.cells[k]);
    j.Field("bg", e.bgPalette).Field("obj", e.objPalette).Field("win", e.winPalette);
    // The entry keeps sizes as text; the JSON gives them as numbers, so that a reader need not
    // parse them.
    j.Field("sizeBytes", static_cast<std::int64_t>(base::LeadingNumber(e.sizeBytes)));
    j.Field("sramKbit", static_cast<std::int64_t>(base::LeadingNumber(e.sramKbit)));
    j.Key("patches").BeginArray();
    const std::string key = e.RomKey();
    // The active set holds patches for different ROMs, so each entry picks its own by key. An
    // entry without any gets an empty array, not a missing field.
    for (const auto& p : ls.patches.activeSet) {
      if (p.romKey == key) j.String(p.patchId);
    }
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();
  CliSession::PrintJson(j.Text());
}

int RunListShow(CliSession& session, const Arguments& args) {
  if (args.size() != 1) return UsageError("usage: list show LIST");
  return session.Guarded([&] {
    ListSession ls(session);
    if (!ls.Load(args[0])) return kExitFailed;
    PrintList(ls, session.Json());
    return kExitOk;
  });
}

// Adds the ROMs first and marks the sharing ones afterwards, because whether a game has SRAM is
// known only from its entry in the list.
int RunListMake(CliSession& session, const Arguments& args) {
  std::string out;
  bool strip = true;
  std::vector<std::string> roms;
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--share" && i + 1 < args.size()) {
      // A shared ROM goes into both lists: it is added like the others, in the place where it was
      // typed, and looked up again later. It need not be named a second time.
      shared.push_back(args[++i]);
      roms.push_back(shared.back());
    } else if (args[i] == "--no-strip") {
      strip = false;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return UsageError("list make: unknown option or missing value: " + args[i]);
    } else {
      roms.push_back(args[i]);
    }
  }
  if (out.empty() || roms.empty())
    return UsageError("usage: list make --out LIST [--no-strip] [--share ROM]... ROM...");
  return session.Guarded([&] {
    ListSession ls(session);
    ls.AddRoms(roms, strip);
    // Games that use the common SRAM area; a game without SRAM has nothing to share.
    for (const auto& rom : shared) {
      // Searches by the same full path under which AddRoms added it; the path as typed would not
      // match. A negative index means the ROM was left out, and AddRoms has said so already.
      const int i = ls.list.FindFile(FullPath(rom));
      if (i < 0) continue;
      if (ls.list.Entry(i).sramKbit == "0") {
        std::fprintf(stderr, "WARNING: %s has no SRAM to share.\n", base::DisplayText(rom).c_str());
      } else {
        ls.list.UpdateEntry(i, [](multirom::MultiRomEntry& e) { e.Cell(Column::kShare) = "Yes"; });
      }
    }
    // When every ROM was left out, an existing file at --out is not replaced by an empty list.
    if (ls.list.Empty()) {
      std::fprintf(stderr, "ERROR: No ROMs in list; nothing was written.\n");
      return kExitFailed;
    }
    if (!multirom::SaveListFile(ls.list, ls.patches, out, session.Log())) return kExitFailed;
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject().Field("out", out).Field("entries", std::int64_t{ls.list.Count()}).EndObject();
      CliSession::PrintJson(j.Text());
    }
    return kExitOk;
  });
}

// The order carries the safety of the cartridge: linker set up and polled, list loaded, capacity
// worked out for the size found, SRAM backed up, and only then the flash. A failure at any of
// these steps before the flash returns without writing.
int RunFlashMultiRom(CliSession& session, const Arguments& args) {
  if (args.size() != 2 || args[0] != "--list")
    return UsageError("usage: flash-multirom --list LIST");
  return session.Guarded([&] {
    CliLinker link(session);
    if (link.SetupError()) {
      link.ReportSetupError();
      return kExitFailed;
    }
    // The answer is not tested here. The poll leaves it in linkerUsable, which FlashMultiRom gets
    // below together with the size and the fit.
    link.Detect();
    ListSession ls(session);
    if (!ls.Load(args[1])) return kExitFailed;
    // A reference, so the size and flags read below are those the polls left behind.
    const linker::Linker& l = link.Linker();
    // The cartridge's size remembered as the window's poll remembers it.
    const multirom::Capacity capacity = ls.state.App().ListCapacity(l.cartSizeMbit);
    const base::SettingsState& settings = ls.state.App().settings;
    // With --json the one document on stdout carries these too; text goes to stderr then.
    std::fprintf(session.Json() ? stderr : stdout, "%s\n%s\n", capacity.romLine.c_str(),
                 capacity.ramLine.c_str());
    const multirom::MenuSettings menu{settings.record.advancedMenu, settings.record.menuForeColor,
                                      settings.record.menuBackColor};
    multirom::BuildSources sources{
        ls.list,      ls.patches, ls.titles, session.ProgramDir(), menu, capacity.cartSramBanks,
        session.Log()};
    const std::filesystem::path tempDir = platform::FlashTempDir(settings.record);
    // Size 0 skips the backup. Otherwise a refused backup has printed its reason already, and the
    // command ends with the cartridge untouched.
    if (l.cartSizeMbit != 0 &&
        !link.BackUpSramBeforeWrite(ls.titles, ls.state.App().settings.sramBackup)) {
      return kExitFailed;
    }
    // 16384 bytes are 16 KiB, the size of one bank. The flash writer gets only the address of this
    // local, so it has to live until the flash is over.
    ProgressLine progress(link.ShowProgress(), link.Clock(), 16384, "bank");
    link.Flasher().SetProgress(&progress);
    const bool handedOver =
        multirom::FlashMultiRom(sources, {l.flags.linkerUsable, l.cartSizeMbit, capacity.fits},
                                tempDir, link.Flasher(), session.ErrorBoxes(), session.Files());
    // Closed before the outcome is reported, since the counters may go to stderr, where the
    // progress line is drawn too.
    progress.Finish();
    // Runs after a failed or stopped flash as well, so the virtual cartridge's files show the
    // banks that were written before it ended.
    link.Persist();
    // The lambda is called only with --json. In text mode the capacity lines were printed before
    // the flash.
    const bool flashed = link.ReportFlashOutcome([&](JsonWriter& j) {
      j.Field("romLine", capacity.romLine)
          .Field("ramLine", capacity.ramLine)
          .Field("flashed", handedOver && link.Flasher().Last().ok);
    });
    // Both are needed: the outcome speaks for the flash writer alone, while handedOver says
    // whether the image reached it in this run.
    return handedOver && flashed ? kExitOk : kExitFailed;
  });
}

// A folder of our own in the temporary folder, gone with the object.
class PrivateTempFolder {
 public:
  PrivateTempFolder() {
    // The six X are the part that mkdtemp replaces, and it needs them at the end of the name.
    std::string pattern = (platform::TempFolder() / "veltor-preview-XXXXXX").string();
    // Writes the chosen name back into the string, which is why pattern is not const and is stored
    // as the path below. The folder is new and open to its owner only, so two previews at once do
    // not meet.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw base::FileError(errno, "Cannot create a temporary folder in " +
                                       platform::TempFolder().string() + ": " +
                                       std::strerror(errno) + ".");
    }
    path_ = pattern;
  }
  ~PrivateTempFolder() {
    std::error_code ec;
    // The overload with an error code: a folder that cannot be removed must not throw out of a
    // destructor, least of all while another exception is on its way.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

constexpr const char* kPreviewUsage =
    "usage: preview (--list LIST | IMAGE) --png OUT [--frames N] [--press KEYS] [--scale N] "
    "[--fore #RRGGBB] [--back #RRGGBB]";

// Takes its image from a list, built into a temporary folder, or from a file. Either way the bytes
// end up in memory, and the steps after that are the same: check, run with the keys, save the
// screen.
int RunPreview(CliSession& session, const Arguments& args) {
  std::string listFile, image, png;
  int frames = 60, scale = 3;
  std::vector<std::uint16_t> keys;
  std::optional<std::string> foreColor, backColor;
  // Whole numbers within both limits, else nothing. The length limit of six digits keeps std::stoi
  // within an int: "000060" gives 60, while "99999999999" is refused before it could throw.
  auto number = [](const std::string& v, int low, int high) -> std::optional<int> {
    if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    const int n = std::stoi(v);
    if (n < low || n > high) return std::nullopt;
    return n;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--list" && hasValue) {
      listFile = args[++i];
    } else if (a == "--png" && hasValue) {
      png = args[++i];
    } else if (a == "--frames" && hasValue) {
      const auto n = number(args[++i], 1, 36000);
      if (!n) return UsageError("preview: --frames takes 1 to 36000");
      frames = *n;
    } else if (a == "--scale" && hasValue) {
      const auto n = number(args[++i], 1, 8);
      if (!n) return UsageError("preview: --scale takes 1 to 8");
      scale = *n;
    } else if (a == "--press" && hasValue) {
      const std::string& v = args[++i];
      // Splits at commas. For "down,a" the first name ends at 4, the next search starts at 5,
      // finds no comma and ends at the size, 6; from becomes 7 and the loop stops. Because of the
      // <=, "a," yields a second, empty name, which is looked up like the others and not dropped.
      for (std::size_t from = 0; from <= v.size();) {
        const std::size_t comma = std::min(v.find(',', from), v.size());
        const std::string name = v.substr(from, comma - from);
        const std::uint16_t key = platform::GbKeyNamed(name);
        if (key == 0) {
          return UsageError(
              "preview: --press takes keys a, b, select, start, right, left, up "
              "and down, separated by commas (" +
              name + " is none)");
        }
        // --press may be given more than once; the keys add up in the order typed.
        keys.push_back(key);
        from = comma + 1;
      }
    } else if ((a == "--fore" || a == "--back") && hasValue) {
      if (const int bad = TakeMenuColour("preview", a, args[++i], foreColor, backColor)) return bad;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("preview: unknown option or missing value: " + a);
    } else if (image.empty()) {
      image = a;
    } else {
      return UsageError(kPreviewUsage);
    }
  }
  // The output is required, and exactly one source: the test on the two empty() answers refuses
  // none as well as both.
  if (png.empty() || listFile.empty() == image.empty()) return UsageError(kPreviewUsage);

  return session.Guarded([&] {
    std::string bytes;
    if (!listFile.empty()) {
      // The list's image is built as build would write it, into a folder of our own that goes
      // away afterwards.
      ListSession ls(session);
      if (!ls.Load(listFile)) return kExitFailed;
      const base::SettingsState& settings = ls.state.App().settings;
      const multirom::MenuSettings menu{settings.record.advancedMenu,
                                        foreColor.value_or(settings.record.menuForeColor),
                                        backColor.value_or(settings.record.menuBackColor)};
      // 0 stands for no inserted cartridge, as in build without --cart, so the preview needs no
      // linker.
      const multirom::Capacity capacity = ls.state.App().ListCapacityFor(0);
      const multirom::BuildSources sources{
          ls.list,      ls.patches, ls.titles, session.ProgramDir(), menu, capacity.cartSramBanks,
          session.Log()};
      // Lives to the end of this block, and is destroyed on the failing return below too, so the
      // built image does not stay behind.
      const PrivateTempFolder temp;
      const std::filesystem::path built = temp.Path() / "preview.gbc";
      if (multirom::BuildMultiRom(sources, built).status !=
          multirom::BuildResult::Status::kWritten) {
        std::fprintf(stderr, "ERROR: The list %s gives no MultiROM image.\n",
                     base::DisplayText(listFile).c_str());
        return kExitFailed;
      }
      // Read into memory now, as the folder and the image in it are gone once the block ends.
      bytes = base::ReadFileBytes(built, base::file_limit::kRomImage);
    } else {
      bytes = base::ReadFileBytes(image, base::file_limit::kRomImage);
    }
    std::string error;
    // The emulator runs whatever it is given, a text file too; a screen of that helps nobody.
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    std::unique_ptr<platform::GbScreen> emulator;
    // Both ways to fail leave emulator null and put the reason into error, so the single test
    // below reports either.
    if (!rom::IsGameBoyImage(view)) {
      error = "not a Game Boy image (under 32 KiB, or its logo does not match)";
    } else {
      emulator = platform::StartGbScreen({bytes.begin(), bytes.end()}, error);
    }
    if (!emulator) {
      std::fprintf(stderr, "ERROR: Cannot run %s: %s.\n",
                   base::DisplayText(listFile.empty() ? image : listFile).c_str(), error.c_str());
      return kExitFailed;
    }
    // Each key is held for 6 frames and let go for 6, from frame 30 on: a program reads the
    // pad once it has drawn its first screen (the menu takes a few frames for it), and a key let
    // go before then would be lost. The run lasts long enough for the last one to take effect;
    // a game the menu starts on the way runs on in its place.
    constexpr int kKeyFrames = 12;
    // Has to agree with the frame number in the help text for --press, as kKeyFrames has with its
    // 6 and 6.
    constexpr int kFirstKeyFrame = 30;
    // --frames is a minimum. Without keys the second value is 30 + 0 + 30 = 60, so the default of
    // 60 stands; with two keys it is 30 + 24 + 30 = 84, and 84 frames run even when 60 were asked
    // for.
    const int total =
        std::max(frames, kFirstKeyFrame + static_cast<int>(keys.size()) * kKeyFrames + 30);
    for (int f = 0; f < total; ++f) {
      const int after = f - kFirstKeyFrame;
      // The max keeps the frames before the first key from turning into a huge unsigned index.
      // They give k = 0, and the test of after below still keeps that key up.
      const std::size_t k = static_cast<std::size_t>(std::max(after, 0) / kKeyFrames);
      // The first key is down in frames 30 to 35 and up in 36 to 41, the second is down from 42.
      // Once k reaches the number of keys nothing is held, and keys[k] is not read.
      const bool held = after >= 0 && k < keys.size() && after % kKeyFrames < kKeyFrames / 2;
      emulator->RunFrame(held ? keys[k] : 0);
    }
    const std::vector<std::uint8_t> encoded = emulator->ScreenPng(scale);
    // The view carries its length, because PNG data contains zero bytes at which a plain C string
    // would end.
    base::WriteFileAtomically(
        png, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
    if (session.Json()) {
      JsonWriter j;
      // Reports the frames that were run, which can be more than --frames, and the size in pixels
      // after scaling.
      j.BeginObject()
          .Field("png", png)
          .Field("frames", std::int64_t{total})
          .Field("width", std::int64_t{platform::GbEmulator::kWidth * scale})
          .Field("height", std::int64_t{platform::GbEmulator::kHeight * scale})
          .EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("Preview after %d frames written to %s\n", total, base::DisplayText(png).c_str());
    }
    return kExitOk;
  });
}

}  // namespace

int RunPreviewCommand(CliSession& session, const Arguments& args) {
  return RunPreview(session, args);
}

int RunFlashMultiRomCommand(CliSession& session, const Arguments& args) {
  return RunFlashMultiRom(session, args);
}

int RunBuildCommand(CliSession& session, const Arguments& args) { return RunBuild(session, args); }

// Chooses by the first word and hands on the rest without it, so RunListShow and RunListMake count
// their arguments from their own first one. Any other word gets the usage of both.
int RunListCommand(CliSession& session, const Arguments& args) {
  if (!args.empty() && args[0] == "show") {
    return RunListShow(session, Arguments(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "make") {
    return RunListMake(session, Arguments(args.begin() + 1, args.end()));
  }
  return UsageError(
      "usage: list show LIST | list make --out LIST [--no-strip] [--share ROM]... ROM...");
}

}  // namespace veltor::cli
