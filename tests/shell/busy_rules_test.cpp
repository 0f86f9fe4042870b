/*
 * Pins down which actions may start in which busy state, first as a plain rule and then through a
 * live session. The first test puts the table's actions and states straight to the free MayStart,
 * with no linker or session involved. The second builds an AppSession over a fixture linker and an
 * in-memory store, and reads Busy() after changing one flag or claim at a time. Every cause is
 * cleared before the next is set, so each answer has a single source.
 */
#include "shell/busy_rules.h"

#include <gtest/gtest.h>

#include "base/settings_store.h"
#include "platform/posix_file_access.h"
#include "shell/app_session.h"
#include "support/linker_fixture.h"
#include "support/temp_dir.h"

namespace veltor::shell {
namespace {

// Every action against every state: R refused, - allowed.
// Columns: idle, poll, scan, flash, dump, SRAM, image build.
TEST(BusyRules, OneTableOfActionsAgainstStates) {
  // One character per state, in the order of the states array below.
  const struct {
    Action action;
    const char* row;
  } table[] = {
      {Action::kRescan, "--RRRRR"},
      {Action::kReloadTitles, "--RRRRR"},
      {Action::kLoadList, "--RRRRR"},
      {Action::kClearList, "--RRRRR"},
      {Action::kRemoveFromList, "--RRRRR"},
      {Action::kDropOnList, "--RRRRR"},
      {Action::kAddToList, "--R----"},
      {Action::kSaveList, "--R----"},
      {Action::kSaveImage, "--RRRRR"},
      {Action::kFlash, "--RRRRR"},
      {Action::kPreview, "--RRRRR"},
      {Action::kOptions, "-RRRRRR"},
      {Action::kDumper, "--RRRRR"},
      {Action::kColourEditorWrite, "--RRRRR"},
      {Action::kSramSave, "--RRRRR"},
      {Action::kSramLoad, "--RRRRR"},
      {Action::kSramRestore, "--RRRRR"},
      {Action::kSramAnalysis, "--RRRRR"},
      {Action::kEditSearchFolders, "--R----"},
  };
  // Ties the table to the enum's count: when kActionCount grows, the build stops until a row is
  // added.
  static_assert(std::size(table) == kActionCount);
  // The index s picks both the state and the character in the row, so this order must match the
  // columns. For kAddToList, "--R----" has its R at index 2, which is kScan: refused there and
  // allowed in the other six.
  const BusyState states[] = {BusyState::kIdle,  BusyState::kPoll, BusyState::kScan,
                              BusyState::kFlash, BusyState::kDump, BusyState::kSram,
                              BusyState::kBuild};
  for (const auto& t : table) {
    for (std::size_t s = 0; s < std::size(states); ++s) {
      EXPECT_EQ(MayStart(t.action, states[s]), t.row[s] == '-')
          << ActionName(t.action) << " in state " << s;
    }
  }
}

TEST(BusyRules, TheSessionsStateComesFromTheLinkerAndTheScan) {
  testing::TempDir home;
  linker::LinkerFixture l;
  base::MemorySettingsStore store;
  AppEnvironment env;
  env.programDir = home.Path();
  platform::PosixFileAccess files;
  AppSession session(env, store, l.log, files, &l.linker);
  EXPECT_EQ(session.Busy(), BusyState::kIdle);
  l.linker.flags.linkerBusy = true;
  EXPECT_EQ(session.Busy(), BusyState::kPoll);
  // These two actions differ in the poll column alone, so together they show that the session
  // passes its own state to the rule.
  EXPECT_FALSE(session.MayStart(Action::kOptions));
  EXPECT_TRUE(session.MayStart(Action::kFlash));
  l.linker.flags.linkerBusy = false;
  session.state.flags.scanInProgress = true;
  EXPECT_EQ(session.Busy(), BusyState::kScan);
  session.state.flags.scanInProgress = false;
  session.imageBuildRunning = true;
  EXPECT_EQ(session.Busy(), BusyState::kBuild);
  EXPECT_FALSE(session.MayStart(Action::kClearList));
  session.imageBuildRunning = false;
  // Four different SRAM operations fold into the one state kSram.
  const struct {
    linker::CartOperation op;
    BusyState busy;
  } cases[] = {{linker::CartOperation::kFlash, BusyState::kFlash},
               {linker::CartOperation::kDump, BusyState::kDump},
               {linker::CartOperation::kSramTransfer, BusyState::kSram},
               {linker::CartOperation::kSramBackup, BusyState::kSram},
               {linker::CartOperation::kSramRestore, BusyState::kSram},
               {linker::CartOperation::kSramAnalysis, BusyState::kSram}};
  for (const auto& c : cases) {
    ASSERT_TRUE(l.linker.ClaimLinker(c.op));
    EXPECT_EQ(session.Busy(), c.busy);
    EXPECT_FALSE(session.MayStart(Action::kRescan));
    // Claims do not nest: in the first round even a second kFlash is refused while kFlash holds
    // the linker.
    EXPECT_FALSE(l.linker.ClaimLinker(linker::CartOperation::kFlash));
    // Without this release the next round's claim would fail its ASSERT.
    l.linker.ReleaseLinker();
  }
  EXPECT_EQ(session.Busy(), BusyState::kIdle);
}

}  // namespace
}  // namespace veltor::shell
