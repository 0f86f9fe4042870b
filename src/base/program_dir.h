#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltor::base {

// The folder that holds log.txt, cache.dat, patch.dat, VELTOR.INI, USER.INI, brismenu.gbc,
// backup/ and the virtual linker's cartridges.

inline constexpr const char* kMenuRomFile = "brismenu.gbc";
inline constexpr const char* kTitleDatabaseFile = "VELTOR.INI";

struct ProgramDirInputs {
  std::optional<std::filesystem::path> homeOption;  // --home DIR
  std::optional<std::string> veltorHome;            // $VELTOR_HOME
  std::filesystem::path executableDir;
  std::optional<std::string> xdgDataHome;  // $XDG_DATA_HOME
  std::optional<std::string> home;         // $HOME
};

enum class ProgramDirSource { kOption, kEnvironment, kExecutableDir, kUserData, kNone };

struct ProgramDirChoice {
  std::filesystem::path dir;
  ProgramDirSource source;
};

// --home, else $VELTOR_HOME, else the executable's folder when it holds the menu ROM and can be
// written (a portable or build-tree install), else $XDG_DATA_HOME/veltor (by default
// ~/.local/share/veltor). Empty values count as unset, and a relative $XDG_DATA_HOME is ignored
// as the base-directory rules say. With none of them there is no folder of the user's own to
// take (kNone, an empty dir): a shared one such as /tmp/veltor could be anyone's.
ProgramDirChoice ResolveProgramDir(const ProgramDirInputs& inputs);

// The inputs of this process: its environment and the folder of its executable.
ProgramDirInputs ProcessProgramDirInputs(std::optional<std::filesystem::path> homeOption,
                                         const char* argv0);
std::filesystem::path ExecutablePath(const char* argv0);

// Creates the folder when needed. A folder of the user's own (the per-user one, --home or
// $VELTOR_HOME) is seeded with the installed menu ROM and title database it lacks: each missing
// file is copied from the first of `seedDirs` that has it. Answers false when the folder cannot
// be created.
bool PrepareProgramDir(const ProgramDirChoice& choice,
                       const std::vector<std::filesystem::path>& seedDirs);

// Where an install keeps the files to seed from, for an executable in `executableDir`: the
// build tree's share/veltor beside it, then <prefix>/share/veltor.
std::vector<std::filesystem::path> DefaultSeedDirs(const std::filesystem::path& executableDir);

// Whether files can be created in the folder (probed by creating one).
bool IsWritableDir(const std::filesystem::path& dir);
// Why no file can be created in the folder ("Permission denied", "Read-only file system"), or
// empty when one can.
std::string DirWriteProblem(const std::filesystem::path& dir);

// The folder as text with its trailing separator, the form the system joins file names to.
std::string ProgramDirText(const std::filesystem::path& dir);

}  // namespace veltor::base
