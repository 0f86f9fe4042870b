// The notifications a table model sits on: every change announced around it, and a scan that
// lets the window run between its steps never shows a half-changed catalogue.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/event_pump.h"
#include "catalogue/scanner.h"
#include "platform/posix_file_access.h"
#include "support/rom_builder.h"
#include "support/row_recorder.h"
#include "support/temp_dir.h"

namespace veltor::catalogue {
namespace {

TEST(CatalogueNotifications, AScanThatPumpsIsNeverSeenHalfDone) {
  testing::TempDir dir;
  for (const char* folder : {"a", "b"}) {
    std::filesystem::create_directory(dir / folder);
    for (int i = 0; i < 3; ++i) {
      testing::RomSpec spec;
      spec.title = std::string(folder) + std::to_string(i);
      spec.seed = static_cast<std::uint32_t>(i + folder[0]);
      testing::WriteRom(dir / folder / (spec.title + ".gb"), spec);
    }
  }
  CatalogueState state;
  testing::RowRecorder model([&] { return state.catalogue.Count(); });
  state.catalogue.AddObserver(&model);
  int pumps = 0;
  base::CallbackEventPump pump([&] {
    model.CheckSettled();
    ++pumps;
  });
  base::SimulatedClock clock;
  base::ActivityLog log(clock, pump, nullptr);
  platform::PosixFileAccess files;
  state.folders.Append((dir / "a").string());
  state.folders.Append((dir / "b").string());
  auto s = state.Session(log, files);
  ScanSearchFolders(s, false);
  EXPECT_GT(pumps, 2);
  model.CheckSettled();
  EXPECT_EQ(model.rows, 6);
  EXPECT_EQ(model.events.front(), "reset");
  EXPECT_EQ(model.events.back(), "reorder");  // the sort by title

  // The background stripping changes one row at a time; marks only what changes.
  rom::StripConditions when{true, false, true, false};
  state.stripper.Step(state.catalogue, when);
  EXPECT_EQ(model.events.back().rfind("changed ", 0), 0u);
  const std::size_t before = model.events.size();
  state.catalogue.MarkListedCatalogueRows(
      {std::string(state.catalogue.Entry(2).Cell(Column::kFile))});
  state.catalogue.MarkListedCatalogueRows(
      {std::string(state.catalogue.Entry(2).Cell(Column::kFile))});
  EXPECT_EQ(model.events.size(), before + 1);
  EXPECT_EQ(model.events.back(), "changed 2");

  // A second scan through the cache: the same guarantees.
  state.cache.MergeCatalogueIntoCache(state.catalogue, pump);
  ScanSearchFolders(s, true);
  model.CheckSettled();
  state.catalogue.RemoveObserver(&model);
  state.catalogue.ClearCatalogue();
  EXPECT_EQ(model.rows, 6);  // no longer told
}

}  // namespace
}  // namespace veltor::catalogue
