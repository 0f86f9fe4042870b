/*
 * Keeps the list of a game's patches and the fields of the selected one in step with a patch
 * store. `items` and `index` run in parallel, so whatever is added, removed or moved in one is
 * handled in the other at the same position. Selecting an item copies its definition from the
 * store into the fields; edits travel back through StoreSelectedPatch, which `filling_` holds off
 * while the panel fills the fields itself. A click on a check mark changes the store's active set
 * first and then has the game's size row worked out again.
 */
#include "patches/patch_panel.h"

#include <algorithm>

#include "base/text_compare.h"
#include "patches/checked_patch.h"
#include "patches/game_genie.h"

namespace veltor::patches {

namespace {

// Sets a flag for as long as it lives.
class Filling {
 public:
  explicit Filling(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Filling() { flag_ = was_; }
  Filling(const Filling&) = delete;
  Filling& operator=(const Filling&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

void PatchPanel::ClearPatchPanel() {
  heading.clear();
  items.clear();
  index.clear();
  selected = -1;
  description.clear();
  code.clear();
  kind.reset();
}

void PatchPanel::ShowPatchesForSelectedGame() {
  ClearPatchPanel();
  if (!host_.HasGame()) return;
  const std::string key = host_.CurrentRomKey();
  heading = "Patches for ROM \"" + base::TrimBlanks(host_.CurrentTitle()) + "\"";  // no padding
  for (const std::string& id : store_.AssignedPatchIds(key)) {
    // AssignedPatchIds leaves out ids without a definition, so the pointer can be used unchecked
    // here.
    items.push_back({store_.FindDefinition(id)->description, false, true, {}});
    index.push_back(id);
  }
  for (const PatchPair& p : store_.activeSet) {
    if (!base::EqualsIgnoringCase(p.romKey, key)) continue;
    const auto it = std::find(index.begin(), index.end(), p.patchId);
    if (it != index.end()) items[static_cast<std::size_t>(it - index.begin())].checked = true;
  }
  MarkApplicability();
  selected = items.empty() ? -1 : 0;
  if (!items.empty()) {
    LoadSelectedPatch();
  } else {
    UpdateKindControls();
  }
}

void PatchPanel::LoadSelectedPatch() {
  // The fields change one after another. If a front end reported the new description back at once,
  // it would be stored together with the previous patch's code; the guard makes StoreSelectedPatch
  // return instead.
  Filling guard(filling_);
  if (selected < 0 || selected >= static_cast<int>(items.size())) return;
  const PatchDefinition* d = store_.FindDefinition(index[static_cast<std::size_t>(selected)]);
  if (d == nullptr) return;
  description = d->description;
  if (d->kind == kKindGameGenie || d->kind == kKindIps || d->kind == kKindBpsUps) kind = d->kind;
  code = d->code;
  UpdateKindControls();
}

void PatchPanel::UpdateKindControls() {
  if (kind == kKindIps || kind == kKindBpsUps) {
    chooseFileVisible = true;
    codeLabel = "File";
    codeRed = false;
  } else if (kind == kKindGameGenie) {
    chooseFileVisible = false;
    codeLabel = "Code";
    codeRed = !code.empty() && CheckGameGenieCode(code) != gg_error::kValid;
  } else {
    description.clear();
    code.clear();
    chooseFileVisible = false;
    codeLabel = "Code";
  }
}

void PatchPanel::StoreSelectedPatch() {
  if (filling_ || selected < 0 || selected >= static_cast<int>(items.size())) return;
  Item& item = items[static_cast<std::size_t>(selected)];
  item.text = description;
  store_.StorePatchFields(index[static_cast<std::size_t>(selected)], description,
                          kind.value_or(std::string()), code);
}

void PatchPanel::Select(int item) {
  if (item < 0 || item >= static_cast<int>(items.size())) return;
  selected = item;
  LoadSelectedPatch();
}

void PatchPanel::NewPatch() {
  if (!host_.HasGame()) return;
  {
    Filling guard(filling_);
    description = std::string(kNewPatchDescription);
    if (!kind) kind = std::string(kKindGameGenie);
    code.clear();
  }
  items.push_back({std::string(kNewPatchDescription), false, true, {}});
  selected = static_cast<int>(items.size()) - 1;
  index.push_back(store_.NewPatch(host_.CurrentRomKey(), *kind));
}

void PatchPanel::DeleteSelected() {
  if (selected < 0 || selected >= static_cast<int>(items.size())) return;
  // A copy, because the erase below destroys the string in `index` while the store still needs the
  // id.
  const std::string id = index[static_cast<std::size_t>(selected)];
  const int removed = selected;
  items.erase(items.begin() + removed);
  index.erase(index.begin() + removed);
  store_.DeletePatch(id);
  {
    Filling guard(filling_);
    description.clear();
    code.clear();
    kind.reset();
  }
  selected = -1;
  // The item above takes the selection: removing item 2 selects item 1. Removing item 0 leaves
  // nothing selected, even when others follow.
  if (removed > 0) {
    selected = removed - 1;
    LoadSelectedPatch();
  }
}

void PatchPanel::SetDescription(std::string_view text) {
  description = text;
  StoreSelectedPatch();
}

void PatchPanel::SetKind(std::optional<std::string_view> kindText) {
  if (kindText) {
    kind = std::string(*kindText);
  } else {
    kind.reset();
  }
  UpdateKindControls();
  StoreSelectedPatch();
}

void PatchPanel::SetCode(std::string_view text) {
  // The kind decides whether letters are changed, so it has to be set before the code, as
  // DropFiles does.
  code = kind == kKindIps || kind == kKindBpsUps ? std::string(text) : base::AsciiUpperCopy(text);
  StoreSelectedPatch();
  if (kind == kKindGameGenie) codeRed = CheckGameGenieCode(code) != gg_error::kValid;
}

// While the code is being edited, SetCode marks it red at most; switching the patch off waits
// until the field is left.
void PatchPanel::LeaveCodeField() {
  if (CheckGameGenieCode(code) == gg_error::kValid || kind != kKindGameGenie) return;
  if (selected < 0 || selected >= static_cast<int>(items.size())) return;
  Item& item = items[static_cast<std::size_t>(selected)];
  if (!item.checked) return;
  store_.SwitchOff(index[static_cast<std::size_t>(selected)]);
  item.checked = false;
}

std::optional<std::string> PatchPanel::ClickCheck(int itemNumber) {
  if (itemNumber < 0 || itemNumber >= static_cast<int>(items.size())) return std::nullopt;
  // Loads the clicked patch first, since SwitchOn below is given the panel's fields and not the
  // stored definition.
  Select(itemNumber);
  Item& item = items[static_cast<std::size_t>(selected)];
  const std::string& id = index[static_cast<std::size_t>(selected)];
  std::optional<std::string> refusal;
  const bool whole = kind == kKindBpsUps;
  if (!item.checked && whole) {
    // The fit is worked out again at the click, as the files on disk can have changed since the
    // list was filled. No item is added or moved, so `item` stays valid.
    MarkApplicability();
    if (!item.applicable) return item.hint;
    if (store_.ActiveWholeFilePatch(host_.CurrentRomKey()) != nullptr) {
      return std::string(
          "Another BPS or UPS patch is switched on for this game: switch it off first.");
    }
  }
  if (!item.checked) {
    const auto why = store_.SwitchOn(host_.CurrentRomKey(), id, kind.value_or(std::string()), code);
    if (why) {
      refusal = std::string(*why);
    } else {
      item.checked = true;
      // The check mark is set before this call because it moves along with the item. Afterwards
      // `item` and `id` may stand for another patch, so they must not be used again.
      if (whole) KeepWholeFilePatchFirst();
    }
  } else {
    store_.SwitchOff(id);
    item.checked = false;
  }
  RecomputeSize();
  return refusal;
}

void PatchPanel::RecomputeSize() {
  if (!host_.HasGame()) return;
  RecomputePatchedRowSize(host_.CurrentSizeRow(), host_.CurrentRomKey(), store_,
                          [this](const std::string& file) { return host_.CatalogueSize(file); });
}

void PatchPanel::Reorder(int from, int to) {
  const int n = static_cast<int>(items.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  // The store moves first, while `index` still holds the old positions. `to` is the final
  // position: moving 0 to 2 in A, B, C, D gives B, C, A, D.
  store_.MoveAssignment(index[static_cast<std::size_t>(from)], index[static_cast<std::size_t>(to)]);
  Item item = items[static_cast<std::size_t>(from)];
  std::string id = index[static_cast<std::size_t>(from)];
  items.erase(items.begin() + from);
  index.erase(index.begin() + from);
  items.insert(items.begin() + to, std::move(item));
  index.insert(index.begin() + to, std::move(id));
  selected = to;
  KeepWholeFilePatchFirst();
}

void PatchPanel::MarkApplicability() {
  if (!host_.HasGame()) return;
  const std::string file = host_.CurrentSizeRow().File();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PatchDefinition* d = store_.FindDefinition(index[i]);
    // Earlier results are dropped first; other kinds, and BPS or UPS patches without a path, then
    // count as applicable.
    items[i].applicable = true;
    items[i].hint.clear();
    if (d == nullptr || d->kind != kKindBpsUps || d->code.empty()) continue;
    // This reads files and tries the patch in memory, so a pass over the list costs that much for
    // each BPS or UPS item.
    if (auto problem = WholeFilePatchProblem(file, d->code)) {
      items[i].applicable = false;
      items[i].hint = "Not applicable: " + *problem;
    }
  }
}

void PatchPanel::KeepWholeFilePatchFirst() {
  if (!host_.HasGame()) return;
  const PatchDefinition* whole = store_.ActiveWholeFilePatch(host_.CurrentRomKey());
  if (whole == nullptr) return;
  const auto it = std::find(index.begin(), index.end(), whole->patchId);
  if (it == index.end() || it == index.begin()) return;
  const std::string id = whole->patchId;
  const auto at = it - index.begin();
  store_.MoveAssignmentFirst(host_.CurrentRomKey(), id);
  Item item = items[static_cast<std::size_t>(at)];
  const bool wasSelected = selected == static_cast<int>(at);
  items.erase(items.begin() + at);
  index.erase(index.begin() + at);
  items.insert(items.begin(), std::move(item));
  index.insert(index.begin(), id);
  // The selection stays on the same patch. With the moved item at 2, a selection of 1 becomes 2,
  // and one of 3 is unaffected.
  if (wasSelected) {
    selected = 0;
  } else if (selected >= 0 && selected < static_cast<int>(at)) {
    ++selected;
  }
  notice = "\"" + items.front().text +
           "\" applies to the whole ROM file before the game's other patches: it is listed first.";
}

void PatchPanel::DropFiles(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    const PatchFormat format = PatchFormatOfFile(file);
    const bool whole = format == PatchFormat::kBps || format == PatchFormat::kUps;
    if ((!whole && !StartsLikeIps(file)) || !host_.HasGame()) continue;
    // NewPatch selects what it adds, so the setters below write to the new patch.
    NewPatch();
    if (items.empty()) continue;
    SetDescription(file.filename().string());
    // The kind must be in place before SetCode, which would upper-case the path under the Game
    // Genie kind and which stores kind and path together.
    kind = std::string(whole ? kKindBpsUps : kKindIps);
    UpdateKindControls();
    // The full path: a BPS or UPS patch is only ever stored with one.
    SetCode(whole ? std::filesystem::absolute(file).lexically_normal().string() : file.string());
    items.back().text = description;
  }
  MarkApplicability();
}

}  // namespace veltor::patches
