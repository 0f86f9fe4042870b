// End-to-end: the console program over real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "base/atomic_file.h"
#include "base/settings_store.h"
#include "base/text_file.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::TempDir;

// What one run left behind. status is the exit code, or -1 when the shell did not end by a normal
// exit, which matches none of the codes the tests expect.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Makes one shell word of any text by putting it in single quotes. A quote inside closes the word,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'. Arguments are pasted into a
// shell command as they are, so a path that skips this step would be split at its spaces.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs veltor-cli with `homeDir` as its program folder (which need not exist yet); stderr is
// caught in `errFile`. `prefix` goes before the command in the shell (a ulimit, say). The
// virtual linker is asked for, as a user without hardware does (a later --linker overrides it),
// unless `realPorts`.
CliRun RunCliWith(const std::filesystem::path& homeDir, const std::filesystem::path& errFile,
                  const std::string& args, const std::string& prefix, bool realPorts = false) {
  // The prefix comes first so that it can be a variable assignment, a cd or a ulimit for the
  // command behind it. args goes in unquoted, which lets one string carry several arguments;
  // callers quote their own paths. The default linker option stands before args, so that one in
  // args comes later and wins.
  const std::string cmd = prefix + std::string(VELTOR_CLI_PATH) + " --home " +
                          Quote(homeDir.string()) + (realPorts ? " " : " --linker virtual ") +
                          args + " 2>" + Quote(errFile.string());
  CliRun r{};
  std::FILE* p = popen(cmd.c_str(), "r");
  // The pipe is drained to its end before pclose. Waiting for the process first could hang both
  // sides, because a program with more output than the pipe holds stops until somebody reads.
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  // pclose gives a wait status and not the exit code itself, so the code has to be taken out of
  // it.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Read after pclose, when the process has ended and its stderr file is complete.
  r.err = veltor::base::ReadFileBytes(errFile, veltor::testing::kReadAll);
  return r;
}

CliRun RunCli(const TempDir& home, const std::string& args, const std::string& prefix = "") {
  return RunCliWith(home.Path(), home / "stderr.txt", args, prefix);
}

// Without --linker: the program's own default, the real ports.
CliRun RunCliOnRealPorts(const TempDir& home, const std::string& args) {
  return RunCliWith(home.Path(), home / "stderr.txt", args, "", true);
}

// With a program folder that need not exist yet; stderr goes next to it.
CliRun RunCliIn(const std::filesystem::path& homeDir, const std::string& args) {
  // The shell opens the stderr file before the program starts, so it cannot lie in a folder that
  // the program has yet to create.
  return RunCliWith(homeDir, homeDir.parent_path() / "stderr.txt", args, "");
}

// Gives each test a folder of its own with one known image, cave.gb. Later tests rely on its
// numbers: CRC 3F2A and CC 9C come from the two checksums set here, the stripped size from
// contentEnd. home is a member, so it is built before the constructor body that writes into it.
struct CliFixture : ::testing::Test {
  CliFixture() {
    veltor::testing::RomSpec spec;
    spec.title = "CAVE RUNNER";
    spec.size = 131072;
    spec.contentEnd = 70000;
    spec.cartType = 0x03;
    spec.ramSizeCode = 0x02;
    spec.cgbFlag = 0x80;
    spec.headerChecksum = 0x9C;
    spec.globalChecksum = 0x3F2A;
    veltor::testing::WriteRom(home / "cave.gb", spec);
    // A title database of the test's own (empty), so the installed one is not seeded in.
    veltor::base::WriteFileAtomically(home / "VELTOR.INI", "");
  }
  std::string Rom() const { return Quote((home / "cave.gb").string()); }
  TempDir home;
};

TEST_F(CliFixture, HeaderJsonCarriesEveryField) {
  const CliRun r = RunCli(home, "--json header " + Rom());
  ASSERT_EQ(r.status, 0) << r.err;
  // The values follow from the fixture's image: 0x80 is 128, 0x9C is 156 and 0x3F2A is 16170. ROM
  // size code 2 stands for 131072 bytes, which is 8 banks of 16384. The title field ends in the
  // CGB flag byte 0x80, which reads as the euro sign in Windows-1252 and is printed as the three
  // UTF-8 bytes.
  const std::string expected =
      "[{\"file\":\"" + (home / "cave.gb").string() +
      "\",\"valid\":true,\"fileSize\":131072,\"title\":\"CAVE RUNNER    \xe2\x82\xac\","
      "\"cgbFlag\":128,\"sgbFlag\":0,\"cartType\":3,\"romSizeCode\":2,\"ramSizeCode\":2,"
      "\"destinationCode\":1,\"headerChecksum\":156,\"globalChecksum\":16170,"
      "\"licenseeCode\":\"00\",\"menuSignature\":\"\",\"crc\":\"3F2A\",\"cc\":\"9C\","
      "\"cgb\":\"Yes\",\"sgb\":\"No\",\"cartTypeText\":\"MBC1 + RAM + Battery\","
      "\"romSizeText\":\"1 MBit (8 banks) ROM\",\"romSizeBanks\":8,"
      "\"sramSizeText\":\"64 kbit (1 bank) SRAM\",\"sramKbit\":64}]\n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(CliFixture, HeaderTextAndNotValidFiles) {
  veltor::testing::WriteBytes(home / "tiny.gb", {1, 2, 3});
  // One good image, one of three bytes and one that is not there. The bad files do not end the
  // run: each still gets its block in the output, and only the exit status tells that something
  // was wrong.
  const CliRun r = RunCli(home, "header " + Rom() + " " + Quote((home / "tiny.gb").string()) + " " +
                                    Quote((home / "missing.gb").string()));
  EXPECT_EQ(r.status, 1);  // not every file was a valid image
  EXPECT_NE(r.out.find("  Nintendo Logo valid\n  Title: CAVE RUNNER    "), std::string::npos);
  EXPECT_NE(r.out.find("  Cart type: MBC1 + RAM + Battery\n"), std::string::npos);
  EXPECT_NE(r.out.find("  CRC/CC: 0x3F2A/0x9C\n"), std::string::npos);
  EXPECT_NE(r.out.find("tiny.gb\n  Nintendo Logo invalid\n  Title: not available\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("  File size: 3 bytes"), std::string::npos);
  EXPECT_NE(r.out.find("missing.gb\n  Nintendo Logo invalid"), std::string::npos);
}

TEST_F(CliFixture, StripJson) {
  const CliRun r = RunCli(home, "strip --json " + Rom());
  ASSERT_EQ(r.status, 0) << r.err;
  // The content ends at 70000, which lies in the third unit of 32768 bytes (65536 to 98303). Three
  // units are kept, 98304 bytes. The option stands after the command here and before it in other
  // tests, so both places are covered.
  EXPECT_EQ(r.out, "[{\"file\":\"" + (home / "cave.gb").string() +
                       "\",\"fileSize\":131072,\"units\":3,\"strippedSize\":98304}]\n");
}

TEST_F(CliFixture, StripOfAMissingFileFails) {
  const CliRun r = RunCli(home, "--json strip " + Quote((home / "none.gb").string()));
  EXPECT_EQ(r.status, 1);
  // The failure is told twice, in the JSON for a program that reads stdout and as an ERROR line on
  // stderr for a person.
  EXPECT_NE(r.out.find("\"error\":\"no such file\""), std::string::npos);
  EXPECT_NE(r.err.find("ERROR: "), std::string::npos);
}

TEST_F(CliFixture, StripOfOddFiles) {
  veltor::testing::WriteBytes(home / "empty.gb", {});
  veltor::testing::WriteBytes(home / "tiny.gb", {1, 2, 3, 4, 5});
  std::filesystem::create_directory(home / "folder.gb");
  // Sizes are rounded up to whole units, so five bytes already take one unit of 32768 and the
  // stripped size is larger than the file. An empty file takes no unit and is no failure, while a
  // folder is refused.
  struct Case {
    const char* file;
    int status;
    const char* json;
  } cases[] = {
      {"empty.gb", 0, "\"fileSize\":0,\"units\":0,\"strippedSize\":0}"},
      {"tiny.gb", 0, "\"fileSize\":5,\"units\":1,\"strippedSize\":32768}"},
      {"folder.gb", 1, "\"error\":\"not a regular file\"}"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(home, "--json strip " + Quote((home / c.file).string()));
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_NE(r.out.find(c.json), std::string::npos) << c.file << ": " << r.out;
  }
}

TEST_F(CliFixture, BadUsageSaysWhatIsWrongInOneLineAndWhereToRead) {
  // The runs already carry a --home with a value from RunCli, so the case with only --home tests a
  // second one that ends the command line with nothing behind it. see is the help page to be
  // pointed to: the general one as long as no command is known, else that of the command.
  struct Case {
    const char* args;
    const char* problem;
    const char* see;
  } cases[] = {
      {"", "no command given", "see 'veltor-cli --help'"},
      {"frobnicate x", "unknown command frobnicate", "see 'veltor-cli --help'"},
      {"header", "header needs arguments", "see 'veltor-cli header --help'"},
      {"--bogus header x", "unknown option --bogus", "see 'veltor-cli --help'"},
      {"--home", "--home needs a value", "see 'veltor-cli --help'"},
      {"--debug-level x header a", "--debug-level takes a number", "see 'veltor-cli --help'"},
      {"build --out x.gbc --fore red a.gb", "--fore takes #RRGGBB with decimal components 00..31",
       "see 'veltor-cli build --help'"},
      {"build --out x.gbc --back '#990000' a.gb", "(#990000 is not; #313131 is white)",
       "see 'veltor-cli build --help'"},
      {"build --out x.gbc --cart 5 a.gb", "--cart takes 0, 4, 16 or 64",
       "see 'veltor-cli build --help'"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(home, c.args);
    // Status 2 is kept for a command line that is wrong, and 1 for work that failed. Scripts can
    // tell the two apart, and the tests below hold to the same split.
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string(c.see) + "\n"), std::string::npos) << c.args << r.err;
    // Two line ends mean two lines, the problem and the pointer to the help. Printing a whole
    // usage text here would break the count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << c.args << "\n" << r.err;
  }
  // Help per command, and the program-folder rule in the general help.
  CliRun r = RunCli(home, "dump --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--header-title"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("example: veltor-cli dump"), std::string::npos) << r.out;
  r = RunCli(home, "--help");
  EXPECT_NE(r.out.find("when it holds brismenu.gbc and is writable"), std::string::npos);
  // After "--" a name that starts with a dash is a file.
  std::filesystem::copy_file(home / "cave.gb", home / "-odd.gb");
  // The run starts inside the folder so that the name can be given bare. A full path would begin
  // with a slash, and the dash would never be at the front.
  r = RunCli(home, "header -- -odd.gb", "cd " + Quote(home.Path().string()) + " && ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("CAVE RUNNER"), std::string::npos) << r.out;
}

TEST_F(CliFixture, DebugLevelWritesTheDebugFile) {
  const CliRun r = RunCli(home, "--debug-level 1 header " + Rom());
  ASSERT_EQ(r.status, 0) << r.err;
  std::FILE* f = std::fopen((home / "log.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The buffer takes 63 bytes, and the expected start is 56 long, so it fits whole. What follows,
  // the rest of the program's path, differs between machines and is not compared.
  char buf[64] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // rfind with position 0 can only match at the very start, so a result of 0 means that the text
  // begins with this. Other tests use the same form as a prefix check.
  EXPECT_EQ(std::string(buf, n).rfind(
                "VELTOR v1.4 Debugfile\r\n\r\nVELTOR start. OS: Linux\r\nEXE: /", 0),
            0u);
}

TEST(CliDemo, TheDemoSetIsReadAsDescribed) {
  TempDir home;
  veltor::testing::WriteDemoRomSet(home / "demo");
  std::string files;
  for (const auto& d : veltor::testing::DemoRomSet()) {
    files += ' ';
    files += Quote((home / "demo" / d.fileName).string());
  }
  const CliRun r = RunCli(home, "--json header" + files);
  EXPECT_EQ(r.status, 1);  // the broken-logo image is not valid
  // Counts the hits one by one; pos is moved on after each, or the next search would find the same
  // place for ever.
  std::size_t valid = 0, pos = 0;
  while ((pos = r.out.find("\"valid\":true", pos)) != std::string::npos) ++valid, ++pos;
  EXPECT_EQ(valid, veltor::testing::DemoRomSet().size() - 1);
  EXPECT_NE(r.out.find("\"cartTypeText\":\"Pocket Camera\""), std::string::npos);
  EXPECT_NE(r.out.find("\"sramSizeText\":\"2048 byte SRAM\""), std::string::npos);
}

TEST_F(CliFixture, GameGenieDecodeAndApply) {
  CliRun r = RunCli(home, "--json gg decode 01C-A4D-6E2 01C-A4D");
  EXPECT_EQ(r.status, 0) << r.err;
  // Worked from the digits of 01C-A4D-6E2: 01 is the new value. The address takes the sixth,
  // third, fourth and fifth digits, D C A 4, with the first inverted: 0x2CA4, or 11428. The
  // compare value takes the seventh and ninth, 0x62, rotated right by two to 0x98 and combined by
  // XOR with 0xBA: 0x22, or 34. The short form has no compare value, and the JSON then shows 0
  // with hasCompare false.
  EXPECT_EQ(r.out,
            "[{\"code\":\"01C-A4D-6E2\",\"error\":0,\"hasCompare\":true,\"address\":11428,"
            "\"newValue\":1,\"compare\":34},{\"code\":\"01C-A4D\",\"error\":0,\"hasCompare\":"
            "false,\"address\":11428,\"newValue\":1,\"compare\":0}]\n");
  r = RunCli(home, "gg decode 01C-A4D-662");
  // This code differs from the valid one above in its eighth digit alone, 6 in place of E, which
  // is enough to refuse it.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 2"), std::string::npos);

  const std::string out = (home / "out.gb").string();
  r = RunCli(home, "gg apply " + Rom() + " " + Quote(out) + " AB1-23B 01C-A4D");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string before =
      veltor::base::ReadFileBytes(home / "cave.gb", veltor::testing::kReadAll);
  const std::string after = veltor::base::ReadFileBytes(out, veltor::testing::kReadAll);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  // Counts bytes that differ. A place that already held the new value does not count, which is why
  // the check below sets an upper bound and no exact number.
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  // AB1-23B means value 0xAB at address 0x4123. That lies in the switchable half of the address
  // space, and without a compare value the code is applied to each bank there: 0x4123 is the place
  // in bank 1 and 0x1C123, six times 0x4000 further, the one in bank 7. 01C-A4D points below
  // 0x4000, into bank 0, so it has a single place.
  EXPECT_EQ(after[0x4123], '\xAB');
  EXPECT_EQ(after[0x1C123], '\xAB');
  EXPECT_EQ(after[0x2CA4], '\x01');
  EXPECT_LE(changed, 7 + 8);

  // One bad code: nothing is written.
  r = RunCli(home, "gg apply " + Rom() + " " + Quote((home / "none.gb").string()) + " AB1-23B x");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a valid GameGenie-code"), std::string::npos);
  // The first code of that command was good. That no file exists shows that a later bad code still
  // stops the output from being written.
  EXPECT_FALSE(std::filesystem::exists(home / "none.gb"));
}

TEST_F(CliFixture, IpsApplyAndScan) {
  // A record at 0x10, one past the end of the image, a truncation size of 0x10000.
  const std::string patch = std::string("PATCH\x00\x00\x10\x00\x02hi", 12) +
                            std::string("\x02\x00\x00\x00\x01z", 6) +
                            std::string("EOF\x01\x00\x00", 6);
  // The pieces are built with explicit lengths because they contain NUL bytes. The first is the
  // header word, offset 0x10, size 2 and the two data bytes, 12 in all; the second is offset
  // 0x20000 with one byte; the third is the end mark with the size 0x10000.
  veltor::base::WriteFileAtomically(home / "fix.ips", patch);
  const std::string out = (home / "out.gb").string();
  CliRun r = RunCli(home, "--json ips apply " + Rom() + " " + Quote((home / "fix.ips").string()) +
                              " " + Quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  // newSize repeats the patch's own size field, 0x10000. highestOffset is the last byte that a
  // record touches, 0x20000 or 131072, counted from 0, while the warning below names the same
  // place counted from 1 as 131073. The image has 131072 bytes, so that record falls just behind
  // its end and is reported without stopping the patch.
  EXPECT_EQ(r.out, "{\"newSize\":65536,\"highestOffset\":131072}\n");
  EXPECT_NE(r.err.find("WARNING: IPS-file fix.ips: Invalid address (131073)."), std::string::npos)
      << r.err;
  const std::string after = veltor::base::ReadFileBytes(out, veltor::testing::kReadAll);
  EXPECT_EQ(after.size(), 131072u);  // the whole image, whatever the truncation size says
  EXPECT_EQ(after.substr(0x10, 2), "hi");

  r = RunCli(home, "--json ips scan " + Quote((home / "fix.ips").string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"highestOffset\":131072}\n");
  r = RunCli(home, "ips scan " + Quote((home / "gone.ips").string()));
  EXPECT_EQ(r.status, 1);

  // A patch too short for its header ends the operation with the error report; no output.
  veltor::base::WriteFileAtomically(home / "short.ips", "PAT");
  r = RunCli(home, "ips apply " + Rom() + " " + Quote((home / "short.ips").string()) + " " +
                       Quote((home / "none.gb").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(home / "none.gb"));
  // Incomplete commands are wrong usage and give 2, unlike the missing and the broken patch above,
  // where the command was well formed and its work failed.
  for (const char* args : {"gg", "gg frob", "gg apply a b", "ips", "ips apply a b", "ips scan"}) {
    EXPECT_EQ(RunCli(home, args).status, 2) << args;
  }
}

TEST_F(CliFixture, FilesThatAreNotWhatTheyClaimAreRefusedInBoundedMemory) {
  const std::string out = (home / "out.gb").string();
  // 2 GiB that take no disk: a whole-file read would need 4 GiB, more than the limit below.
  {
    std::FILE* f = std::fopen((home / "huge.gb").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::filesystem::resize_file(home / "huge.gb", std::uint64_t{2} << 30);
  }
  const std::string huge = Quote((home / "huge.gb").string());
  // The limit is set in the shell that then starts the program, so it binds that run and not the
  // test process. ulimit -v counts in units of 1024 bytes.
  const std::string limit = "ulimit -v 1000000; ";  // about 1 GB of address space
  // The cases put the bad file in each place that is read: the image, the patch, or both.
  // /dev/zero never ends, so reading it to the end would not return. A ROM given as a patch has an
  // ordinary size and is refused by its content.
  struct Case {
    std::string args;
    int status;
    std::string err;  // a part of stderr
  } cases[] = {
      {"gg apply /dev/zero " + Quote(out) + " AB1-23B", 1, "/dev/zero: not a regular file"},
      {"gg apply " + huge + " " + Quote(out) + " AB1-23B", 1, "too large"},
      {"ips apply " + huge + " " + huge + " " + Quote(out), 1, "too large"},
      {"ips scan " + huge, 1, "too large"},
      {"ips apply " + Rom() + " " + Quote((home / "gone.ips").string()) + " " + Quote(out), 1,
       "gone.ips: no such file"},
      {"ips apply " + Rom() + " " + Rom() + " " + Quote(out), 1, "not an IPS file"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(home, c.args, limit);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    // All the cases name the same output, so a file left by one of them would also make the
    // following ones fail here.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
  }
  // strip works on the same 2 GiB under the same limit and succeeds, so it must get by without
  // holding the file in memory.
  const CliRun r = RunCli(home, "--json strip " + huge, limit);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"fileSize\":2147483648,\"units\":0,\"strippedSize\":0"), std::string::npos)
      << r.out;
}

TEST_F(CliFixture, AWriteBackThatFailsIsReportedAndFailsTheRun) {
  // A folder where settings.ini should be: no user, not even root, can replace it by a file.
  std::filesystem::create_directories(home / "settings.ini");
  const CliRun r =
      RunCli(home, "list make --out " + Quote((home / "l.vxl").string()) + " " + Rom());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: Cannot write " + (home / "settings.ini").string()),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::exists(home / "l.vxl"));  // what the command itself did stands
}

TEST_F(CliFixture, ScansThatWriteTheCacheKeepEachOthersFolders) {
  for (const char* folder : {"a", "b"}) {
    std::filesystem::create_directories(home / folder);
    std::filesystem::copy_file(home / "cave.gb", home / folder / "game.gb");
  }
  // The two scans are separate runs over different folders. The second is not told about folder a,
  // so it has to keep what the cache file already holds and add to it; writing only its own finds
  // would drop the first game.
  ASSERT_EQ(RunCli(home, "scan --write-cache " + Quote((home / "a").string())).status, 0);
  ASSERT_EQ(RunCli(home, "scan --write-cache " + Quote((home / "b").string())).status, 0);
  const std::string cache =
      veltor::base::ReadFileBytes(home / "cache.dat", veltor::testing::kReadAll);
  EXPECT_NE(cache.find((home / "a" / "game.gb").string()), std::string::npos);
  EXPECT_NE(cache.find((home / "b" / "game.gb").string()), std::string::npos);
}

// A row's line field by field: the title padded to 16 bytes, the checksums, the flags, the MBit
// right-aligned, the save size and the share mark padded, then the file; texts that are not UTF-8
// read as Windows-1252 (the CGB flag byte at the end of a title, a file name's own byte).
TEST_F(CliFixture, ScanTextLinesHoldEveryFieldInItsPlace) {
  const std::filesystem::path roms = home / "lines";
  std::filesystem::create_directories(roms);
  std::filesystem::copy_file(home / "cave.gb", roms / "cave.gb");
  veltor::testing::RomSpec zed;
  zed.title = "ZED";
  zed.sgbFlag = 0x03;
  zed.headerChecksum = 0x01;
  zed.globalChecksum = 0xBEEF;
  // The name holds the single byte 0xE9, which is not valid UTF-8. The output below shows it as
  // 0xC3 0xA9, the same letter in UTF-8, so the printed name differs from the bytes on disk.
  veltor::testing::WriteRom(roms / "z\xe9.gb", zed);
  const CliRun r = RunCli(home, "scan " + Quote(roms.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  // cave.gb has 131072 bytes, which is 1 MBit, and zed has 32768, which is 0.25. The file without
  // save memory shows a dash, and its share column stays blank but still takes its width.
  EXPECT_EQ(r.out, "CAVE RUNNER    \xe2\x82\xac  3F2A9C  Yes  No        1 MBit  64 kBit   No   " +
                       (roms / "cave.gb").string() +
                       "\n"
                       "ZED               BEEF01  No   Yes    0.25 MBit  -              " +
                       (roms / "z\xc3\xa9.gb").string() + "\n");
}

// More rows than one write of the printing takes (about 64 KiB): every row is one whole line, in
// the catalogue's order, none lost or repeated where the output is cut into writes.
TEST_F(CliFixture, ScanTextPrintsEveryRowAsOneWholeLine) {
  const std::filesystem::path roms = home / "many";
  std::filesystem::create_directories(roms);
  constexpr int kImages = 1500;
  for (int i = 0; i < kImages; ++i) {
    veltor::testing::RomSpec spec;
    // Starting at 10000 gives each title five digits, so sorting them as text gives the same order
    // as sorting by number. T2 and T10 would come out the other way round.
    spec.title = "T" + std::to_string(10000 + i);
    // Only the first 0x150 bytes are built for each image, and the resize below fills the rest up
    // to 32768 with zeros, which keeps 1500 files cheap. The seed differs for each image.
    spec.size = 0x150;
    spec.seed = static_cast<std::uint32_t>(i + 1);
    veltor::testing::WriteRom(roms / ("g" + std::to_string(i) + ".gb"), spec);
    std::filesystem::resize_file(roms / ("g" + std::to_string(i) + ".gb"), 32768);
  }
  const CliRun r = RunCli(home, "scan " + Quote(roms.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  // Guards the test itself: with less output than this, the printing might fit into one write and
  // the cuts between writes would not be tried.
  ASSERT_GT(r.out.size(), std::size_t{2} * 65536);
  // The loop below depends on this. If the last line had no line end, find would give npos, npos +
  // 1 wraps to 0, and the loop would begin again from the top without end.
  ASSERT_TRUE(r.out.ends_with("\n"));
  std::size_t at = 0;
  int lines = 0;
  while (at < r.out.size()) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    // Sorted by title: T10000, T10001, ..., each padded to 16 and followed by two spaces.
    const std::string title = "T" + std::to_string(10000 + lines);
    // Eighteen characters are the title column of 16 and the two spaces behind it. T10000 has six
    // characters, so ten spaces fill the column. Together with the file name at the end, this
    // shows a line joined with its neighbour or cut in the middle.
    EXPECT_EQ(line.substr(0, 18), title + std::string(16 - title.size(), ' ') + "  ") << line;
    const std::string file = (roms / ("g" + std::to_string(lines) + ".gb")).string();
    EXPECT_TRUE(line.ends_with("  " + file)) << line;
    at = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, kImages);
}

TEST_F(CliFixture, OneWriterAtATimeAndNothingReportedAsDoneIsLost) {
  // Eight colour-editor writes at once, each of its own game: every one lands.
  std::string cmd;
  // Starts eight processes in the background with the CRCs 0010 to 0017. Each must read USER.INI,
  // add its entry and write it back, so two that overlapped would lose one entry unless the
  // program lets one writer in at a time.
  for (int i = 0; i < 8; ++i) {
    cmd += std::string(VELTOR_CLI_PATH) + " --home " + Quote(home.Path().string()) +
           " coled write --crc 00" + std::to_string(10 + i) + " --cc AA --title Game" +
           std::to_string(i) + " --cgb 2>/dev/null & ";
  }
  // wait makes the shell stay until the background runs have ended. Without operands it returns 0
  // whatever they returned, so this line proves only that they are finished; the entries in
  // USER.INI below are the real check.
  ASSERT_EQ(std::system((cmd + "wait").c_str()), 0);
  const std::string ini = veltor::base::ReadFileBytes(home / "USER.INI", veltor::testing::kReadAll);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(ini.find("CRC: 0x00" + std::to_string(10 + i)), std::string::npos) << ini;
  }

  // A holder that does not let go: a writer gives up naming it, a reader runs beside it.
  const int fd = ::open((home / "veltor.lock").c_str(), O_RDWR | O_CREAT, 0644);
  // The test itself plays the other program: it opens the lock file and holds an exclusive flock
  // on it. The lock belongs to the open file, so it stays until fd is closed further down.
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_EQ(::ftruncate(fd, 0), 0);
  // The text names the holder as a process number and a program name. The error message below
  // repeats both, which shows that they are read from the file, since 4242 is not the number of
  // the test's own process.
  ASSERT_EQ(::write(fd, "4242 veltor\n", 12), 12);
  // The variable shortens the wait for the lock to 200 ms, so that the refusal comes soon.
  CliRun r =
      RunCli(home, "coled write --crc 0099 --cc AA --title Late --cgb", "VELTOR_LOCK_WAIT_MS=200 ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The program folder " + home.Path().string() +
                       " is in use by veltor (process 4242)"),
            std::string::npos)
      << r.err;
  // The lock is still held here, so a command that only reads must run without taking it.
  EXPECT_EQ(RunCli(home, "header " + Rom(), "VELTOR_LOCK_WAIT_MS=200 ").status, 0);
  ::close(fd);
  // The same command as the refused one, now that closing the descriptor has released the lock. It
  // shows that the lock alone stood in the way.
  EXPECT_EQ(RunCli(home, "coled write --crc 0099 --cc AA --title Late --cgb").status, 0);
}

TEST_F(CliFixture, NoFolderOfTheUsersOwnIsNoSharedFolderEither) {
  // The program alone in a folder (no menu ROM beside it: not a portable install), and an
  // environment without HOME, XDG_DATA_HOME or VELTOR_HOME.
  std::filesystem::create_directories(home / "bin");
  // A copy is run because the place of the program matters: the new folder holds nothing else. No
  // --home is given either, unlike in the other runs, so the program is left to find a folder by
  // itself.
  std::filesystem::copy_file(VELTOR_CLI_PATH, home / "bin" / "veltor-cli");
  const std::string cli = Quote((home / "bin" / "veltor-cli").string());
  const std::string env = "env -u HOME -u XDG_DATA_HOME -u VELTOR_HOME ";
  const std::string err = Quote((home / "err.txt").string());
  // A command that needs no program folder still works in this state, so the lack of one is not
  // refused at the start of each run.
  EXPECT_EQ(std::system((env + cli + " header " + Rom() + " >/dev/null 2>" + err).c_str()), 0);
  const int raw = std::system((env + cli + " list show x.vxl 2>" + err).c_str());
  // std::system returns a wait status, from which the exit code is taken. 2 tells the user to name
  // a folder, as with other wrong usage.
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(veltor::base::ReadFileBytes(home / "err.txt", veltor::testing::kReadAll)
                .find("no program folder of your own"),
            std::string::npos);
  // Shows that the program did not fall back to a folder under the system's temporary directory,
  // which other users of the machine would share.
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::temp_directory_path() / "veltor" / "veltor.lock"));
}

TEST_F(CliFixture, PathsTypedRelativeAreStoredInFull) {
  const std::string cd = "cd " + Quote(home.Path().string()) + " && ";
  CliRun r = RunCli(home, "list make --out l.vxl --share ./cave.gb", cd);
  ASSERT_EQ(r.status, 0) << r.err;
  // Shown from the root folder on purpose. A path stored as it was typed would be looked for
  // beneath / and the game would be gone; the full path is found from anywhere, and the ./ is no
  // longer in it.
  r = RunCli(home, "--json list show " + Quote((home / "l.vxl").string()), "cd / && ");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"file\":\"" + (home / "cave.gb").string() + "\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"share\":\"Yes\""), std::string::npos) << r.out;
  std::filesystem::create_directories(home / "roms");
  std::filesystem::copy_file(home / "cave.gb", home / "roms" / "x.gb");
  // The same rule for a scanned folder given as roms/, once in the printed rows and once in the
  // cache file, which later runs read from other places.
  r = RunCli(home, "--json scan --write-cache roms/", cd);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"file\":\"" + (home / "roms" / "x.gb").string() + "\""), std::string::npos)
      << r.out;
  EXPECT_NE(veltor::base::ReadFileBytes(home / "cache.dat", veltor::testing::kReadAll)
                .find((home / "roms" / "x.gb").string()),
            std::string::npos);
}

TEST_F(CliFixture, TheErrorReportCarriesTheRunsRealCountsAndItsClosingLineCountsTheError) {
  const std::string list = Quote((home / "l.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Rom()).status, 0);
  // The list was made while the file had 131072 bytes. Cutting it afterwards makes the build fail
  // in the middle of its work and not at the check of its arguments.
  std::filesystem::resize_file(home / "cave.gb", 40000);  // shorter than the list says
  const CliRun r = RunCli(
      home, "--debug-level 1 build --list " + list + " --out " + Quote((home / "x.gbc").string()));
  EXPECT_EQ(r.status, 1);
  const std::string debug =
      veltor::base::ReadFileBytes(home / "log.txt", veltor::testing::kReadAll);
  // The report is written while the run still goes on, so its counts have to be those of this run:
  // one game in the list. The closing line comes after it and must include the error that was just
  // reported.
  EXPECT_NE(debug.find("Nr of ROMs in MRL    :1\r\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("Last EEPROM type     :64\r\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("VELTOR end. 1 Runtime-error(s) occured.\r\n"), std::string::npos) << debug;
}

TEST(CliProgramFolder, ANewFolderWorksFromTheFirstRunAndReadersCreateNone) {
  TempDir root;
  // Only named here and not created, so that its existence afterwards shows what the program did.
  const std::filesystem::path fresh = root / "fresh";
  // Commands that only read files leave the disk alone.
  CliRun r = RunCliIn(fresh, "gg decode 01C-A4D-6E2");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(fresh));
  // Any other command seeds it with the installed menu ROM and title database.
  r = RunCliIn(fresh, "--json titledb lookup 95E3 33");
  // The answer of this look-up is not checked, since nothing has been seeded yet. What counts is
  // that it left no folder behind.
  EXPECT_FALSE(std::filesystem::exists(fresh));  // titledb reads, and creates nothing
  veltor::testing::WriteDemoRomSet(root / "roms");
  r = RunCliIn(fresh, "build --out " + Quote((root / "demo.gbc").string()) + " " +
                          Quote((root / "roms" / "cave_runner.gb").string()));
  EXPECT_EQ(r.status, 0) << r.err;
  // build is the first command here that needs the program folder. It is created and filled on the
  // way, with no separate set-up step.
  EXPECT_TRUE(std::filesystem::exists(fresh / "brismenu.gbc"));
  // The same question as before the build. It now finds the title in the database that the build
  // put into the folder, under the CRC 95E3 and CC 33 of the demo image.
  r = RunCliIn(fresh, "--json titledb lookup 95E3 33");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"title\":\"Cave Runner\""), std::string::npos) << r.out;
}

TEST_F(CliFixture, ConsoleRunsStoreNoWindowLayoutOfTheirOwn) {
  const std::string make = "list make --out " + Quote((home / "l.vxl").string()) + " " + Rom();
  ASSERT_EQ(RunCli(home, make).status, 0);
  std::string ini = veltor::base::ReadFileBytes(home / "settings.ini", veltor::testing::kReadAll);
  // A console run has no window, so it must not invent values for one. If it stored defaults, they
  // would take the place of the sizes that a window keeps in the same file.
  EXPECT_EQ(ini.find("\"width\""), std::string::npos) << ini;
  EXPECT_EQ(ini.find("SortGrid1_0"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("SplitHeight"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ROMList_Dir"), std::string::npos) << ini;  // what it knows is stored
  // What a window stored stays as it was.
  veltor::base::WriteFileAtomically(home / "settings.ini",
                                    "[Software\\VELTOR]\r\n\"width\"=dword:00000500\r\n"
                                    "[Software\\VELTOR\\ColumnWidths]\r\n"
                                    "\"SortGrid1_0\"=dword:00000077\r\n");
  ASSERT_EQ(RunCli(home, make).status, 0);
  ini = veltor::base::ReadFileBytes(home / "settings.ini", veltor::testing::kReadAll);
  // The run rewrites the whole file, so keys that it does not use have to be carried over with
  // their values.
  EXPECT_NE(ini.find("\"width\"=dword:00000500"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\"SortGrid1_0\"=dword:00000077"), std::string::npos) << ini;
}

// Adds what the commands about several games and the cartridge need: the demo images in roms and
// the menu ROM under the name that the program looks for. The base constructor has run before this
// one, so the folder and the empty title database are already there.
struct MultiRomCli : CliFixture {
  MultiRomCli() {
    veltor::testing::WriteDemoRomSet(home / "roms");
    std::filesystem::copy_file(VELTOR_MENU_ROM, home / "brismenu.gbc");
  }
  std::string Demo(const char* name) const { return Quote((home / "roms" / name).string()); }
};

TEST_F(MultiRomCli, VerifyJudgesGoodTruncatedAndCorruptedImages) {
  const std::filesystem::path good = home / "roms" / "cave_runner.gb";
  std::string bytes = veltor::base::ReadFileBytes(good, veltor::testing::kReadAll);
  // Two different kinds of damage. The short copy loses its second part, so it fails both the sum
  // and the declared size. The other keeps its length and has one bit flipped at 0x5000, well
  // behind the header, so only the sum can show it.
  veltor::base::WriteFileAtomically(home / "short.gb", bytes.substr(0, 65536));
  bytes[0x5000] = static_cast<char>(bytes[0x5000] ^ 0x40);
  veltor::base::WriteFileAtomically(home / "flipped.gb", bytes);

  CliRun r = RunCli(home, "verify " + Quote(good.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  Global checksum: 0x95E3 stored, 0x95E3 computed: OK\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  Verdict: good\n"), std::string::npos) << r.out;

  // Three bad files in one run: the verdicts go on after the first, and each file is named with
  // its own reasons.
  r = RunCli(home, "verify " + Quote((home / "short.gb").string()) + " " +
                       Quote((home / "flipped.gb").string()) + " " +
                       Quote((home / "gone.gb").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("WARNING: " + (home / "short.gb").string() +
                       " is suspect: the global checksum does not match; the file is shorter "
                       "than the ROM size the header declares.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("WARNING: " + (home / "flipped.gb").string() +
                       " is suspect: the global checksum does not match.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find((home / "gone.gb").string()), std::string::npos) << r.err;

  // Our own MultiROM: its global checksum is the menu's, shown and not judged; its file holds
  // only what the games fill. Cut inside the last game, it is suspect.
  const std::string image = (home / "multi.gbc").string();
  ASSERT_EQ(RunCli(home, "build --out " + Quote(image) + " " + Demo("cave_runner.gb") + " " +
                             Demo("moon_farm.gbc"))
                .status,
            0);
  r = RunCli(home, "--json verify " + Quote(image));
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  // The checksum field of a MultiROM belongs to the menu and not to the finished image, so
  // comparing it would make a good image look bad. JSON says outright that it was not judged.
  EXPECT_NE(r.out.find("\"globalChecksumJudged\":false,\"multiRom\":true"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"suspect\":false,\"problems\":[]"), std::string::npos) << r.out;
  const std::string whole = veltor::base::ReadFileBytes(image, veltor::testing::kReadAll);
  // 0x18000 is 98304 bytes, three units of 32768. As the checksum is not judged for a MultiROM,
  // the cut has to be found by comparing the file's length with what its menu lists.
  veltor::base::WriteFileAtomically(image, whole.substr(0, 0x18000));
  r = RunCli(home, "verify " + Quote(image));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the file ends before the last game of its menu"), std::string::npos)
      << r.err;
}

TEST_F(MultiRomCli, ListMakeShowAndBuild) {
  const std::string list = Quote((home / "games.vxl").string());
  CliRun r = RunCli(home, "list make --out " + list + " --share " + Demo("cave_runner.gb") + " " +
                              Demo("moon_farm.gbc") + " " + Demo("broken_logo.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  // An image that is not valid does not spoil the list: it is left out with a message and the run
  // still succeeds with the other two.
  EXPECT_NE(r.err.find("broken_logo.gb was left out"), std::string::npos) << r.err;

  r = RunCli(home, "--json list show " + list);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"title\":\"CAVE RUNNER     \""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"share\":\"Yes\""), std::string::npos);
  // The size is the stripped one, 98304, and not that of the file. The save memory of 64 and 256
  // kbit adds up to the 320 kbit that the build reports below.
  EXPECT_NE(r.out.find("\"sizeBytes\":98304,\"sramKbit\":64,\"patches\":[]"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"sramKbit\":256"), std::string::npos);

  const std::string out = (home / "multi.gbc").string();
  r = RunCli(home, "--json build --cart 16 --list " + list + " --out " + Quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  // The numbers belong together: 14 units of 256 kbit are 3.5 Mbit, which leaves 12.5 of the 16
  // Mbit that were asked for. One save bank holds 64 kbit, so the two games take 1 and 4, five in
  // all.
  EXPECT_EQ(r.out, "{\"out\":\"" + out +
                       "\",\"games\":2,\"units\":14,\"sramBanks\":5,\"romLine\":\"ROM: 3.5 Mbit "
                       "used. 12.5 MBit free.\",\"ramLine\":\"RAM: 320 kbit SRAM used.\"}\n");
  // The file ends with the last unit used and is not filled up to the size of the cartridge.
  EXPECT_EQ(std::filesystem::file_size(out), 14u * 32768);
  EXPECT_NE(r.err.find("MultiROM saved to " + out), std::string::npos);
  // The bundled menu says in one line that it starts no games on a cartridge.
  const std::string note =
      "MultiROM saved to " + out +
      "\nNote: this MultiROM's menu shows and previews the games, but does not start them on a "
      "cartridge.\n";
  EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
}

TEST_F(MultiRomCli, BuildFromFilesAndItsRefusals) {
  const std::string out = (home / "multi.gbc").string();
  CliRun r = RunCli(home, "build --out " + Quote(out) + " --advanced-menu off --fore '#313131' " +
                              Demo("pixel_garden.gb") + " " + Demo("tetro_drop.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ROM: 1 Mbit used."), std::string::npos) << r.out;
  const std::string image = veltor::base::ReadFileBytes(out, veltor::testing::kReadAll);
  EXPECT_EQ(image[0x20], 0);
  // #313131 sets red, green and blue to 31 each. Packed into 15 bits, that is 31 + 31 * 32 + 31 *
  // 1024 = 32767, or 0x7FFF, and the low byte is stored first: FF 7F.
  EXPECT_EQ(image.substr(0x21, 2), "\xFF\x7F");
  EXPECT_EQ(image[0x4000], 2);

  // Two 256-kbit games on a 4 Mbit cartridge: refused, nothing written.
  r = RunCli(home, "build --cart 4 --out " + Quote((home / "none.gbc").string()) + " " +
                       Demo("moon_farm.gbc") + " " + Demo("deep_reef.gb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: Too much SRAM used."), std::string::npos) << r.err;
  // Refused as a whole: no shortened image with only the first game is left behind.
  EXPECT_FALSE(std::filesystem::exists(home / "none.gbc"));

  // A menu ROM cut short in the program folder: the error report, no image.
  veltor::base::WriteFileAtomically(home / "brismenu.gbc", "not a menu");
  r = RunCli(home,
             "build --out " + Quote((home / "none.gbc").string()) + " " + Demo("pixel_garden.gb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("brismenu.gbc"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(home / "none.gbc"));

  // The menu ROM is still the broken one at this point, and these commands give 2 all the same, so
  // a wrong command line is reported ahead of any trouble with the files.
  for (const char* args : {"build", "build --out x", "build --out x --cart 8 a.gb",
                           "build --out x --list l.vxl a.gb", "list", "list show", "list make"}) {
    EXPECT_EQ(RunCli(home, args).status, 2) << args;
  }
  EXPECT_EQ(RunCli(home, "list show " + Quote((home / "nothing.vxl").string())).status, 1);
}

// The console remembers the cartridge's size where the window does, in the settings record: a
// command that found a flash cartridge stores its size, a size that a command names (build's
// --cart) or a command without the linker leaves it.
TEST_F(MultiRomCli, TheCartridgeSizeIsRememberedAsTheWindowRemembersIt) {
  // Opens the settings file anew for each call, so it sees what the last run wrote and not a value
  // kept in memory. -1 stands for a key that is missing or holds something other than a number.
  const auto stored = [&] {
    const veltor::base::IniSettingsStore store(home / "settings.ini", {});
    const auto v = store.Read("", "LastEEPROM_type");
    return v && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : -1;
  };
  const std::string list = Quote((home / "one.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Demo("tetro_drop.gb")).status, 0);
  // The order matters, because each step starts from what the one before it stored. The first two
  // find flash cartridges and set 4 and then 16. The other three must leave the 16 alone: a build
  // that names 64, a plain cartridge and a command that does not touch the linker.
  const struct {
    std::string args;
    int remembered;
  } steps[] = {
      {"--virtual-cart flash4 sram list", 4},
      {"--no-sram-backup --virtual-cart flash16 flash-multirom --list " + list, 16},
      {"build --cart 64 --list " + list + " --out " + Quote((home / "b.gbc").string()), 16},
      {"--virtual-cart " + Quote("rom:" + (home / "roms" / "cave_runner.gb").string()) +
           " sram list",
       16},  // a plain cartridge
      {"list show " + list, 16},
  };
  for (const auto& step : steps) {
    // The exit status is not looked at here; the test is about the stored number alone.
    RunCli(home, step.args);
    EXPECT_EQ(stored(), step.remembered) << step.args;
  }
}

TEST_F(MultiRomCli, LinkerDetectFlashAndFlashMultiRom) {
  CliRun r = RunCli(home, "--json --stats linker detect");
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the beginning is compared, because the access counts that follow are no part of what is
  // promised. 16 Mbit are 2097152 bytes, which gives the 128 banks of 16384.
  EXPECT_EQ(r.out.rfind("{\"linkerUsable\":true,\"port\":\"$0378/EPP\",\"virtual\":true,"
                        "\"cartSizeMbit\":16,\"cartBankCount\":128,\"stats\":{\"accesses\":",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.err.find("16 MBit catridge detected."), std::string::npos);

  r = RunCli(home,
             "--json --virtual-mode spp --virtual-cart flash4 flash " + Demo("cave_runner.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Six banks of 16384 bytes are 98304, the stripped size of the image. The part without content
  // is not flashed, and so the comparison with the chip below covers those bytes only.
  EXPECT_EQ(
      r.out,
      "{\"result\":\"MultiROM flashed OK\",\"virtual\":true,\"banks\":6,\"failedBank\":null}\n");
  EXPECT_NE(r.err.find("Using SPP-mode."), std::string::npos);
  const std::string chip =
      veltor::base::ReadFileBytes(home / "virtual" / "flash4.gbc", veltor::testing::kReadAll);
  const std::string rom =
      veltor::base::ReadFileBytes(home / "roms" / "cave_runner.gb", veltor::testing::kReadAll);
  EXPECT_EQ(chip.substr(0, 98304), rom.substr(0, 98304));

  // The linker goes away in the middle: named as gone at some bank, never success.
  r = RunCli(home, "--json --no-sram-backup --virtual-fault vanish-after=150000 flash " +
                       Demo("cave_runner.gb"));
  // A linker that disappears must not look like a bad chip. The checks below want the real cause
  // named, and neither a write error nor a success line.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"result\":\"Paravox not answering\""), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(": Paravox not answering (virtual cartridge)."), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("EEPROM write Error"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("MultiROM flashed OK"), std::string::npos);

  // A list that fits 16 Mbit, flashed; the chip then holds what `build` writes.
  const std::string list = Quote((home / "small.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " --share " + Demo("cave_runner.gb") + " " +
                             Demo("moon_farm.gbc") + " " + Demo("tetro_drop.gb"))
                .status,
            0);
  r = RunCli(home, "flash-multirom --list " + list);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("MultiROM flashed OK"), std::string::npos);
  ASSERT_EQ(RunCli(home, "build --cart 16 --list " + list + " --out " +
                             Quote((home / "same.gbc").string()))
                .status,
            0);
  const std::string image =
      veltor::base::ReadFileBytes(home / "same.gbc", veltor::testing::kReadAll);
  // The chip's file may be longer than the image, so only as many bytes as the image has are
  // compared. Flashing and building go through different commands, and this holds them to the same
  // result for the same list and cartridge size.
  const std::string flashed =
      veltor::base::ReadFileBytes(home / "virtual" / "flash16.gbc", veltor::testing::kReadAll);
  EXPECT_EQ(flashed.substr(0, image.size()), image);

  for (const char* args :
       {"linker", "linker probe", "flash", "flash a b", "--linker lpt linker detect",
        "--port zz linker detect", "--virtual-cart flash8 linker detect"}) {
    EXPECT_EQ(RunCli(home, args).status, 2) << args;
  }
  // Unlike the options above, an unknown fault gives 1 and not 2.
  EXPECT_EQ(RunCli(home, "--virtual-fault nonsense=1 linker detect").status, 1);
}

// With a full disk (the virtual cartridge's file on /dev/full) a flash is no success: no OK line,
// the failure names the file and the reason, exit status 1.
TEST_F(MultiRomCli, AFlashIsOkOnlyOnceTheVirtualCartridgeIsSaved) {
  const std::string list = Quote((home / "full.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Demo("cave_runner.gb")).status, 0);
  std::filesystem::create_directories(home / "virtual");
  // /dev/full takes no data: each write to it fails with no space left. The folder is made
  // beforehand because the link has to be in place before the program looks for the cartridge's
  // file.
  std::filesystem::create_symlink("/dev/full", home / "virtual" / "flash16.gbc");
  for (const std::string& args :
       {"--json flash-multirom --list " + list, "flash " + Demo("cave_runner.gb")}) {
    // Without the backup step the flash itself is the only thing that can fail here.
    const CliRun r = RunCli(home, "--no-sram-backup " + args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err.find("MultiROM flashed OK"), std::string::npos) << args << "\n" << r.err;
    EXPECT_NE(
        r.err.find("Flashing failed: Cannot write " + (home / "virtual" / "flash16.gbc").string() +
                   ": No space left on device (virtual cartridge)."),
        std::string::npos)
        << args << "\n"
        << r.err;
  }
  // A save loaded onto the cartridge, or a backup restored, is done only once its SRAM file is.
  std::filesystem::remove(home / "virtual" / "flash16.gbc");
  // With the link removed, the cartridge can be saved again. This flash gives it a MultiROM with a
  // game whose save can be read in the next step and loaded back later.
  ASSERT_EQ(RunCli(home, "flash-multirom --list " + list).status, 0);
  ASSERT_EQ(RunCli(home, "sram save 1 " + Quote((home / "c.sav").string())).status, 0);
  std::filesystem::remove(home / "virtual" / "flash16.sram");
  // Now only the SRAM file is on the full device, so the flash content stays readable and the
  // failure comes from storing the save.
  std::filesystem::create_symlink("/dev/full", home / "virtual" / "flash16.sram");
  CliRun r = RunCli(home, "sram load 1 " + Quote((home / "c.sav").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("SRAM transferred"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("SRAM transfer failed: Cannot write " +
                       (home / "virtual" / "flash16.sram").string() +
                       ": No space left on device (virtual cartridge)."),
            std::string::npos)
      << r.err;
  r = RunCli(home, "--json sram backups");
  // Takes the first file name out of the JSON, up to the closing quote. 8 is the length of the
  // searched text. When nothing is found, the addition wraps around, so the check below compares
  // with npos plus the same 8.
  const std::size_t at = r.out.find("\"file\":\"") + 8;
  ASSERT_NE(at, std::string::npos + 8) << r.out;
  r = RunCli(home, "sram restore " + Quote(r.out.substr(at, r.out.find('"', at) - at)));
  EXPECT_EQ(r.status, 1);
  // The line that tells of a restored save must not appear, as the restored bytes never reached
  // the file.
  EXPECT_EQ(r.err.find("SRAM restored from"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

// Program files that are there but cannot be read are kept beside themselves and named, with
// what was dropped, before the command could replace them.
TEST_F(MultiRomCli, DamagedProgramFilesAreKeptAndNamed) {
  const std::string settings = "[Software\\VELTOR]\r\n\x01garbage\r\n";
  const std::string patches = "VELTOR v1.0 Patch Data\r\n!!! Do not modify !!!\r\n95E333 7\r\n";
  const std::string list = "nothing like a list\r\n";
  // The length is given because the text starts with two NUL bytes: 2 and 7 make 9.
  const std::string cache("\0\0 binary", 9);
  const std::pair<const char*, const std::string*> files[] = {{"settings.ini", &settings},
                                                              {"patch.dat", &patches},
                                                              {"bad.vxl", &list},
                                                              {"cache.dat", &cache}};
  // The damaged files are written as they are, and their bytes are kept here to be compared with
  // the copies at the end.
  for (const auto& [name, bytes] : files) veltor::base::WriteFileAtomically(home / name, *bytes);
  veltor::base::WriteFileAtomically(home / "USER.INI", "");
  // One byte more than 64 MiB. Resizing makes the file large without any content having to be
  // written, and its size alone makes it unreadable for the program.
  std::filesystem::resize_file(home / "USER.INI", (64u << 20) + 1);
  // Two runs share the work. Showing the list brings up the settings, the patches, the list and
  // USER.INI; the cache is read only by the scan that asks for it.
  const CliRun shown = RunCli(home, "list show " + Quote((home / "bad.vxl").string()));
  EXPECT_EQ(shown.status, 1);
  const CliRun scanned =
      RunCli(home, "scan --use-cache --write-cache " + Quote((home / "roms").string()));
  // A damaged cache can be made again from the games, so the scan reports it and still succeeds.
  // The list above is itself what was asked for, and its loss fails the run.
  EXPECT_EQ(scanned.status, 0) << scanned.err;
  const std::pair<const char*, const char*> expected[] = {
      {"settings.ini", "1 line that is no setting"},
      {"patch.dat", "every patch (the file has no end of its assignments)"},
      {"bad.vxl", "the whole list"},
      {"USER.INI", "every title and palette entry in it"},
      {"cache.dat", "the whole cache (its games are read again)"}};
  for (const auto& [name, dropped] : expected) {
    // The message about the cache is looked for in the scan's output and the others in that of the
    // list command.
    const std::string& err = std::string(name) == "cache.dat" ? scanned.err : shown.err;
    const std::string head = "WARNING: " + (home / name).string() +
                             " is damaged; dropped: " + dropped + ". The damaged file is kept as ";
    const std::size_t at = err.find(head);
    ASSERT_NE(at, std::string::npos) << name << "\n" << err;
    const std::size_t from = at + head.size();
    // The copy's name runs to a full stop followed by a line end. A full stop alone would not do,
    // since the names contain some themselves, as in settings.ini.damaged-.
    const std::filesystem::path copy = err.substr(from, err.find(".\n", from) - from);
    EXPECT_EQ(copy.parent_path(), home.Path()) << copy;
    EXPECT_EQ(copy.filename().string().rfind(std::string(name) + ".damaged-", 0), 0u) << copy;
    if (std::string(name) == "USER.INI") {
      // Only the size is compared for this one, as it has no kept bytes in the table above.
      EXPECT_EQ(std::filesystem::file_size(copy), (64u << 20) + 1);
    } else {
      for (const auto& [file, bytes] : files) {
        if (std::string(file) == name) {
          EXPECT_EQ(veltor::base::ReadFileBytes(copy, veltor::testing::kReadAll), *bytes) << name;
        }
      }
    }
  }
  // The scan wrote the cache anew; its damaged bytes live on in the copy only.
  EXPECT_NE(veltor::base::ReadFileBytes(home / "cache.dat", veltor::testing::kReadAll), cache);
}

// Nothing virtual passes for the real linker: without --linker the real ports are used (none
// answers here, and no virtual cartridge is made); asked for, the virtual linker says so in every
// outcome, in text and in JSON.
TEST_F(MultiRomCli, TheVirtualLinkerOnlyWhenAskedForAndThenItSaysSo) {
  CliRun r = RunCliOnRealPorts(home, "linker detect");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("Virtual"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Virtual"), std::string::npos) << r.err;
  r = RunCliOnRealPorts(home, "flash " + Demo("cave_runner.gb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("flashed OK"), std::string::npos) << r.err;
  // A virtual cartridge keeps its chip as a file in this folder, so the missing folder shows that
  // the flash did not quietly go to one.
  EXPECT_FALSE(std::filesystem::exists(home / "virtual"));

  r = RunCli(home, "linker detect");
  ASSERT_EQ(r.status, 0) << r.err;
  // Compared as a whole, since both lines must carry the word virtual: the linker's name as well
  // as the cartridge.
  EXPECT_EQ(r.out,
            "Paravox: Virtual Paravox $0378/EPP\nCartridge: 16 Mbit flash (virtual cartridge)\n");
  r = RunCli(home, "--no-sram-backup flash " + Demo("cave_runner.gb"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The line ends of both sides belong to the searched text, so the success message has to be a
  // line of its own with the note at its end.
  EXPECT_NE(r.err.find("\nMultiROM flashed OK (virtual cartridge)\n"), std::string::npos) << r.err;
  r = RunCli(home, "--json dump " + Quote((home / "back.gb").string()) + " --banks 2");
  ASSERT_EQ(r.status, 0) << r.err;
  // The note appears in the log line for a person, while the JSON keeps the plain outcome and
  // tells the same in a field of its own.
  EXPECT_NE(r.err.find("Dump OK (virtual cartridge)."), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\"outcome\":\"Dump OK.\",\"virtual\":true"), std::string::npos) << r.out;
  r = RunCli(home, "--json --no-sram-backup --virtual-fault vanish-after=150000 flash " +
                       Demo("cave_runner.gb"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(": Paravox not answering (virtual cartridge).\n"), std::string::npos)
      << r.err;

  // The setting of its own asks for it too, at the port the stored choice names ($278).
  veltor::base::WriteFileAtomically(home / "settings.ini",
                                    "[Software\\VELTOR]\r\n\"VirtualParavox\"=dword:00000001\r\n"
                                    "\"ScanMethod\"=dword:00000003\r\n\r\n");
  // No linker option is given here, so the stored setting alone turns the virtual linker on.
  r = RunCliOnRealPorts(home, "--json linker detect");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"linkerUsable\":true,\"port\":\"$0278/EPP\",\"virtual\":true,", 0), 0u)
      << r.out;
  EXPECT_NE(r.err.find("Virtual Paravox at $0278"), std::string::npos) << r.err;
  // ... and "no linker" stays no linker, virtual or not.
  veltor::base::WriteFileAtomically(home / "settings.ini",
                                    "[Software\\VELTOR]\r\n\"VirtualParavox\"=dword:00000001\r\n"
                                    "\"ScanMethod\"=dword:00000005\r\n\r\n");
  EXPECT_EQ(RunCliOnRealPorts(home, "linker detect").status, 1);
}

TEST_F(MultiRomCli, FailuresNameTheFileAndTheReason) {
  const std::string gone = Quote((home / "gone.vxl").string());
  // Three commands that read a list, with one file that is missing. They must give the same
  // message, whichever of them meets the problem.
  for (const std::string& args :
       {"build --list " + gone + " --out " + Quote((home / "x.gbc").string()),
        "flash-multirom --list " + gone, "list show " + gone}) {
    const CliRun r = RunCli(home, args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("ERROR: Cannot read the list " + (home / "gone.vxl").string() +
                         ": no such file."),
              std::string::npos)
        << args << "\n"
        << r.err;
  }
  // A list that is a FIFO (or a folder) is refused before anything opens it: opening a FIFO
  // would wait for a writer for ever. `timeout` ends a run that hangs, which then fails here.
  ASSERT_EQ(mkfifo((home / "fifo.vxl").c_str(), 0600), 0);
  std::filesystem::create_directory(home / "folder.vxl");
  for (const char* name : {"fifo.vxl", "folder.vxl"}) {
    const std::string special = Quote((home / name).string());
    // Each kind of special file is tried with the four commands that take a list, since one
    // command that opened the FIFO first would hang on it.
    for (const std::string& args :
         {"list show " + special,
          "build --list " + special + " --out " + Quote((home / "x.gbc").string()),
          "flash-multirom --list " + special,
          "preview --list " + special + " --png " + Quote((home / "x.png").string())}) {
      const CliRun r = RunCli(home, args, "timeout 1 ");
      // A run stopped by timeout ends with 124, so the comparison with 1 also catches one that
      // hung.
      EXPECT_EQ(r.status, 1) << args;
      EXPECT_NE(r.err.find("ERROR: Cannot read the list " + (home / name).string() +
                           ": not a regular file."),
                std::string::npos)
          << args << "\n"
          << r.err;
    }
  }
  CliRun r = RunCli(home, "header " + Quote((home / "typo.gb").string()));
  EXPECT_NE(r.err.find("ERROR: Cannot read " + (home / "typo.gb").string() + ": no such file."),
            std::string::npos)
      << r.err;
  r = RunCli(home, "scan " + Quote((home / "no-such-folder").string()));
  EXPECT_NE(r.err.find("WARNING: " + (home / "no-such-folder").string() + " does not exist."),
            std::string::npos)
      << r.err;
  // A list entry whose file is gone is named as it is left out.
  const std::string list = Quote((home / "l.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Demo("cave_runner.gb") + " " +
                             Demo("moon_farm.gbc"))
                .status,
            0);
  // Removed after the list was made, so the list is sound and only its target is gone.
  std::filesystem::remove(home / "roms" / "moon_farm.gbc");
  r = RunCli(home, "list show " + list);
  EXPECT_NE(r.err.find("WARNING: " + (home / "roms" / "moon_farm.gbc").string() +
                       " is gone; its entry was left out of the list."),
            std::string::npos)
      << r.err;
  // flash-multirom's --json is one document with the capacity lines and the stats in it.
  r = RunCli(home, "--json --stats flash-multirom --list " + list);
  // One game of two is left, and the flash goes on with it and succeeds.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"romLine\":\"ROM: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\"flashed\":true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"stats\":{\"accesses\":"), std::string::npos) << r.out;
  // A single line end means a single document. Printing the capacity lines, the result and the
  // stats each on their own would give several.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  // A save file that cannot be read: the log's number, and the reason in words beside it.
  r = RunCli(home, "sram load 1 " + Quote((home / "none.sav").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("IO-Error 2 reading SRAM-file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ERROR: Cannot open " + (home / "none.sav").string()), std::string::npos)
      << r.err;
}

TEST_F(MultiRomCli, LongWorkShowsItsPaceOnATerminalAndNothingInAPipe) {
  const std::string list = Quote((home / "p.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Demo("cave_runner.gb")).status, 0);
  // In a pipe: no progress line, no carriage return.
  CliRun r = RunCli(home, "flash-multirom --list " + list);
  ASSERT_EQ(r.status, 0) << r.err;
  // The progress line is redrawn in place by a carriage return, so a single one in piped output
  // would show that it was printed where nobody can watch it.
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  // On a terminal (script gives the command one): bank n of N, speed and time left.
  const std::string cmd =
      "script -qefc " +
      Quote(std::string(VELTOR_CLI_PATH) + " --home " + Quote(home.Path().string()) +
            " --linker virtual dump " + Quote((home / "d.gb").string()) + " --banks 8") +
      " /dev/null";
  std::string out;
  // If the pipe cannot be opened, out stays empty and the checks below fail, so no check is needed
  // here.
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  // The last redraw has to show the end of the work, bank 8 of 8, and not stop at the one before
  // it.
  EXPECT_NE(out.find("bank 8 of 8  100 %"), std::string::npos) << out;
  EXPECT_NE(out.find(" KiB/s "), std::string::npos) << out;
  EXPECT_NE(out.find(" left"), std::string::npos) << out;
  EXPECT_NE(out.find("Dump OK (virtual cartridge)."), std::string::npos) << out;
}

TEST_F(MultiRomCli, EveryCommandsJsonIsOneDocumentOnStdout) {
  const std::string list = Quote((home / "j.vxl").string());
  const std::string image = Quote((home / "j.gbc").string());
  // The order is part of the test, because later commands use what earlier ones made: list make
  // writes the list that build turns into the image, and flash takes that image. flash-multirom
  // puts the game on the cartridge whose save is stored to j.sav and then loaded back from there.
  const std::string commands[] = {
      "header " + Demo("cave_runner.gb"),
      "strip " + Demo("cave_runner.gb"),
      "scan " + Quote((home / "roms").string()),
      "gg decode 01C-A4D-6E2",
      "gg apply " + Demo("cave_runner.gb") + " " + Quote((home / "gg.gb").string()) + " 01C-A4D",
      "list make --out " + list + " " + Demo("cave_runner.gb"),
      "list show " + list,
      "build --out " + image + " --list " + list,
      "linker detect",
      "flash " + image,
      "flash-multirom --list " + list,
      "sram list",
      "sram save 1 " + Quote((home / "j.sav").string()),
      "sram load 1 " + Quote((home / "j.sav").string()),
      "dump " + Quote((home / "jd.gb").string()) + " --banks 2",
      "cart header",
      "coled write --crc 95E3 --cc 33 --title Cave --cgb",
  };
  for (const auto& c : commands) {
    const CliRun r = RunCli(home, "--json " + c);
    EXPECT_EQ(r.status, 0) << c << "\n" << r.err;
    // Ends the test at once, because front() on an empty string is undefined.
    ASSERT_FALSE(r.out.empty()) << c;
    EXPECT_TRUE(r.out.front() == '{' || r.out.front() == '[') << c << ": " << r.out;
    // Together with the first character and the ending, one line end shows that no log line or
    // second document got onto stdout.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c << ": " << r.out;
    EXPECT_TRUE(r.out.ends_with("}\n") || r.out.ends_with("]\n")) << c << ": " << r.out;
  }
}

TEST_F(MultiRomCli, NoSaveIsLostAcrossAFlashThatMovesTheSaves) {
  // A MultiROM whose first game keeps its save in bank 0.
  const std::string first = Quote((home / "first.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + first + " " + Demo("cave_runner.gb")).status, 0);
  // Flashed without a backup, so the first one is made by the load below.
  ASSERT_EQ(RunCli(home, "--no-sram-backup flash-multirom --list " + first).status, 0);
  // 8192 bytes are the 64 kbit of this game's save. They hold one repeated value, so the bytes can
  // be told from what was on the cartridge before.
  veltor::base::WriteFileAtomically(home / "cave.sav", std::string(8192, '\x5A'));
  CliRun r = RunCli(home, "sram load 1 " + Quote((home / "cave.sav").string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("SRAM backed up to " + (home / "backup" / "sram").string()),
            std::string::npos)
      << r.err;  // the load kept what was there before it
  // The cartridge's whole save memory as it is after the load. The backup and the later restore
  // are both measured against it.
  const std::string before =
      veltor::base::ReadFileBytes(home / "virtual" / "flash16.sram", veltor::testing::kReadAll);

  // Another list gives bank 0 to another game: the flash keeps the whole SRAM first.
  const std::string second = Quote((home / "second.vxl").string());
  // moon_farm now comes first and gets bank 0, where the save of cave_runner lies. Without a
  // backup, the game's new place would no longer lead to its old save.
  ASSERT_EQ(RunCli(home, "list make --out " + second + " " + Demo("moon_farm.gbc") + " " +
                             Demo("cave_runner.gb"))
                .status,
            0);
  r = RunCli(home, "flash-multirom --list " + second);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli(home, "--json sram backups");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"cartridge\":\"VELTOR MENU\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CAVE RUNNER (64 kBit, bank 0, slot 0)"), std::string::npos) << r.out;
  // The newest backup is the one the second flash took: it holds the loaded save.
  const std::size_t at = r.out.find("\"file\":\"") + 8;
  const std::string newest = r.out.substr(at, r.out.find('"', at) - at);
  // Compares the complete memory and not only the game's part, so bytes outside any known save are
  // covered as well.
  EXPECT_EQ(veltor::base::ReadFileBytes(newest, veltor::testing::kReadAll), before);
  // Restored whole, verified (after keeping what is there now).
  r = RunCli(home, "sram restore " + Quote(newest));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      veltor::base::ReadFileBytes(home / "virtual" / "flash16.sram", veltor::testing::kReadAll),
      before);
  // A backup that cannot be read stops the write; --no-sram-backup goes on without one.
  r = RunCli(home, "--virtual-fault unstable-sram-bank=3 flash-multirom --list " + first);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: The cartridge's SRAM could not be backed up (bank 3 does not "
                       "read the same twice); nothing was written."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("MultiROM flashed OK"), std::string::npos);
  // The same fault on the same bank: only the option differs, so it was the backup and not the
  // flash that stopped the run before.
  r = RunCli(
      home, "--no-sram-backup --virtual-fault unstable-sram-bank=3 flash-multirom --list " + first);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(MultiRomCli, SramAndDump) {
  const std::string list = Quote((home / "saves.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Demo("cave_runner.gb") + " " +
                             Demo("moon_farm.gbc"))
                .status,
            0);
  ASSERT_EQ(RunCli(home, "flash-multirom --list " + list).status, 0);
  CliRun r = RunCli(home, "--json sram list");
  ASSERT_EQ(r.status, 0) << r.err;
  // Banks are handed out in the order of the list. The first game needs one bank and gets 0; the
  // second starts at 1 and its 256 kbit take four, up to bank 4.
  EXPECT_EQ(
      r.out,
      "[{\"row\":1,\"title\":\"CAVE RUNNER       \",\"size\":\"64 kBit\",\"type\":3,"
      "\"bank\":0,\"slot\":0},{\"row\":2,\"title\":\"MOON FARM      \xE2\x82\xAC  \",\"size\":"
      "\"256 kBit\",\"type\":4,\"bank\":1,\"slot\":0}]\n");
  const std::string save = (home / "cave.sav").string();
  veltor::base::WriteFileAtomically(save, std::string(8192, '\x5A'));
  r = RunCli(home, "sram load 1 " + Quote(save));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("64 kbit SRAM transferred from \"cave.sav\" to \"CAVE RUNNER\" (virtual "
                       "cartridge)."),
            std::string::npos)
      << r.err;
  // Reading the save back into another file closes the circle: what was loaded must come out
  // unchanged.
  r = RunCli(home, "sram save 1 " + Quote((home / "back.sav").string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "back.sav", veltor::testing::kReadAll),
            std::string(8192, '\x5A'));
  // There are two rows only, so 9 is a sound number without a game and gives 1. A row that is no
  // number is wrong usage and gives 2, as the list at the end of this test shows.
  EXPECT_EQ(RunCli(home, "sram save 9 " + Quote(save)).status, 1);

  r = RunCli(home, "--json dump " + Quote((home / "d.gb").string()) + " --banks 3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"report\":{\"file\":\"/", 0), 0u) << r.out;
  // Three banks of 16384 are 49152 bytes. The file is named a second time behind the report, next
  // to the outcome.
  EXPECT_NE(r.out.find("},\"banks\":3,\"bytes\":49152,\"file\":\"" + (home / "d.gb").string() +
                       "\",\"outcome\":\"Dump OK.\",\"virtual\":true}\n"),
            std::string::npos)
      << r.out;
  // A folder for OUT: the file is named as the dumper's save dialog would propose it.
  r = RunCli(home, "--json dump " + Quote(home.Path().string()) + " --banks 1 --header-title");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"file\":\"" + home.Path().string() + "/"), std::string::npos) << r.out;

  // An ordinary cartridge of four banks, dumped with three.
  r = RunCli(home, "--virtual-cart rom:" + Demo("tetro_drop.gb") + " --json cart header");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"title\":\"Title: TETRO DROP      \""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"banks\":4"), std::string::npos) << r.out;
  r = RunCli(home, "--virtual-cart rom:" + Demo("tetro_drop.gb") + " dump " +
                       Quote((home / "t.gb").string()) + " --banks 3");
  // A dump of fewer banks than the game has is a success when it was asked for; the report then
  // judges the file it produced.
  ASSERT_EQ(r.status, 0) << r.err;
  // The report follows "Dump OK.": three banks of a four-bank game are a short dump.
  EXPECT_LT(r.err.find("Dump OK (virtual cartridge)."),
            r.err.find("WARNING: " + (home / "t.gb").string() +
                       " is suspect: the file is shorter than the ROM "
                       "size the header declares."))
      << r.err;
  EXPECT_NE(r.out.find("  Verdict: suspect"), std::string::npos) << r.out;
  // The three banks must be the first 49152 bytes of the cartridge's image, with nothing moved or
  // left out.
  EXPECT_EQ(veltor::base::ReadFileBytes(home / "t.gb", veltor::testing::kReadAll),
            veltor::base::ReadFileBytes(home / "roms" / "tetro_drop.gb", veltor::testing::kReadAll)
                .substr(0, 49152));
  r = RunCli(home, "--virtual-cart rom:" + Demo("tetro_drop.gb") +
                       " --virtual-fault read-flip=0.01 dump " + Quote((home / "t.gb").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Dumping failed, verify error (virtual cartridge)."), std::string::npos);
  for (const char* args : {"sram", "sram save x f", "dump", "dump a --banks 0", "cart"}) {
    EXPECT_EQ(RunCli(home, args).status, 2) << args;
  }
}

// A save or dump that fails its verify never replaces the good file at its name: what was read
// goes beside it, named in the log and the JSON.
TEST_F(MultiRomCli, AFailedSaveOrDumpLeavesTheGoodFile) {
  const std::string list = Quote((home / "saves.vxl").string());
  ASSERT_EQ(RunCli(home, "list make --out " + list + " " + Demo("cave_runner.gb") + " " +
                             Demo("moon_farm.gbc"))
                .status,
            0);
  // The cartridge needs games with saves on it before either command has something to read.
  ASSERT_EQ(RunCli(home, "flash-multirom --list " + list).status, 0);
  // One pair of commands for each case: the fault fits what the command reads. Row 2 has its save
  // in banks 1 to 4, so an unstable bank 3 lies within it. failedName is where the doubtful bytes
  // are to go, next to the good file.
  struct Case {
    std::string command;  // with the target's place marked by FILE
    std::string fault;
    const char* name;
    const char* failedName;
  } cases[] = {
      {"sram save 2 FILE", "unstable-sram-bank=3", "good.sav", "good (failed).sav"},
      {"dump FILE --banks 8", "read-flip=0.01", "good.gb", "good (failed).gb"},
  };
  for (const Case& c : cases) {
    const auto target = home / c.name;
    std::string command = c.command;
    // Replaces the four letters of FILE by the quoted target, so that the same command can be run
    // with and without the fault.
    command.replace(command.find("FILE"), 4, Quote(target.string()));
    // First run without a fault, to have a good file at the name. Its bytes are kept for the
    // comparison.
    CliRun r = RunCli(home, "--json " + command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.err;
    const std::string good = veltor::base::ReadFileBytes(target, veltor::testing::kReadAll);
    r = RunCli(home, "--json --virtual-fault " + c.fault + " " + command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(veltor::base::ReadFileBytes(target, veltor::testing::kReadAll), good) << command;
    const auto failed = home / c.failedName;
    // The copy is as long as the good file, so the attempt was kept whole and not cut off at the
    // first difference.
    EXPECT_EQ(veltor::base::ReadFileBytes(failed, veltor::testing::kReadAll).size(), good.size())
        << command;
    EXPECT_NE(r.err.find(" went to \"" + failed.string() + "\"; \"" + target.string() +
                         "\" was left as it was."),
              std::string::npos)
        << command << "\n"
        << r.err;
    EXPECT_NE(r.out.find("\"failedCopy\":\"" + failed.string() + "\""), std::string::npos)
        << command << "\n"
        << r.out;
  }
}

TEST_F(CliFixture, ColourEditorWriteAndEmulator) {
  CliRun r = RunCli(home,
                    "coled write --crc 9c3f --cc 2a --title 'Cave Runner DX' --bg "
                    "'#010203 #040506 #070809 #993131'");
  ASSERT_EQ(r.status, 0) << r.err;
  // The CRC and CC were typed in small letters and come out in capitals, the form in which they
  // also go into USER.INI.
  EXPECT_EQ(r.out, "USER.INI: \"Cave Runner DX\" for 9C3F/2A\n");
  const std::string ini = veltor::base::ReadFileBytes(home / "USER.INI", veltor::testing::kReadAll);
  EXPECT_NE(ini.find("CRC: 0x9C3F/0x2A\r\nBGPalette: #010203 #040506 #070809 #313131\r\n"),
            std::string::npos)
      << ini;  // 99 normalised to 31
  r = RunCli(home, "--json titledb lookup 9C3F 2A");
  EXPECT_NE(r.out.find("\"title\":\"Cave Runner DX\""), std::string::npos) << r.out;
  r = RunCli(home, "coled write --crc 0F0F --cc CC --title Color --cgb");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(veltor::base::ReadFileBytes(home / "USER.INI", veltor::testing::kReadAll)
                .find("Color\r\nCRC: 0x0F0F/0xCC"),
            std::string::npos);
  // Three digits in place of four: the length is checked and not filled up with a zero.
  EXPECT_EQ(RunCli(home, "coled write --crc 123 --cc AB --title x").status, 2);

  // The emulator gets the ROM path as one argument, whatever it holds.
  EXPECT_EQ(RunCli(home, "emulator --rom x.gb").status, 1);
  const auto script = home / "emu.sh";
  // Stands in for the emulator and writes two lines into a file beside itself: how many arguments
  // it got and the first of them.
  veltor::base::WriteFileAtomically(script,
                                    "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.out\"\n");
  // The file was written as ordinary text and cannot be started until it has the right to be
  // executed.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  veltor::base::WriteFileAtomically(
      home / "settings.ini", "[Software\\VELTOR]\r\n\"emulator\"=\"" + script.string() + "\"\r\n");
  // A space and a semicolon in the name would split it if the command went through a shell.
  const std::string rom = (home / "my game; echo pwned.gb").string();
  r = RunCli(home, "emulator --rom " + Quote(rom));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out;
  // The command does not promise that the emulator has finished, so the result is waited for, up
  // to 200 times 10 ms or about two seconds. The loop looks at the content and not only at the
  // file's existence, because the shell creates the file before printf writes to it.
  for (int i = 0; i < 200 && out.empty(); ++i) {
    if (std::filesystem::exists(home / "emu.sh.out"))
      out = veltor::base::ReadFileBytes(home / "emu.sh.out", veltor::testing::kReadAll);
    if (out.empty()) usleep(10000);
  }
  // The 1 is the number of arguments: the whole name arrived as one, with its space and semicolon
  // unchanged.
  EXPECT_EQ(out, "1\n" + rom + "\n");
}

}  // namespace
