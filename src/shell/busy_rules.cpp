/*
 * Answers whether a user action may start in a given busy state, from one table fixed at compile
 * time. Each busy state is a bit and each row holds the mask of states that refuse its action, so
 * a query is one lookup and one AND. The row's position is its action's value, which the build
 * checks. No state is kept between calls.
 */
#include "shell/busy_rules.h"

#include <array>

namespace veltor::shell {

namespace {

// The busy states as bits.
constexpr std::uint8_t Bit(BusyState s) {
  // Idle gets bit 0, which no mask below contains, so nothing is refused then. The result has
  // eight bits: a ninth state would be cut to 0 and refuse nothing.
  return static_cast<std::uint8_t>(1u << static_cast<int>(s));
}
constexpr std::uint8_t kOperations =
    Bit(BusyState::kFlash) | Bit(BusyState::kDump) | Bit(BusyState::kSram) | Bit(BusyState::kBuild);
constexpr std::uint8_t kLong = kOperations | Bit(BusyState::kScan);

struct Rule {
  Action action;
  std::string_view name;
  std::uint8_t refusedWhen;
};

// In the order of Action. The options wait for the poll as well: they change the scan method
// and the port the poll works on.
constexpr std::array<Rule, kActionCount> kRules{{
    {Action::kRescan, "rescan", kLong},
    {Action::kReloadTitles, "re-read the title database", kLong},
    {Action::kLoadList, "load a list", kLong},
    {Action::kClearList, "clear the list", kLong},
    {Action::kRemoveFromList, "remove from the list", kLong},
    {Action::kDropOnList, "drop onto the list", kLong},
    {Action::kAddToList, "add to the list", Bit(BusyState::kScan)},
    {Action::kSaveList, "save the list", Bit(BusyState::kScan)},
    {Action::kSaveImage, "save the MultiROM image", kLong},
    {Action::kFlash, "flash", kLong},
    {Action::kPreview, "preview", kLong},
    {Action::kOptions, "options", static_cast<std::uint8_t>(kLong | Bit(BusyState::kPoll))},
    {Action::kDumper, "ROM dumper", kLong},
    {Action::kColourEditorWrite, "write the colour entry", kLong},
    {Action::kSramSave, "save SRAM", kLong},
    {Action::kSramLoad, "load SRAM", kLong},
    {Action::kSramRestore, "restore an SRAM backup", kLong},
    {Action::kSramAnalysis, "analyse SRAM", kLong},
    {Action::kEditSearchFolders, "change the search folders", Bit(BusyState::kScan)},
}};

// A row left out is filled with zeros, so its action reads as 0 and fails here too.
constexpr bool RulesInOrder() {
  for (int i = 0; i < kActionCount; ++i) {
    if (static_cast<int>(kRules[static_cast<std::size_t>(i)].action) != i) return false;
  }
  return true;
}
static_assert(RulesInOrder());

const Rule& RuleOf(Action action) { return kRules[static_cast<std::size_t>(action)]; }

}  // namespace

bool MayStart(Action action, BusyState busy) {
  // While polling (0x02), options (0x7E) is refused and flash (0x7C) may start.
  return (RuleOf(action).refusedWhen & Bit(busy)) == 0;
}

std::string_view ActionName(Action action) { return RuleOf(action).name; }

}  // namespace veltor::shell
