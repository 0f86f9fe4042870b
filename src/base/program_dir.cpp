/*
 * Chooses the folder the program keeps its data in, creates it and copies in installed files it
 * lacks. ProcessProgramDirInputs gathers the option, the environment and the executable's folder,
 * and ResolveProgramDir picks from these in a fixed order. Resolving creates nothing but a
 * short-lived probe file, so PrepareProgramDir has to run before the chosen folder can be relied
 * on. Filesystem calls here take an error code, so their failures show in return values.
 */
#include "base/program_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace veltor::base {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> NonEmpty(const std::optional<std::string>& value) {
  if (value && !value->empty()) return value;
  return std::nullopt;
}

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string DirWriteProblem(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return ec ? ec.message() : std::string("Not a directory");
  // Creating a file also finds read-only mounts, which permission bits would not show. The "x"
  // mode leaves an existing file untouched, so a leftover probe just moves the loop to the next
  // number.
  for (int i = 0; i < 16; ++i) {
    const fs::path probe = dir / (".veltor-write-probe-" + std::to_string(i));
    std::FILE* f = std::fopen(probe.string().c_str(), "wbx");
    if (f != nullptr) {
      std::fclose(f);
      fs::remove(probe, ec);
      return {};
    }
    // Saved first, since the exists() call may change errno.
    const int error = errno;
    // Not an accident of a stale probe: not writable.
    if (!fs::exists(probe, ec)) return std::strerror(error);
  }
  return std::strerror(EEXIST);
}

bool IsWritableDir(const fs::path& dir) { return DirWriteProblem(dir).empty(); }

ProgramDirChoice ResolveProgramDir(const ProgramDirInputs& in) {
  if (in.homeOption && !in.homeOption->empty()) return {*in.homeOption, ProgramDirSource::kOption};
  if (auto env = NonEmpty(in.veltorHome)) return {fs::path(*env), ProgramDirSource::kEnvironment};
  std::error_code ec;
  // The menu ROM is looked for first, so a folder without it, such as a system's bin folder, is
  // not probed for writing.
  if (!in.executableDir.empty() && fs::is_regular_file(in.executableDir / kMenuRomFile, ec) &&
      IsWritableDir(in.executableDir)) {
    return {in.executableDir, ProgramDirSource::kExecutableDir};
  }
  fs::path base;
  // With XDG_DATA_HOME=data and HOME=/home/u the relative value is passed over and the result is
  // /home/u/.local/share/veltor.
  if (auto xdg = NonEmpty(in.xdgDataHome); xdg && fs::path(*xdg).is_absolute()) {
    base = *xdg;
  } else if (auto home = NonEmpty(in.home)) {
    base = fs::path(*home) / ".local" / "share";
  } else {
    return {fs::path(), ProgramDirSource::kNone};
  }
  return {base / "veltor", ProgramDirSource::kUserData};
}

fs::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  // argv0 is resolved against the current directory, so it serves just as the fallback.
  if (argv0 != nullptr) return fs::absolute(argv0, ec);
  return {};
}

ProgramDirInputs ProcessProgramDirInputs(std::optional<fs::path> homeOption, const char* argv0) {
  ProgramDirInputs in;
  in.homeOption = std::move(homeOption);
  in.veltorHome = Env("VELTOR_HOME");
  in.executableDir = ExecutablePath(argv0).parent_path();
  in.xdgDataHome = Env("XDG_DATA_HOME");
  in.home = Env("HOME");
  return in;
}

std::vector<fs::path> DefaultSeedDirs(const fs::path& executableDir) {
  return {executableDir / "share" / "veltor", executableDir.parent_path() / "share" / "veltor"};
}

bool PrepareProgramDir(const ProgramDirChoice& choice, const std::vector<fs::path>& seedDirs) {
  if (choice.source == ProgramDirSource::kNone) return false;
  std::error_code ec;
  fs::create_directories(choice.dir, ec);
  // This check decides, whatever create_directories reported: true means the folder exists, not
  // that each file below was copied.
  if (!fs::is_directory(choice.dir, ec)) return false;
  // A folder of the user's (the default one, --home, $VELTOR_HOME) gets the installed files it
  // lacks, so a new one works from the first run; a portable install has its own.
  if (choice.source == ProgramDirSource::kExecutableDir) return true;
  for (const char* name : {kMenuRomFile, kTitleDatabaseFile}) {
    // A file already there is kept, so a title database the user has edited is not overwritten.
    if (fs::exists(choice.dir / name, ec)) continue;
    for (const auto& seed : seedDirs) {
      if (fs::is_regular_file(seed / name, ec)) {
        fs::copy_file(seed / name, choice.dir / name, ec);
        break;
      }
    }
  }
  return true;
}

std::string ProgramDirText(const fs::path& dir) {
  std::string text = dir.string();
  if (text.empty() || text.back() != fs::path::preferred_separator) {
    text += static_cast<char>(fs::path::preferred_separator);
  }
  return text;
}

}  // namespace veltor::base
