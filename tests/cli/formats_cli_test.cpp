// End-to-end: the console's patch, DAT and save-form commands over real files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "base/atomic_file.h"
#include "base/crc32.h"
#include "base/text_file.h"
#include "support/checked_patch_builder.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace veltor::testing;

// What one run of the console leaves behind: its exit code, or -1 when it did not exit normally,
// and the full text of its two output streams.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The console program with the test's program folder and the virtual linker, asked for by name.
Outcome Cli(const TempDir& home, const std::string& args) {
  // `args` goes into the command as it is, so that it can hold several words; callers quote the
  // paths in it with P(). The error stream goes to a file because popen hands back standard output
  // alone.
  const std::string cmd = std::string(VELTOR_CLI_PATH) + " --home " + Quote(home.Path().string()) +
                          " --linker virtual " + args + " 2>" + Quote((home / "err.txt").string());
  Outcome r{};
  std::FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // pclose waits for the program to end, so err.txt is complete when it is read below. It returns
  // a wait status, from which the exit code still has to be taken.
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // The shell empties err.txt at the start of each run, so this holds the messages of this run
  // alone.
  r.err = veltor::base::ReadFileBytes(home / "err.txt", kReadAll);
  return r;
}

// Eight lower-case digits with leading zeros, as the console prints a CRC32: the value 1 gives
// "00000001". The ninth char is for the terminating zero.
std::string CrcText(std::string_view bytes) {
  char t[9];
  std::snprintf(t, sizeof t, "%08x", veltor::base::Crc32(bytes));
  return t;
}

// Every test gets a new fixture and with it a folder of its own, which serves both as the
// console's home and as the place for the test's files.
struct FormatsCli : ::testing::Test {
  FormatsCli() { veltor::base::WriteFileAtomically(home / "VELTOR.INI", ""); }
  // The quoted form is for command lines only; expected messages are built from the plain path, as
  // the console prints it without these quotes.
  std::string P(const std::string& name) const { return Quote((home / name).string()); }
  void Write(const std::string& name, std::string_view bytes) const {
    veltor::base::WriteFileAtomically(home / name, bytes);
  }
  TempDir home;
};

TEST_F(FormatsCli, PatchApplyTakesEachKindAndChecksTheSource) {
  // 107 bytes: the expected sizes below follow from this, 107 for the source and 109 once "IJ" is
  // added.
  const std::string rom = std::string(100, 'A') + "BCDEFGH";
  Write("rom.gb", rom);
  const std::string grown = rom + "IJ";
  Write("grow.bps",
        BpsPatch(rom, grown, SourceRead(rom.size()) + TargetRead("IJ"), "<title>hack</title>"));
  // A UPS hunk stores the XOR of old and new bytes: 'A' ^ 'z' is 0x41 ^ 0x7A = 0x3B, which turns
  // the first A into z.
  Write("xor.ups", UpsPatch(rom, "z" + rom.substr(1), Hunk(0, std::string(1, 'A' ^ 'z'))));
  // One IPS record: offset 00 00 01, length 00 01, data Q. The length of 14 is given explicitly
  // because the text would otherwise end at its first zero byte.
  Write("fix.ips", std::string("PATCH\x00\x00\x01\x00\x01QEOF", 14));
  Write("other.bps", BpsPatch("something else", "x", TargetRead("x")));
  std::string damaged = BpsPatch(rom, grown, SourceRead(rom.size()) + TargetRead("IJ"));
  // A BPS file ends in three CRC32s of four bytes each, so the byte 14 from the end lies before
  // them, in the patch's actions. The stored checksums stay as they were and the patch's own no
  // longer fits.
  damaged[damaged.size() - 14] ^= 0x40;
  Write("damaged.bps", damaged);
  // This patch applies cleanly as far as its actions go; what fails is the comparison of the
  // result with the target CRC32 it names.
  Write("wrong.bps", BpsPatch(rom, grown, SourceRead(rom.size()) + TargetRead("IJ"), "",
                              std::nullopt, 0xDEADBEEFu));

  Outcome r =
      Cli(home, "--json patch apply " + P("rom.gb") + " " + P("grow.bps") + " " + P("a.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "a.gb", kReadAll), grown);
  EXPECT_NE(r.out.find("\"kind\":\"BPS\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"outSize\":109"), std::string::npos) << r.out;
  r = Cli(home, "patch apply " + P("rom.gb") + " " + P("xor.ups") + " " + P("b.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "b.gb", kReadAll), "z" + rom.substr(1));
  r = Cli(home, "patch apply " + P("rom.gb") + " " + P("fix.ips") + " " + P("c.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "c.gb", kReadAll), "AQ" + rom.substr(2));

  const std::string other = (home / "other.bps").string();
  const std::string wrong = (home / "wrong.bps").string();
  // `err` is a piece of the expected message. The last entry passes the ROM itself as the patch,
  // which starts with none of the three formats' marks.
  struct Refused {
    std::string patch;
    std::string err;
  } refused[] = {
      {"other.bps", "ERROR: " + other + " is for another ROM (its source CRC32 is " +
                        CrcText("something else") + ", ROM's is " + CrcText(rom) + ").\n"},
      {"damaged.bps",
       "ERROR: " + (home / "damaged.bps").string() + " is damaged (its own CRC32 is "},
      {"wrong.bps", "ERROR: " + wrong + " is damaged (its result's CRC32 is " + CrcText(grown) +
                        ", the patch names deadbeef).\n"},
      {"rom.gb", "is no IPS, BPS or UPS patch"},
  };
  for (const Refused& c : refused) {
    r = Cli(home, "patch apply " + P("rom.gb") + " " + P(c.patch) + " " + P("out.gb"));
    EXPECT_EQ(r.status, 1) << c.patch;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.patch << "\n" << r.err;
    // A refused patch must leave no output file. That is also why the entries can share the name
    // out.gb.
    EXPECT_FALSE(std::filesystem::exists(home / "out.gb")) << c.patch;
  }

  const std::string growBytes = veltor::base::ReadFileBytes(home / "grow.bps", kReadAll);
  // The patch's own CRC32 covers everything before it, so the last four bytes, which store it, are
  // cut off before the sum is made.
  const std::string patchBody = growBytes.substr(0, growBytes.size() - 4);
  r = Cli(home, "--json patch info " + P("grow.bps"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"kind\":\"BPS\",\"sourceSize\":107,\"sourceCrc32\":\"" + CrcText(rom) +
                       "\",\"targetSize\":109,\"targetCrc32\":\"" + CrcText(grown) +
                       "\",\"patchCrc32\":\"" + CrcText(patchBody) +
                       "\",\"metadata\":\"<title>hack</title>\"}\n");
  r = Cli(home, "patch info " + P("xor.ups"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "kind UPS\nsource 107 bytes, CRC32 " + CrcText(rom) +
                       "\ntarget 107 bytes, CRC32 " + CrcText("z" + rom.substr(1)) + "\n");
  EXPECT_EQ(Cli(home, "patch info " + P("damaged.bps")).status, 1);
  // Wrong usage exits with 2, while a file that is refused, like the damaged patch above, exits
  // with 1.
  for (const char* args : {"patch", "patch apply a b", "patch info", "patch frob x"}) {
    EXPECT_EQ(Cli(home, args).status, 2) << args;
  }
}

}  // namespace

namespace {

// Gives the text between the quotes after the first "key":" in the JSON, or an empty string when
// the key is absent. In {"sha1":"ab12"} the key text is found at 1 and is 8 long, so the value
// runs from 9 to the quote at 13. Escapes are not undone, which is fine for hex digits.
std::string Field(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\":\"";
  const std::size_t at = json.find(k);
  if (at == std::string::npos) return "";
  return json.substr(at + k.size(), json.find('"', at + k.size()) - at - k.size());
}

TEST_F(FormatsCli, VerifyAndDumpSayWhetherTheImageIsInTheDats) {
  RomSpec spec;
  spec.title = "CAVE RUNNER";
  spec.size = 65536;
  WriteRom(home / "cave.gb", spec);
  const std::string bytes = veltor::base::ReadFileBytes(home / "cave.gb", kReadAll);
  const std::string crc = CrcText(bytes);
  // The first run has no DAT: it supplies the SHA-1 for the DAT written below and shows that the
  // output has no "dat" key by default.
  Outcome r = Cli(home, "--json verify " + P("cave.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string sha1 = Field(r.out, "sha1");
  // A SHA-1 has 40 hex digits; without it the DAT below would be built with a wrong digest.
  ASSERT_EQ(sha1.size(), 40u) << r.out;
  EXPECT_EQ(r.out.find("\"dat\""), std::string::npos);  // no DAT set: no DAT lines

  // The first game has the right size but another CRC32, so the lookup has to go on to the second,
  // which agrees in size, CRC32 and SHA-1.
  Write("gb.dat",
        "<?xml version=\"1.0\"?>\n<datafile><header><name>Nintendo - Game Boy</name>"
        "</header><game name=\"Other\"><rom name=\"o.gb\" size=\"65536\" "
        "crc=\"00000001\"/></game><game name=\"Cave Runner (World)\"><rom name=\"c.gb\" "
        "size=\"65536\" crc=\"" +
            crc + "\" sha1=\"" + sha1 + "\"/></game></datafile>\n");
  // The CRC32 is right but the size is 32768 instead of 65536, which must give a warning and not a
  // match.
  Write("old.dat",
        "clrmamepro ( name \"Old List\" )\ngame ( name \"Cave Runner (Beta)\" rom ( "
        "name c.gb size 32768 crc " +
            crc + " ) )\n");
  Write("none.dat",
        "clrmamepro ( name \"Colour List\" )\ngame ( name \"X\" rom ( name x.gb size "
        "1 crc 12345678 ) )\n");
  Write("broken.dat", "<datafile><game name=\"x\">");
  // The broken DAT comes first: it costs a warning, while the other three are still searched and
  // the exit code stays 0.
  r = Cli(home, "--dat " + P("broken.dat") + " --dat " + P("gb.dat") + " --dat " + P("old.dat") +
                    " --dat " + P("none.dat") + " verify " + P("cave.gb"));
  EXPECT_EQ(r.status, 0) << r.err;
  // The lines follow the order of the --dat options, and the size warning from Old List leaves the
  // verdict at good.
  EXPECT_NE(r.out.find("  DAT: \"Cave Runner (World)\" in Nintendo - Game Boy\n"
                       "  WARNING: DAT: the CRC32 matches \"Cave Runner (Beta)\" in Old List, but "
                       "not its size\n"
                       "  DAT: not in Colour List\n"
                       "  Verdict: good\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("WARNING: DAT file " + (home / "broken.dat").string() +
                       " refused: bad XML: the file ends inside <game> (line 1)."),
            std::string::npos)
      << r.err;

  r = Cli(home, "--json --dat " + P("old.dat") + " verify " + P("cave.gb"));
  EXPECT_NE(r.out.find("\"dat\":[{\"dat\":\"Old List\",\"result\":\"crcOnly\",\"game\":\"Cave "
                       "Runner (Beta)\",\"mismatch\":\"size\""),
            std::string::npos)
      << r.out;

  // The setting, when no --dat is given; a dump of an ordinary cartridge gets the same line.
  Write("settings.ini",
        "[Software\\VELTOR]\r\n\"DatFiles\"=\"" + (home / "gb.dat").string() + "\"\r\n");
  r = Cli(home, "verify " + P("cave.gb"));
  EXPECT_NE(r.out.find("  DAT: \"Cave Runner (World)\" in Nintendo - Game Boy\n"),
            std::string::npos)
      << r.out << r.err;
  // The virtual cartridge is made from the same ROM, so its dump has to find the same entry.
  r = Cli(home, "--virtual-cart rom:" + P("cave.gb") + " dump " + P("dumped.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  DAT: \"Cave Runner (World)\" in Nintendo - Game Boy\n"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(Cli(home, "verify --dat").status, 2);
}

}  // namespace

namespace {

TEST_F(FormatsCli, SramSaveForEmulatorWritesExactlyTheRam) {
  RomSpec spec;
  spec.title = "NIBBLES";
  spec.cartType = 0x06;  // MBC2: 512 four-bit values
  WriteRom(home / "nibbles.gb", spec);
  const std::string cart = "--virtual-cart rom:" + P("nibbles.gb") + " ";
  std::string packed;
  // Since 37 is odd, the 256 steps give each byte value exactly once, so every pair of four-bit
  // values occurs.
  for (int i = 0; i < 256; ++i) packed += static_cast<char>((i * 37 + 5) & 0xFF);
  std::string values;
  for (char c : packed) {
    // The high half comes first: 0x05 unpacks to 00 05, and the next byte, 0x2A, to 02 0A. The
    // cast to unsigned keeps a negative char from bringing sign bits into the shift.
    values += static_cast<char>(static_cast<std::uint8_t>(c) >> 4);
    values += static_cast<char>(c & 0x0F);
  }
  Write("packed.sav", packed);
  Outcome r = Cli(home, "--no-sram-backup " + cart + "sram load 1 " + P("packed.sav"));
  ASSERT_EQ(r.status, 0) << r.err;
  // This is a new process, so the RAM loaded by the run before must have been kept with the
  // virtual cartridge. The 256 packed bytes come back as 512 bytes, one value in each.
  r = Cli(home, cart + "sram save --for-emulator 1 " + P("emu.sav"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "emu.sav", kReadAll), values);
  // Without --for-emulator the same 512 values are followed by zeros up to 8192 bytes.
  r = Cli(home, cart + "sram save 1 " + P("ours.sav"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "ours.sav", kReadAll),
            values + std::string(8192 - 512, '\0'));
  // An emulator's file with a clock block after the RAM loads, and the log says what was left.
  Write("clock.sav", values + std::string(8192 - 512, '\0') + std::string(48, '\x01'));
  r = Cli(home, "--no-sram-backup " + cart + "sram load 1 " + P("clock.sav"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The file holds 8192 + 48 = 8240 bytes and the game's RAM takes 512, which leaves 7728.
  EXPECT_NE(r.err.find("\"clock.sav\": 7728 bytes after the game's RAM were not loaded."),
            std::string::npos)
      << r.err;
  // 300 bytes fit neither the packed form of 256 nor the 512 single values, so the load has to be
  // refused.
  Write("short.sav", std::string(300, '\0'));
  r = Cli(home, "--no-sram-backup " + cart + "sram load 1 " + P("short.sav"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find((home / "short.sav").string() + " holds 300 bytes; this save needs 512"),
            std::string::npos)
      << r.err;
}

}  // namespace
