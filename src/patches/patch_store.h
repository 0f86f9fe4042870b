#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"
#include "base/damaged_file.h"

namespace veltor::patches {

inline constexpr std::string_view kKindGameGenie = "Game Genie";
inline constexpr std::string_view kKindIps = "IPS";
// A BPS or UPS file, applied to the whole ROM file before the game's other patches. A program
// that knows only the two kinds above keeps such a definition as it is and would take it for a
// Game Genie code; its code is always a full path, whose leading '/' is no hex digit, so the
// Game Genie rule refuses it and nothing is changed.
inline constexpr std::string_view kKindBpsUps = "BPS/UPS";
inline constexpr std::string_view kNewPatchDescription = "New Patch";
// 0x80000001: the first PatchId ever given is -2147483647.
inline constexpr std::int32_t kDefaultPatchIdCounter = -2147483647;

inline constexpr std::string_view kInvalidCodeMessage = "This is not a valid GameGenie-code.";
inline constexpr std::string_view kMissingIpsMessage = "IPS-file does not exist.";
inline constexpr std::string_view kMissingBpsUpsMessage =
    "BPS/UPS-file does not exist (the file must be given with its full path).";

struct PatchDefinition {
  std::string patchId;  // decimal text of a signed 32-bit number
  std::string description;
  std::string kind;  // "Game Genie", "IPS", "BPS/UPS", or empty when no kind was chosen
  std::string code;  // the Game Genie code, or the IPS, BPS or UPS file's full path
};

// A patch belonging to (or switched on for) a game, by the game's six-character ROM key.
struct PatchPair {
  std::string romKey;
  std::string patchId;
  bool operator==(const PatchPair&) const = default;
};

// Every patch the user ever made (definitions never go away during a run), which game each one
// belongs to (assignments, in the panel's order) and which are switched on (the active set, in
// the order of switching on, which is the order of application).
class PatchStore {
 public:
  std::vector<PatchDefinition> definitions;
  std::vector<PatchPair> assignments;
  std::vector<PatchPair> activeSet;
  std::int32_t patchIdCounter = kDefaultPatchIdCounter;

  const PatchDefinition* FindDefinition(std::string_view patchId) const;
  PatchDefinition* FindDefinition(std::string_view patchId);

  // Appends what patch.dat holds. A missing, empty or unreadable file adds nothing; lines of the
  // wrong shape are taken as they come.
  // A file that is there but cannot be read, has no end to its assignments or definitions that
  // are not whole (those are dropped) is named in `damaged`.
  void LoadPatchStore(const std::filesystem::path& file);
  // Answers how many definitions were dropped for not being whole, or -1 without the end of the
  // assignments.
  int ReadPatchStoreText(std::string_view text);
  std::optional<base::DamagedFile> damaged;
  // After loading: the counter moves past the last definition's PatchId when that is a number.
  void RaisePatchIdCounter();
  // Replaces patch.dat as a whole, or leaves it as it was when writing fails (answers false).
  // A store without definitions leaves the file alone and answers true.
  // `error` receives why it failed.
  bool SavePatchStore(const std::filesystem::path& file, std::string* error = nullptr) const;
  // The file's text; line-break bytes inside a field become spaces so no field can shift the
  // lines after it.
  std::string PatchStoreText() const;

  // A new, inactive patch for the game: definition ("New Patch", kind, no code) and assignment.
  // Answers its PatchId; the counter goes up by one.
  std::string NewPatch(std::string_view romKey, std::string_view kind);
  // Drops the first assignment and the first active pair of the patch; the definition stays.
  void DeletePatch(std::string_view patchId);
  void StorePatchFields(std::string_view patchId, std::string_view description,
                        std::string_view kind, std::string_view code);
  // Switches the patch on for the game, or answers why not (the error box's text): an invalid
  // Game Genie code, or an IPS file that is not there. `kind` and `code` are what the panel's
  // fields hold.
  std::optional<std::string_view> SwitchOn(std::string_view romKey, std::string_view patchId,
                                           std::string_view kind, std::string_view code);
  // Drops the first active pair of the patch.
  void SwitchOff(std::string_view patchId);
  // Moves the assignment of `fromId` to the place of the assignment of `toId` (both must exist).
  // The active set, and with it the order of application, stays as it is.
  void MoveAssignment(std::string_view fromId, std::string_view toId);

  // The PatchIds the panel lists for the game: its assignments (key compared ignoring case) whose
  // definition exists, in assignment order.
  std::vector<std::string> AssignedPatchIds(std::string_view romKey) const;
  bool IsActive(std::string_view romKey, std::string_view patchId) const;

  // A file dropped on the panel: when its first five bytes are "PATCH", a new patch named after
  // the file, of kind IPS, with the full path as its code. Answers the PatchId, or nothing for a
  // file that is no IPS file. Throws base::FileError when the file cannot be opened or is
  // shorter than five bytes.
  std::optional<std::string> AddDroppedIpsFile(std::string_view romKey,
                                               const std::filesystem::path& file);

  // The game's switched-on BPS or UPS patch (the first in the active set), or null.
  const PatchDefinition* ActiveWholeFilePatch(std::string_view romKey) const;
  // Moves the patch's assignment before the game's other assignments; answers whether it moved.
  bool MoveAssignmentFirst(std::string_view romKey, std::string_view patchId);
};

// Why a BPS or UPS patch cannot be applied to the game's file, or nothing when it can: the
// patch file is missing, damaged or not BPS or UPS, or its source CRC32 is another file's.
// Reads both files whole (within their limits).
std::optional<std::string> WholeFilePatchProblem(const std::filesystem::path& romFile,
                                                 const std::filesystem::path& patchFile);

// The game's file with the BPS or UPS patch applied, or nothing with `refusal` saying why.
std::optional<std::vector<std::uint8_t>> ApplyWholeFilePatch(const std::filesystem::path& romFile,
                                                             const std::filesystem::path& patchFile,
                                                             std::string& refusal);

// Whether a file starts with "PATCH". Throws base::FileError when it cannot be opened or is
// shorter than five bytes.
bool StartsLikeIps(const std::filesystem::path& file);

// Applies the game's switched-on patches to the first `size` bytes of its image, in active-set
// order: IPS files through ApplyIpsFile, Game Genie codes, and every other kind as a Game Genie
// code. A BPS or UPS patch is not applied here: it applies to the whole file before these (see
// ApplyWholeFilePatch). A pair whose definition is gone is skipped.
void ApplyActivePatches(std::span<std::uint8_t> image, std::string_view romKey, std::size_t size,
                        const PatchStore& store, base::ActivityLog* log);

// What the size rule needs of a MultiROM list row.
class PatchSizeRow {
 public:
  virtual ~PatchSizeRow() = default;
  virtual std::string File() const = 0;
  virtual std::int64_t SizeBytes() const = 0;
  // The row's sizeBytes and its MBit cell.
  virtual void SetSize(std::uint64_t sizeBytes, const std::string& mbitCell) = 0;
};

// sizeBytes := UnitsOf(n) x 32768, and the MBit cell to match.
void SetMultiRomRowSize(PatchSizeRow& row, std::uint64_t n);

// After a patch was switched on or off: the row starts again from the size the catalogue holds
// for its file (when the catalogue has it), or with a switched-on BPS or UPS patch from the
// stripped size of its result, then grows to reach past the highest offset of every switched-on
// IPS patch of the game.
void RecomputePatchedRowSize(
    PatchSizeRow& row, std::string_view romKey, const PatchStore& store,
    const std::function<std::optional<std::uint64_t>(const std::string& file)>& catalogueSize);

}  // namespace veltor::patches
