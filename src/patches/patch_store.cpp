/*
 * Keeps patch definitions, their assignment to games and the set switched on, three lists joined
 * by patch id, and applies the active patches. The text file holds the definitions and assignments
 * but not the active set. After a load, RaisePatchIdCounter can move the counter past the last id
 * read, and NewPatch hands out numbers from there. A BPS or UPS patch works on the whole ROM file
 * through ApplyWholeFilePatch and has to come first; ApplyActivePatches then handles the other
 * kinds on the image. The size functions work out how much room the patched game takes.
 */
#include "patches/patch_store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "patches/checked_patch.h"
#include "patches/game_genie.h"
#include "patches/ips.h"
#include "rom/header_texts.h"
#include "rom/stripping.h"

namespace veltor::patches {

namespace {

constexpr std::string_view kFirstLine = "VELTOR v1.0 Patch Data";
constexpr std::string_view kSecondLine = "!!! Do not modify !!!";
constexpr std::string_view kEndOfAssignments = "END OF ASSIGN DATA";

// The whole text must be a number in the signed 32-bit range: "+12" gives 12, while "", "12a" and
// "3000000000" give nothing. from_chars accepts no leading plus, so it is removed first.
std::optional<std::int32_t> DecimalNumber(std::string_view text) {
  std::int32_t v = 0;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

template <typename Pairs>
auto FirstWithId(Pairs& pairs, std::string_view patchId) {
  return std::find_if(pairs.begin(), pairs.end(),
                      [&](const PatchPair& p) { return p.patchId == patchId; });
}

}  // namespace

const PatchDefinition* PatchStore::FindDefinition(std::string_view patchId) const {
  const auto it = std::find_if(definitions.begin(), definitions.end(),
                               [&](const PatchDefinition& d) { return d.patchId == patchId; });
  // The pointer leads into `definitions`, so it must not be kept across NewPatch, whose push_back
  // can move the elements.
  return it == definitions.end() ? nullptr : &*it;
}

PatchDefinition* PatchStore::FindDefinition(std::string_view patchId) {
  return const_cast<PatchDefinition*>(std::as_const(*this).FindDefinition(patchId));
}

void PatchStore::LoadPatchStore(const std::filesystem::path& file) {
  damaged.reset();
  std::error_code ec;
  // A missing or empty file is no damage. A failed file_size does not return 0 but sets `ec`,
  // which is why `ec` is tested last.
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0 ||
      ec) {
    return;
  }
  try {
    // The patches read are added to the lists already held; nothing is cleared first.
    const int dropped = ReadPatchStoreText(base::ReadFileBytes(file, base::file_limit::kDatabase));
    if (dropped < 0) {
      damaged = base::DamagedFile{file, "every patch (the file has no end of its assignments)"};
    } else if (dropped > 0) {
      damaged = base::DamagedFile{
          file, std::to_string(dropped) +
                    (dropped == 1 ? " patch that is not whole" : " patches that are not whole")};
    }
  } catch (const base::FileError&) {
    // cannot be opened or read: the store stays as it is
    damaged = base::DamagedFile{file, "every patch"};
  }
}

int PatchStore::ReadPatchStoreText(std::string_view text) {
  const std::vector<std::string> lines = base::SplitTextLines(text);
  std::size_t i = 2;  // the two heading lines are not examined
  bool ended = false;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == kEndOfAssignments) {
      ended = true;
      ++i;
      break;
    }
    if (line.empty()) continue;
    // The key is the first six characters and the id starts after the separator: "ABCDEF 12" gives
    // "ABCDEF" and "12". PatchStoreText writes a key at its own length, so a key has to be six
    // characters long to read back unchanged.
    assignments.push_back({line.substr(0, 6), line.size() > 7 ? line.substr(7) : std::string()});
  }
  // Groups of four; lines missing at the end of the file read as empty.
  auto lineAt = [&](std::size_t k) { return k < lines.size() ? lines[k] : std::string(); };
  int dropped = 0;
  for (; i < lines.size(); i += 4) {
    PatchDefinition d{lineAt(i), lineAt(i + 1), lineAt(i + 2), lineAt(i + 3)};
    // A patch needs an id and a kind; description and code may be empty. Four blank lines are
    // skipped without being counted as a dropped patch.
    if (!d.patchId.empty() && !d.kind.empty()) {
      definitions.push_back(std::move(d));
    } else if (!d.patchId.empty() || !d.description.empty() || !d.kind.empty() || !d.code.empty()) {
      ++dropped;
    }
  }
  // Without the end line the definitions have been read as assignments, hence -1. A file with
  // nothing after its two heading lines is not reported.
  return ended || lines.size() <= 2 ? dropped : -1;
}

void PatchStore::RaisePatchIdCounter() {
  if (definitions.empty()) return;
  // Looks at the last definition alone, which is where NewPatch appends. An id of 41 raises a
  // counter of 7 to 42 and leaves one of 50 as it is; an id that is no number changes nothing.
  const std::optional<std::int32_t> v = DecimalNumber(definitions.back().patchId);
  // v + 1 does not exist for the largest number; the counter then stays where it is.
  if (v && *v < std::numeric_limits<std::int32_t>::max() && patchIdCounter < *v + 1) {
    patchIdCounter = *v + 1;
  }
}

std::string PatchStore::PatchStoreText() const {
  std::string text;
  base::AppendOneLine(text, kFirstLine);
  base::AppendOneLine(text, kSecondLine);
  for (const PatchPair& a : assignments) {
    // Only a damaged file gives a pair that would write the end line itself; writing it would
    // turn the definitions after it into assignments.
    const std::string line = base::OneLine(a.romKey + " " + a.patchId);
    // Such a pair would have the key "END OF" and the id "ASSIGN DATA".
    if (line != kEndOfAssignments) base::AppendOneLine(text, line);
  }
  base::AppendOneLine(text, kEndOfAssignments);
  for (const PatchDefinition& d : definitions) {
    // One line per field, in the order ReadPatchStoreText takes them. A field spread over two
    // lines would shift the groups after it.
    for (const std::string* field : {&d.patchId, &d.description, &d.kind, &d.code}) {
      base::AppendOneLine(text, *field);
    }
  }
  return text;
}

bool PatchStore::SavePatchStore(const std::filesystem::path& file, std::string* error) const {
  // Without definitions nothing is written, and a file already there stays as it is.
  if (definitions.empty()) return true;
  try {
    base::WriteFileAtomically(file, PatchStoreText());
    return true;
  } catch (const base::FileError& e) {
    if (error != nullptr) *error = e.what();
    return false;
  }
}

std::string PatchStore::NewPatch(std::string_view romKey, std::string_view kind) {
  std::string id = std::to_string(patchIdCounter);
  definitions.push_back({id, std::string(kNewPatchDescription), std::string(kind), ""});
  assignments.push_back({std::string(romKey), id});
  // The counter is a signed 32-bit number that wraps like the register value it is saved as.
  patchIdCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(patchIdCounter) + 1u);
  return id;
}

// The definition stays and is still saved, but without an assignment AssignedPatchIds no longer
// lists it.
void PatchStore::DeletePatch(std::string_view patchId) {
  if (auto it = FirstWithId(assignments, patchId); it != assignments.end()) assignments.erase(it);
  if (auto it = FirstWithId(activeSet, patchId); it != activeSet.end()) activeSet.erase(it);
}

void PatchStore::StorePatchFields(std::string_view patchId, std::string_view description,
                                  std::string_view kind, std::string_view code) {
  PatchDefinition* d = FindDefinition(patchId);
  if (d == nullptr) return;
  d->description = description;
  d->kind = kind;
  d->code = code;
}

// Adds the pair once the check for its kind passes, and otherwise returns the message and changes
// nothing. It does not look whether the patch is already on or whether the game has another BPS or
// UPS patch on; ClickCheck tests both before calling.
std::optional<std::string_view> PatchStore::SwitchOn(std::string_view romKey,
                                                     std::string_view patchId,
                                                     std::string_view kind, std::string_view code) {
  if (kind == kKindGameGenie && CheckGameGenieCode(code) != gg_error::kValid) {
    return kInvalidCodeMessage;
  }
  if (kind == kKindIps) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(code), ec)) {
      return kMissingIpsMessage;
    }
  }
  if (kind == kKindBpsUps) {
    // Only a full path: an older program reads this patch as a Game Genie code, and a path that
    // starts with '/' can never be one.
    std::error_code ec;
    const std::filesystem::path file(code);
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec)) {
      return kMissingBpsUpsMessage;
    }
  }
  // The order of this list is the order ApplyActivePatches works in, so a patch switched on later
  // can overwrite bytes of an earlier one.
  activeSet.push_back({std::string(romKey), std::string(patchId)});
  return std::nullopt;
}

void PatchStore::SwitchOff(std::string_view patchId) {
  if (auto it = FirstWithId(activeSet, patchId); it != activeSet.end()) activeSet.erase(it);
}

void PatchStore::MoveAssignment(std::string_view fromId, std::string_view toId) {
  const auto from = FirstWithId(assignments, fromId);
  const auto to = FirstWithId(assignments, toId);
  if (from == assignments.end() || to == assignments.end() || from == to) return;
  // The index is taken before the erase, which invalidates the iterators. In A, B, C, D, moving A
  // to C gives B, C, A, D, and moving C to A gives C, A, B, D: the pair ends at the target's old
  // position.
  const auto toIndex = to - assignments.begin();
  PatchPair moved = std::move(*from);
  assignments.erase(from);
  assignments.insert(assignments.begin() + toIndex, std::move(moved));
}

std::vector<std::string> PatchStore::AssignedPatchIds(std::string_view romKey) const {
  std::vector<std::string> ids;
  for (const PatchPair& a : assignments) {
    // Callers use FindDefinition's answer for these ids without a null test, so an id without a
    // definition must stay out.
    if (base::EqualsIgnoringCase(a.romKey, romKey) && FindDefinition(a.patchId) != nullptr) {
      ids.push_back(a.patchId);
    }
  }
  return ids;
}

bool PatchStore::IsActive(std::string_view romKey, std::string_view patchId) const {
  return std::any_of(activeSet.begin(), activeSet.end(), [&](const PatchPair& p) {
    return p.patchId == patchId && base::EqualsIgnoringCase(p.romKey, romKey);
  });
}

bool StartsLikeIps(const std::filesystem::path& file) {
  char head[5];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw base::FileError(base::io_error::kFileNotFound, "Cannot open " + file.string());
  }
  std::FILE* f = std::fopen(file.string().c_str(), "rb");
  if (f == nullptr) base::ThrowFileError(errno, false, "Cannot open", file.string());
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The comparison needs five bytes, so a shorter file is an error and not a plain "no".
  if (got < sizeof head) {
    throw base::FileError(base::io_error::kDiskReadError,
                          "Read beyond end of file " + file.string());
  }
  return std::string_view(head, sizeof head) == "PATCH";
}

std::optional<std::string> PatchStore::AddDroppedIpsFile(std::string_view romKey,
                                                         const std::filesystem::path& file) {
  // Tested before NewPatch, so a file that is no IPS patch uses up no id.
  if (!StartsLikeIps(file)) return std::nullopt;
  std::string id = NewPatch(romKey, kKindIps);
  StorePatchFields(id, file.filename().string(), kKindIps, file.string());
  return id;
}

void ApplyActivePatches(std::span<std::uint8_t> image, std::string_view romKey, std::size_t size,
                        const PatchStore& store, base::ActivityLog* log) {
  for (const PatchPair& pair : store.activeSet) {
    // The same key rule as IsActive: a patch shown as on is a patch that is applied.
    if (!base::EqualsIgnoringCase(pair.romKey, romKey)) continue;
    const PatchDefinition* d = store.FindDefinition(pair.patchId);
    if (d == nullptr) continue;
    if (d->kind == kKindIps) {
      ApplyIpsFile(image, d->code, size, false, log);
    } else if (d->kind == kKindBpsUps) {
      continue;  // applied to the whole file before these
    } else {
      // Kinds other than IPS and BPS or UPS are all taken as Game Genie codes.
      ApplyGameGenieCode(image, d->code, size);
    }
  }
}

const PatchDefinition* PatchStore::ActiveWholeFilePatch(std::string_view romKey) const {
  for (const PatchPair& pair : activeSet) {
    if (!base::EqualsIgnoringCase(pair.romKey, romKey)) continue;
    const PatchDefinition* d = FindDefinition(pair.patchId);
    if (d != nullptr && d->kind == kKindBpsUps) return d;
  }
  return nullptr;
}

bool PatchStore::MoveAssignmentFirst(std::string_view romKey, std::string_view patchId) {
  const std::vector<std::string> ids = AssignedPatchIds(romKey);
  if (ids.empty() || ids.front() == patchId) return false;
  if (std::find(ids.begin(), ids.end(), patchId) == ids.end()) return false;
  // The target is this game's first listed patch, not the start of `assignments`, so the order
  // within other games is kept.
  MoveAssignment(patchId, ids.front());
  return true;
}

std::optional<std::string> WholeFilePatchProblem(const std::filesystem::path& romFile,
                                                 const std::filesystem::path& patchFile) {
  std::string refusal;
  // The patch is applied in full and the result thrown away, so the answer covers the same
  // refusals as a real application.
  if (ApplyWholeFilePatch(romFile, patchFile, refusal)) return std::nullopt;
  return refusal;
}

std::optional<std::vector<std::uint8_t>> ApplyWholeFilePatch(const std::filesystem::path& romFile,
                                                             const std::filesystem::path& patchFile,
                                                             std::string& refusal) {
  const std::string name = patchFile.filename().string();
  const PatchFormat format = PatchFormatOfFile(patchFile);
  if (format != PatchFormat::kBps && format != PatchFormat::kUps) {
    std::error_code ec;
    refusal = std::filesystem::is_regular_file(patchFile, ec) ? name + " is no BPS or UPS patch."
                                                              : std::string(kMissingBpsUpsMessage);
    return std::nullopt;
  }
  try {
    const base::FileBuffer patch = base::ReadFileBuffer(patchFile, base::file_limit::kIpsPatch);
    const base::FileBuffer rom = base::ReadFileBuffer(romFile, base::file_limit::kRomImage);
    CheckedPatchResult r = ApplyCheckedPatch(
        {reinterpret_cast<const std::uint8_t*>(rom.data.get()), rom.size}, patch.View());
    if (r.refusal != PatchRefusal::kNone) {
      refusal = PatchRefusalText(name, r);
      return std::nullopt;
    }
    // `target` is a member, which a return statement would copy without the move.
    return std::move(r.target);
  } catch (const base::FileError& e) {
    refusal = e.what();
    return std::nullopt;
  }
}

void SetMultiRomRowSize(PatchSizeRow& row, std::uint64_t n) {
  const std::uint64_t size = std::uint64_t{rom::UnitsOf(n)} * 32768;
  row.SetSize(size, rom::MBitText(size));
}

void RecomputePatchedRowSize(
    PatchSizeRow& row, std::string_view romKey, const PatchStore& store,
    const std::function<std::optional<std::uint64_t>(const std::string& file)>& catalogueSize) {
  if (catalogueSize) {
    // Starting from the catalogue's size drops room that was added for a patch now switched off.
    // Without that size the row's present one is the start.
    if (const auto size = catalogueSize(row.File())) SetMultiRomRowSize(row, *size);
  }
  if (const PatchDefinition* whole = store.ActiveWholeFilePatch(romKey)) {
    std::string refusal;
    if (const auto result = ApplyWholeFilePatch(row.File(), whole->code, refusal)) {
      // The patched file's size replaces the row's, even when it is smaller. After a refusal the
      // size from above stays.
      SetMultiRomRowSize(row, std::uint64_t{rom::StrippedUnits(*result)} * 32768);
    }
  }
  std::int64_t need = row.SizeBytes();
  for (const std::string& id : store.AssignedPatchIds(romKey)) {
    if (!store.IsActive(romKey, id)) continue;
    const PatchDefinition* d = store.FindDefinition(id);
    if (d->kind != kKindIps) continue;
    std::int64_t highest = 0;
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(d->code), ec)) {
      highest = ApplyIpsFile({}, d->code, kIpsScanSize, true, nullptr).highestOffset;
    }
    // Offsets count from 0, so a highest offset of 32768 needs 32769 bytes. A missing file leaves
    // `highest` at 0 and asks for one byte.
    need = std::max(need, highest + 1);
  }
  // IPS patches can enlarge the row but not shrink it.
  if (need > row.SizeBytes()) SetMultiRomRowSize(row, static_cast<std::uint64_t>(need));
}

}  // namespace veltor::patches
