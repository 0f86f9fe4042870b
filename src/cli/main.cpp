// veltor-cli: the console front end.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/debug_level.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "platform/linker_options.h"

namespace veltor::cli {
namespace {

// Main matches the typed command against the first field exactly, and PrintCommandHelp uses the
// same name to find the longer text in kHelp. The synopsis serves twice: its first line stands in
// the general usage, the whole of it in the command's own help, so the first line has to make
// sense alone. Entries that stop before the last flags take the defaults of CommandInfo.
constexpr CommandInfo kCommands[] = {
    {"header", "header FILE...        show the cartridge header of each image", RunHeaderCommand,
     false, false, false},
    {"verify", "verify FILE...        check each image's checksums and size; CRC32, MD5 and SHA-1",
     RunVerifyCommand, false, true, false},
    {"strip", "strip FILE...         show how much of each image is content", RunStripCommand,
     false, false, false},
    {"scan",
     "scan [--use-cache] [--write-cache] [--strip] DIR...\n"
     "                        list the ROM images in the folders, as the catalogue shows them",
     RunScanCommand, false},
    {"titledb", "titledb lookup CRC CC look a game up in VELTOR.INI and USER.INI",
     RunTitleDbCommand, false, true, false},
    {"gg",
     "gg decode CODE...     decode Game Genie codes\n"
     "  gg apply ROM OUT CODE...\n"
     "                        write a copy of ROM with the codes applied",
     RunGgCommand, false, false, false},
    {"ips",
     "ips apply ROM PATCH OUT\n"
     "                        write a copy of ROM with an IPS patch applied\n"
     "  ips scan PATCH        how far into an image an IPS patch writes",
     RunIpsCommand, false, false, false},
    {"patch",
     "patch apply ROM PATCH OUT\n"
     "                        write a copy of ROM with an IPS, BPS or UPS patch applied\n"
     "  patch info PATCH      the patch's kind, sizes and CRC32s",
     RunPatchCommand, false, false, false},
    {"build",
     "build --out FILE [--cart 0|4|16|64] [--advanced-menu on|off] [--fore #RRGGBB]\n"
     "        [--back #RRGGBB] (--list LIST | [--no-strip] ROM...)\n"
     "                        save a MultiROM image: the menu and the games",
     RunBuildCommand},
    {"preview",
     "preview (--list LIST | IMAGE) --png OUT [--frames N] [--press KEYS] [--scale N]\n"
     "        [--fore #RRGGBB] [--back #RRGGBB]\n"
     "                        run the MultiROM on a Game Boy Color and save its screen",
     RunPreviewCommand, false},
    {"list",
     "list show LIST        the entries of a .vxl list (or of a .qnf list)\n"
     "  list make --out LIST [--no-strip] [--share ROM]... ROM...\n"
     "                        write a .vxl list of the ROM files",
     RunListCommand},
    {"linker",
     "linker detect         look for the linker and the cartridge, as the window does\n"
     "linker doctor         why no linker answers: modules, devices, permission, ports",
     RunLinkerCommand},
    {"flash", "flash FILE            write an image onto the flash cartridge", RunFlashCommand},
    {"flash-multirom",
     "flash-multirom --list LIST\n"
     "                        build the list's MultiROM and write it onto the cartridge",
     RunFlashMultiRomCommand},
    {"sram",
     "sram list             the games with saves on the cartridge\n"
     "  sram save [--for-emulator] ROW FILE\n"
     "                        copy a game's save into a file (ROW from sram list); with\n"
     "                        --for-emulator exactly the game's RAM, as emulators read it\n"
     "  sram load ROW FILE    copy a file into a game's save",
     RunSramCommand},
    {"dump",
     "dump OUT [--banks N] [--header-title]\n"
     "                        read the cartridge's ROM into a file, every bank verified",
     RunDumpCommand},
    {"cart", "cart header           the cartridge's header, as the dumper shows it",
     RunCartCommand},
    {"coled",
     "coled write --crc CRC --cc CC --title TEXT [--cgb] [--bg TEXT --obj TEXT --win TEXT]\n"
     "                        write a game's alias and menu palettes into USER.INI",
     RunColedCommand},
    {"emulator", "emulator --rom PATH   start the configured emulator with a ROM",
     RunEmulatorCommand},
};

// What each command takes, with an example: `veltor-cli COMMAND --help`.
struct CommandHelp {
  // Has to equal the name in kCommands letter for letter, as that comparison is the only link
  // between the two tables.
  const char* name;
  // Printed as it stands after the usage line, so each text brings its own line ends.
  const char* text;
};
// The order here is free, since entries are found by name. A command without an entry would still
// get its usage line, with nothing after it.
constexpr CommandHelp kHelp[] = {
    {"header",
     "Shows the cartridge header of each image. Exit status 1 when one is not a valid image.\n"
     "example: veltor-cli header game.gb\n"},
    {"verify",
     "Checks each image as a dump: the logo, the header and global checksums (stored and\n"
     "computed), the ROM size the header declares against the file's, CRC32, MD5 and SHA-1,\n"
     "and the title database's entry. A file that fails a check is reported as suspect\n"
     "(a WARNING line, exit status 1). A MultiROM image's global checksum is its menu's and\n"
     "is shown, not judged. With DAT files (--dat FILE, or the DatFiles setting) a line per\n"
     "DAT names the entry whose CRC32, size and SHA-1 match, says the image is not in it, or\n"
     "warns when only the CRC32 matches.\n"
     "example: veltor-cli --dat 'Nintendo - Game Boy.dat' verify dump.gb\n"},
    {"strip",
     "Shows how much of each image is content (whole 32 KiB units).\n"
     "example: veltor-cli --json strip game.gb\n"},
    {"scan",
     "Lists the ROM images directly in the folders, as the catalogue shows them.\n"
     "  --use-cache     take known files from cache.dat without opening them\n"
     "  --write-cache   merge the catalogue into cache.dat\n"
     "  --strip         work out every row's stripped size\n"
     "example: veltor-cli scan --write-cache ~/roms\n"},
    {"titledb",
     "Looks a game up in VELTOR.INI and USER.INI by its CRC and CC (hexadecimal).\n"
     "example: veltor-cli titledb lookup 3F2A 9C\n"},
    {"gg",
     "Decodes Game Genie codes, or writes a copy of ROM with the codes applied.\n"
     "example: veltor-cli gg apply game.gb patched.gb 01C-A4D-6E2\n"},
    {"ips",
     "Writes a copy of ROM with an IPS patch applied, or tells how far a patch writes.\n"
     "example: veltor-cli ips apply game.gb fix.ips fixed.gb\n"},
    {"patch",
     "Writes a copy of ROM with a patch applied: IPS, BPS or UPS, told by the file's first\n"
     "bytes. A BPS or UPS patch names the CRC32 of the ROM it is for and of its result: a\n"
     "patch for another ROM, a damaged patch or a wrong result is refused and OUT is not\n"
     "written. `patch info` shows the kind, the sizes and CRC32s and the BPS metadata.\n"
     "example: veltor-cli patch apply game.gb translation.bps translated.gb\n"},
    {"preview",
     "Builds the list's MultiROM in memory (or takes an image), runs it on an emulated Game Boy\n"
     "Color and writes the screen as a PNG file: the menu as the cartridge will show it.\n"
     "  --png OUT           the PNG file to write (required)\n"
     "  --frames N          frames to run (default 60, a second)\n"
     "  --press KEYS        keys pressed in order, each for 6 frames then let go for 6,\n"
     "                      from frame 30: a, b, select, start, right, left, up, down,\n"
     "                      separated by commas; a or start on a game starts it in the\n"
     "                      menu's place and the PNG shows the game\n"
     "  --scale N           each pixel as N by N (default 3)\n"
     "  --fore/--back C     the menu's colours for this preview (default: the settings')\n"
     "example: veltor-cli preview --list games.vxl --png second.png --press down,a\n"},
    {"build",
     "Saves a MultiROM image of the menu and the games of a list (or of ROM files).\n"
     "  --out FILE              the image to write (required)\n"
     "  --list LIST             a .vxl list (or a .qnf list of the other tool)\n"
     "  --cart 0|4|16|64        the inserted cartridge's size in Mbit (0: none)\n"
     "  --advanced-menu on|off  the menu's mode\n"
     "  --fore #RRGGBB, --back #RRGGBB\n"
     "                          menu colours; each component is decimal 00..31\n"
     "  --no-strip              add ROM files at their full size\n"
     "example: veltor-cli build --out multi.gbc --list games.vxl\n"},
    {"list",
     "Shows a list file's entries, or makes a .vxl list of ROM files.\n"
     "  --out LIST      the list to write (make)\n"
     "  --share ROM     a game that uses the shared SRAM area (repeatable)\n"
     "  --no-strip      add ROM files at their full size\n"
     "example: veltor-cli list make --out games.vxl a.gb b.gb\n"},
    {"linker",
     "detect looks for the linker and the cartridge, as the window's poll does.\n"
     "doctor goes through the chain from the kernel to the linker on the real ports (the\n"
     "parport modules, /dev/parportN, the permission, a driver or program holding a port, the\n"
     "ports' modes, the linker on each port) and stops at the first broken link with what to\n"
     "do; when the linker answers, the port, the mode and the time per port access.\n"
     "example: veltor-cli linker doctor\n"},
    {"flash",
     "Writes an image onto the flash cartridge, bank by bank. Ctrl+C stops after a bank.\n"
     "example: veltor-cli flash multi.gbc\n"},
    {"flash-multirom",
     "Builds the list's MultiROM and writes it onto the cartridge, after the flash checks.\n"
     "example: veltor-cli flash-multirom --list games.vxl\n"},
    {"sram",
     "The games with saves on the cartridge, and one game's save to or from a .sav file.\n"
     "A save is written in our own form (2 and 16 kbit saves filled up to 8192 bytes, a\n"
     "2 kbit save one four-bit value a byte); --for-emulator writes exactly the game's RAM\n"
     "(512 bytes for 2 kbit), as emulators read it. A load takes either form, a packed 2 kbit\n"
     "save of 256 bytes, and a file with a clock block after the RAM (said in the log).\n"
     "example: veltor-cli sram save --for-emulator 2 zelda.sav\n"},
    {"dump",
     "Reads the cartridge's ROM into a file, every bank verified.\n"
     "  --banks N        the number of 16 KiB banks (default: the header's ROM size)\n"
     "  --header-title   a folder for OUT takes the header's title, not the database's alias\n"
     "example: veltor-cli dump ~/dumps/ --banks 64\n"},
    {"cart", "The cartridge's header, as the dumper shows it.\nexample: veltor-cli cart header\n"},
    {"coled",
     "Writes a game's alias and, for a monochrome game, its menu palettes into USER.INI.\n"
     "Colours are \"#RRGGBB #RRGGBB ...\" with decimal components 00..31.\n"
     "example: veltor-cli coled write --crc 3F2A --cc 9C --title 'Cave Runner'\n"},
    {"emulator",
     "Starts the emulator named by the emulator setting with a ROM.\n"
     "example: veltor-cli emulator --rom game.gb\n"},
};

// Stays null until Main has recognised a command; Usage chooses its hint by that. It points at a
// name in kCommands, which lasts as long as the program, so nothing has to free it.
const char* g_command = nullptr;  // the command being run, for its usage errors

// Prints the full synopsis, continuation lines included, then the text found by name in kHelp.
void PrintCommandHelp(const CommandInfo& c, std::FILE* to) {
  std::fprintf(to, "usage: veltor-cli [global options] %s\n", c.synopsis);
  for (const auto& h : kHelp) {
    // Compared as string views, because == on two char pointers would compare addresses and not
    // the letters.
    if (std::string_view(h.name) == c.name) std::fputs(h.text, to);
  }
}

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: veltor-cli [--home DIR] [--json] [--debug-level N] COMMAND ARGS...\n"
      "       veltor-cli COMMAND --help   the command's options and an example\n"
      "commands:\n",
      to);
  for (const auto& c : kCommands) {
    const std::string_view synopsis = c.synopsis;
    // Only the first synopsis line fits the overview of commands. For "ips" that is "ips apply ROM
    // PATCH OUT"; its explanation and "ips scan PATCH" are left to `veltor-cli ips --help`. A
    // synopsis without a line break, such as the one of "flash", is printed whole.
    const std::size_t nl = synopsis.find('\n');
    // The precision limits how much is printed, since data() points into a longer text that does
    // not end at the line break. printf takes that precision as an int, hence the cast from
    // size_t.
    std::fprintf(to, "  %.*s\n",
                 static_cast<int>(nl == std::string_view::npos ? synopsis.size() : nl),
                 synopsis.data());
  }
  std::fputs(
      "options:\n"
      "  --home DIR         the program folder; else $VELTOR_HOME, else the program's own folder\n"
      "                     when it holds brismenu.gbc and is writable, else\n"
      "                     $XDG_DATA_HOME/veltor (~/.local/share/veltor)\n"
      "  --json             print the result as one JSON document on stdout\n"
      "  --debug-level N    write the debug file log.txt in the program folder (0, 1 or 2)\n"
      "  --dat FILE         check verify's and dump's images against this DAT (Logiqx XML or\n"
      "                     clrmamepro; again for more) in place of the DatFiles setting\n",
      to);
  // The linker options' help comes from the platform code, which also parses them, so that part of
  // the text is not kept here a second time.
  std::fputs(platform::kLinkerOptionsHelp, to);
  std::fputs(
      "  --stats            port-access counters on stderr (and under \"stats\" in JSON)\n"
      "  --no-sram-backup   flash or load a save this once without backing up the SRAM\n",
      to);
}

// One line that says what is wrong, and where to read more.
int Usage(const char* problem) {
  // Goes to stderr, so that stdout stays free for a result or a JSON document. The exit status is
  // returned and not acted on, which lets a caller write `return Usage(...)`.
  std::fprintf(stderr, "veltor-cli: %s\n", problem);
  if (g_command != nullptr) {
    std::fprintf(stderr, "see 'veltor-cli %s --help'\n", g_command);
  } else {
    std::fputs("see 'veltor-cli --help'\n", stderr);
  }
  return kExitUsage;
}

}  // namespace

// The way in for the command files: Usage has internal linkage, and g_command adds the right hint
// by the time a command parses its own arguments.
int UsageError(const std::string& problem) { return Usage(problem.c_str()); }

// Makes a typed path absolute against the current folder and tidies it by its text alone, so the
// file need not exist and symbolic links are not followed. In /home/u, "roms/../a.gb" becomes
// "/home/u/a.gb". When the current folder cannot be worked out, the typed text comes back
// unchanged.
std::string FullPath(const std::string& typed) {
  // An empty text stays empty, so a caller can still tell that no path was given.
  if (typed.empty()) return typed;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(typed, ec);
  if (ec) return typed;
  std::string text = full.lexically_normal().string();
  // The size test keeps the root folder: "/" must not shrink to an empty text.
  if (text.size() > 1 && text.back() == '/') text.pop_back();  // "roms/" names the folder roms
  return text;
}

// For commands without options of their own: the first argument that looks like one is refused,
// and 0 means there was none. A lone "-" passes. A file whose name starts with a dash passes when
// given after "--", because Main has put "./" before it by then.
int RejectOptions(const char* command, const Arguments& args) {
  for (const auto& a : args) {
    if (a.size() > 1 && a[0] == '-')
      return UsageError(std::string(command) + ": unknown option " + a);
  }
  return 0;
}

namespace {

// Goes through the command line once, left to right. Global options are recognised before and
// after the command's name; whatever else follows the name is collected for the command to parse.
// Only when that has succeeded does a session exist, so a usage error found here touches no
// program folder. The folder checks and the lock come next, then the command.
int Main(int argc, char** argv) {
  GlobalOptions options;
  const CommandInfo* command = nullptr;
  Arguments args;
  // Set by the first "--". From then on no argument is taken as a global option, though the first
  // of them can still be the command's name when none was given yet.
  bool optionsDone = false;
  // ApplySharedOption works on strings; the copy keeps argv's numbering, index 0 included, so that
  // i can be handed over and taken back.
  const std::vector<std::string> arguments(argv, argv + argc);
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (!optionsDone && a == "--") {
      optionsDone = true;
    } else if (!optionsDone && (a == "--help" || a == "-h")) {
      // Help is answered on the spot, so what stands before it decides which text appears: `--help
      // sram` prints the general usage, `sram --help` the command's. Arguments after it are not
      // looked at, but an error before it has already ended the run.
      if (command != nullptr) {
        PrintCommandHelp(*command, stdout);
      } else {
        PrintUsage(stdout);
      }
      return kExitOk;
    } else if (!optionsDone && a == "--version") {
      std::puts("veltor-cli v1.4");
      return kExitOk;
    } else if (!optionsDone && a == "--json") {
      options.json = true;
    } else if (!optionsDone && a == "--no-sram-backup") {
      options.noSramBackup = true;
    } else if (!optionsDone && a == "--stats") {
      options.linker.stats = true;
    } else if (!optionsDone && platform::IsSharedOption(a)) {
      // --home and the linker options, checked as the window checks them.
      auto at = static_cast<std::size_t>(i);
      if (auto problem = platform::ApplySharedOption(arguments, at, options.home, options.linker)) {
        return Usage(problem->c_str());
      }
      // Takes over the index as ApplySharedOption left it, so that a value it used up is not read
      // again as an argument; the loop's own ++i then moves on to the next one.
      i = static_cast<int>(at);
    } else if (!optionsDone && a == "--dat") {
      if (i + 1 >= argc) return Usage("--dat needs a value");
      // The value is taken whatever it looks like, even with a leading dash, as it belongs to the
      // option before it.
      const std::string value = argv[++i];
      if (value.empty()) return Usage("--dat needs a file");
      // Each --dat adds a file to the list, in the order given, where most other options just
      // overwrite a setting.
      options.datFiles.push_back(FullPath(value));
    } else if (!optionsDone && a == "--debug-level") {
      if (i + 1 >= argc) return Usage((std::string(a) + " needs a value").c_str());
      const std::string value = argv[++i];
      // Digits only, so "-1", "2x" and an empty value are refused here. What a number means as a
      // level is left to DebugLevelFromText.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        return Usage("--debug-level takes a number (0, 1 or 2)");
      }
      options.debugLevel = base::DebugLevelFromText(value);
    } else if (!optionsDone && a.size() > 1 && a[0] == '-' && command == nullptr) {
      // Refused only before the command's name. After it, an unknown dash argument falls through
      // to args, because it may be an option of the command itself, such as --out of build.
      return Usage(("unknown option " + std::string(a)).c_str());
    } else if (command == nullptr) {
      // The first argument that is no option names the command. The loop has no early exit, which
      // is harmless for the result as long as the names in the table differ.
      for (const auto& c : kCommands) {
        if (a == c.name) command = &c;
      }
      if (command == nullptr) return Usage(("unknown command " + std::string(a)).c_str());
      // From here on usage errors point to `veltor-cli COMMAND --help` in place of the general
      // help.
      g_command = command->name;
    } else if (optionsDone && a.size() > 1 && a[0] == '-') {
      // After "--" nothing is an option: a path that starts with a dash is that file here.
      args.push_back("./" + std::string(a));
    } else {
      args.emplace_back(a);
    }
  }
  if (command == nullptr) return Usage("no command given");
  // Holds for every command in the table, so a command may count on at least one argument; its own
  // parser checks the rest.
  if (args.empty()) {
    return Usage((std::string(command->name) + " needs arguments").c_str());
  }
  CliSession session(options, argc > 0 ? argv[0] : nullptr, command->createsProgramDir);
  // Asked only of commands that cannot do without the folder; the others run with an empty
  // ProgramDir().
  if (command->needsProgramDir && session.ProgramDir().empty()) {
    std::fprintf(stderr,
                 "veltor-cli: no program folder of your own: give --home DIR, or set VELTOR_HOME, "
                 "XDG_DATA_HOME or HOME\n");
    return kExitUsage;
  }
  // The table's flag is fixed for each command, but scan writes only when asked to, so its
  // arguments decide.
  bool writes = command->writesProgramDir;
  if (std::string_view(command->name) == "scan") {
    // Compares whole arguments. A folder really called "--write-cache", given after "--", arrives
    // as "./--write-cache" and does not count.
    for (const auto& a : args) writes = writes || a == "--write-cache";
  }
  // The lock comes before the command runs, so a command that writes does not start without it.
  // Commands that only read skip it and need not wait for a writer.
  if (writes && !session.LockProgramDir(command->name)) return kExitFailed;
  // The lambda borrows the session and the arguments, which are locals here and outlive the call.
  return session.Guarded([&] { return command->run(session, args); });
}

}  // namespace
}  // namespace veltor::cli

int main(int argc, char** argv) { return veltor::cli::Main(argc, argv); }
