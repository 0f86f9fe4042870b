// The console starts without the emulator: only `preview` loads it, from its module, and every
// other command works where the module is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::TempDir;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& command, const std::filesystem::path& errFile) {
  ProgramRun r{};
  std::FILE* p = popen((command + " 2>" + Quote(errFile.string())).c_str(), "r");
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = veltor::base::ReadFileBytes(errFile, veltor::testing::kReadAll);
  return r;
}

// The shared libraries a program names in its dynamic section.
std::vector<std::string> NeededLibraries(const std::string& program) {
  const TempDir dir;
  const ProgramRun r = RunProgram("readelf -d " + Quote(program), dir / "stderr.txt");
  std::vector<std::string> libs;
  for (std::size_t at = r.out.find("Shared library: ["); at != std::string::npos;
       at = r.out.find("Shared library: [", at + 1)) {
    const std::size_t from = at + 17;
    libs.push_back(r.out.substr(from, r.out.find(']', from) - from));
  }
  return libs;
}

TEST(EmulatorModule, TheConsoleLinksNeitherTheEmulatorNorLibpngNorLibcrypto) {
  const std::vector<std::string> libs = NeededLibraries(VELTOR_CLI_PATH);
  ASSERT_FALSE(libs.empty());
  for (const auto& lib : libs) {
    EXPECT_EQ(lib.find("mgba"), std::string::npos) << lib;
    EXPECT_EQ(lib.find("png"), std::string::npos) << lib;
    EXPECT_EQ(lib.find("crypto"), std::string::npos) << lib;  // loaded for the digests alone
  }
  // What it does need is the C and C++ runtime and zlib: anything more is paid by every
  // command at every start. The dynamic loader, which resolving every symbol at start (-z now)
  // names among them, is part of the C runtime.
  const auto loader = std::count_if(libs.begin(), libs.end(), [](const std::string& lib) {
    return lib.rfind("ld-linux", 0) == 0;
  });
  EXPECT_LE(libs.size() - static_cast<std::size_t>(loader), 5u);
}

// A copy of the console laid out as a package lays it out: bin/veltor-cli, and the module in
// the library folder beside bin/ when `withModule`. Outside the build tree, so nothing of the
// build is found.
struct InstalledConsole : ::testing::Test {
  void Install(bool withModule) {
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::copy_file(VELTOR_CLI_PATH, prefix / "bin/veltor-cli",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path moduleDir = prefix.Path() / VELTOR_GB_MODULE_DIR;
    std::filesystem::remove_all(moduleDir);
    if (withModule) {
      std::filesystem::create_directories(moduleDir);
      std::filesystem::copy_file(VELTOR_GB_MODULE_PATH, moduleDir / "veltor-gb.so");
    }
  }
  ProgramRun Cli(const std::string& args) {
    return RunProgram(Quote((prefix / "bin/veltor-cli").string()) + " --home " +
                          Quote((prefix / "home").string()) + " --linker virtual " + args,
                      prefix / "stderr.txt");
  }
  std::string Png() const { return (prefix / "menu.png").string(); }
  TempDir prefix;
};

TEST_F(InstalledConsole, WithoutTheModulePreviewNamesItAndItsPackage) {
  Install(false);
  std::filesystem::create_directories(prefix / "home");
  std::filesystem::copy_file(VELTOR_MENU_ROM, prefix / "home/brismenu.gbc");
  veltor::testing::WriteDemoRomSet(prefix / "roms");
  const std::string rom = Quote((prefix / "roms/cave_runner.gb").string());

  ProgramRun r = Cli("preview " + Quote(VELTOR_MENU_ROM) + " --png " + Quote(Png()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("veltor-gb.so"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("veltor-preview"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Png()));

  // Everything else works as ever.
  r = Cli("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "veltor-cli v1.4\n");
  r = Cli("header " + rom);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Title: CAVE RUNNER"), std::string::npos) << r.out;
  r = Cli("verify " + rom);
  EXPECT_NE(r.out.find("SHA-1: "), std::string::npos) << r.out;
  r = Cli("build --out " + Quote((prefix / "multi.gbc").string()) + " " + rom);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(InstalledConsole, WithTheModulePreviewRunsTheImage) {
  Install(true);
  std::filesystem::create_directories(prefix / "home");
  const ProgramRun r = Cli("--json preview " + Quote(VELTOR_MENU_ROM) + " --png " + Quote(Png()) +
                           " --scale 1 --frames 10");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"width\":160"), std::string::npos) << r.out;
  const std::string png = veltor::base::ReadFileBytes(Png(), veltor::testing::kReadAll);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
