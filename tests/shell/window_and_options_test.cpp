#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/settings_store.h"
#include "shell/options_rules.h"
#include "shell/window_rules.h"
#include "support/linker_fixture.h"
#include "support/temp_dir.h"

namespace veltor::shell {
namespace {

TEST(WindowRules, GeometryDefaultsInTheirOrder) {
  struct Case {
    int sw, sh;
    int height, width, top, left;
  };
  const Case cases[] = {{800, 600, 550, 800, 0, 0},  // 600 is neither below nor above 600
                        {640, 480, 430, 640, 0, 0},
                        {1024, 768, 550, 800, 109, 112},
                        {799, 601, 550, 640, 25, 79},
                        {1920, 1080, 550, 800, 265, 560}};
  for (const auto& c : cases) {
    const int h = base::DefaultWindowHeight(c.sh);
    const int w = base::DefaultWindowWidth(c.sw);
    EXPECT_EQ(h, c.height) << c.sw << "x" << c.sh;
    EXPECT_EQ(w, c.width) << c.sw << "x" << c.sh;
    EXPECT_EQ(base::DefaultWindowTop(c.sh, h), c.top) << c.sw << "x" << c.sh;
    EXPECT_EQ(base::DefaultWindowLeft(c.sw, w), c.left) << c.sw << "x" << c.sh;
  }
  EXPECT_EQ(kMinimumWindowWidth, 640);
  EXPECT_EQ(kMinimumWindowHeight, 430);
}

// A stored or default position (the options dialog's suits a dialog of 352 x 276) is moved
// back just enough for the whole window to be on the screen's free area.
TEST(WindowRules, AWindowIsKeptInsideTheScreensFreeArea) {
  struct Case {
    int left, top, width, height;
    ScreenArea area;
    int placedLeft, placedTop;
  };
  const ScreenArea vga{0, 0, 640, 480}, svga{0, 0, 800, 600}, panel{0, 27, 1366, 741};
  const Case cases[] = {
      {224, 162, 352, 276, svga, 224, 162},   // fits where it is
      {224, 162, 688, 582, svga, 112, 18},    // the options dialog from its default place
      {507, 246, 688, 582, panel, 507, 186},  // 1366 x 768 with a panel above
      {-50, -20, 300, 200, vga, 0, 0},        // off the top left
      {2000, 1500, 300, 200, vga, 340, 280},  // off the bottom right
      {10, 10, 700, 500, vga, 0, 0},          // larger than the screen: its top left in it
      {900, 100, 300, 200, {640, 0, 800, 600}, 900, 100},  // on the second screen
  };
  for (const Case& c : cases) {
    const auto [left, top] = KeepInside(c.left, c.top, c.width, c.height, c.area);
    EXPECT_EQ(left, c.placedLeft) << c.left << "," << c.top;
    EXPECT_EQ(top, c.placedTop) << c.left << "," << c.top;
  }
}

TEST(WindowRules, SplitterAndResize) {
  EXPECT_TRUE(LowerTabsShown(400, 353));
  EXPECT_FALSE(LowerTabsShown(400, 354));

  ResizeInput in;
  in.windowHeight = 597;
  in.clientHeight = 570;  // frame: 597 - 570 - 9 = 18
  in.upperTabsHeight = 320;
  in.catalogueWidth = 600;
  in.sramGridWidth = 300;
  in.catalogueColumns = {100, 51};
  in.listColumns = {30};
  in.sramColumns = {210, 90};
  EXPECT_FALSE(FormResize(in).applied);  // no reference sizes yet

  in.refWindowHeight = 597;
  in.refCatalogueWidth = 400;
  in.refSramGridWidth = 200;
  ResizeResult r = FormResize(in);
  ASSERT_TRUE(r.applied);
  EXPECT_EQ(r.upperTabsHeight, 320);
  EXPECT_EQ(r.catalogueColumns, (std::vector<int>{150, 76}));  // 76.5 rounds to even
  EXPECT_EQ(r.listColumns, (std::vector<int>{45}));
  EXPECT_EQ(r.sramColumns, (std::vector<int>{315, 135}));

  // Taller window: the upper tabs grow in proportion to the usable height.
  in.windowHeight = 779;
  in.clientHeight = 752;
  r = FormResize(in);
  EXPECT_EQ(r.upperTabsHeight, 421);  // 320 x 761 / 579 = 420.6
  // Too little left below: the 54-pixel floor.
  in.upperTabsHeight = 560;
  r = FormResize(in);
  EXPECT_EQ(r.upperTabsHeight, 761 - 54);
}

// Columns scaled with the grid stay inside its viewport (its width less a frame and scroll bar of
// 18) when they were inside before, or the grid grew; hidden ones stay hidden; columns that passed
// the edge of a shrinking grid already keep their proportions.
TEST(WindowRules, ColumnsStayInsideTheGrid) {
  const struct {
    std::vector<int> columns;
    int refWidth;
    int width;
    std::vector<int> scaled;
  } cases[] = {
      {{200, 0, 100}, 418, 209, {100, 0, 50}},   // inside, shrinking: plain proportion
      {{300, 0, 100}, 418, 836, {600, 0, 200}},  // inside, growing: 818 of room
      {{100, 300}, 418, 218, {50, 150}},         // filled exactly, shrinking: 200 of room
      {{200, 200}, 118, 1918, {950, 950}},       // past the edge, growing: inside 1900
      {{300, 300}, 418, 218, {156, 156}},        // past the edge, shrinking: as it was
      {{400}, 418, 418, {400}},                  // unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleColumnsInside(c.columns, c.width, c.refWidth, 18), c.scaled)
        << c.refWidth << " -> " << c.width;
  }
  // The window's rule does the same for both grids.
  ResizeInput in;
  in.windowHeight = in.refWindowHeight = 597;
  in.clientHeight = 570;
  in.upperTabsHeight = 320;
  in.catalogueWidth = 218;
  in.refCatalogueWidth = 418;
  in.catalogueChrome = 18;
  in.sramGridWidth = in.refSramGridWidth = 300;
  in.catalogueColumns = {100, 300};
  in.listColumns = {100, 300};
  const ResizeResult r = FormResize(in);
  EXPECT_EQ(r.catalogueColumns, (std::vector<int>{50, 150}));
  EXPECT_EQ(r.listColumns, (std::vector<int>{50, 150}));
  EXPECT_EQ(FitInside({10, 0, 30}, 20), (std::vector<int>{5, 0, 15}));
}

TEST(WindowRules, ProgressColumnColoursAndLockedControls) {
  const std::tuple<int, int, bool, int> cases[] = {
      {0, 10, false, 40}, {5, 10, false, 310}, {1, 3, false, 220}, {1, 8, false, 108},
      {3, 8, false, 242}, {7, 7, true, 590},   {0, 0, false, 40}};
  for (const auto& [done, total, finished, column] : cases) {
    EXPECT_EQ(ProgressRevealColumn(done, total, finished), column) << done << "/" << total;
  }
  EXPECT_EQ(DisplayDepthColours(32).highlight, 0xBFFFBFu);
  EXPECT_EQ(DisplayDepthColours(32).ledUnlit, 0xA0A0A0u);
  EXPECT_EQ(DisplayDepthColours(8).highlight, 0x808080u);
  EXPECT_EQ(DisplayDepthColours(8).highlightSelected, 0u);
  const LockedControls& locked = MainControlsToLock();
  EXPECT_EQ(locked.buttons.size(), 15u);
  EXPECT_EQ(std::count(locked.buttons.begin(), locked.buttons.end(), "SpeedButton13"), 0);
  EXPECT_EQ(locked.dropTargets.back(), "DropTarget4");
}

TEST(OptionsRules, IntervalPortAndTakeOver) {
  const std::pair<const char*, const char*> intervals[] = {
      {"100", nullptr},
      {"60000", nullptr},
      {"99", "Please enter a value above 100"},
      {"60001", "Please enter a value under 60000"},
      {"1.5", "This is not a valid number"},
      {"", "This is not a valid number"},
      {"-5", "Please enter a value above 100"}};
  for (const auto& [text, message] : intervals) {
    const auto got = CheckInterval(text);
    if (message == nullptr) {
      EXPECT_FALSE(got) << text;
    } else {
      EXPECT_EQ(got.value_or(""), message) << text;
    }
  }
  EXPECT_EQ(ParsePortText("$3bc"), 0x3BC);
  EXPECT_EQ(ParsePortText("888"), 888);
  EXPECT_EQ(ParsePortText("zz"), 0);
  EXPECT_EQ(ParsePortText("$"), 0);
  EXPECT_FALSE(CheckUserPort("$3bc"));
  EXPECT_FALSE(CheckUserPort("888"));
  for (const char* refused : {"zzz", "", "$", "0", "$3bg"}) {
    EXPECT_EQ(CheckUserPort(refused).value_or(""),
              "\"" + std::string(refused) +
                  "\" is no port address: type a decimal number or $ and hexadecimal digits, as "
                  "$3BC")
        << refused;
  }

  base::SettingsState s;
  OptionsFields f = OptionsFromSettings(s);
  f.interval = "fast";
  f.foreColor = std::string(kC64Colours.fore);
  f.backColor = std::string(kC64Colours.back);
  f.scanMethod = 4;
  TakeOverOptions(f, s);
  EXPECT_EQ(s.record.scanInterval, 1500);
  // Whatever the check refuses is never taken over: a window closed with "0" in the field
  // would poll without pause from the next start on.
  for (const auto& [text, used] : std::vector<std::pair<std::string, int>>{{"0", 1500},
                                                                           {"99", 1500},
                                                                           {"100", 100},
                                                                           {"60000", 60000},
                                                                           {"60001", 1500},
                                                                           {"65535", 1500},
                                                                           {"-5", 1500},
                                                                           {"1.5", 1500},
                                                                           {"250", 250}}) {
    f.interval = text;
    TakeOverOptions(f, s);
    EXPECT_EQ(s.record.scanInterval, used) << text;
  }
  f.interval = "abc";
  TakeOverOptions(f, s);
  EXPECT_EQ(s.record.menuForeColor, "#222231");
  EXPECT_EQ(s.record.menuBackColor, "#000031");
  EXPECT_EQ(s.record.scanMethod, 4);

  // The user port takes effect on the linker at once; the search starts again.
  linker::LinkerFixture l;
  l.linker.flags.portSettled = true;
  ChoosePortMethod(l.linker, 4, "$3bc");
  EXPECT_EQ(l.linker.basePort, 0x3BC);
  EXPECT_FALSE(l.linker.flags.portSettled);
  EXPECT_FALSE(l.linker.flags.linkerUsable);
}

TEST(OptionsRules, ClearingTheRegistryDataRemovesTheStoreAtOnce) {
  testing::TempDir dir;
  base::IniSettingsStore store(dir / "settings.ini", dir / "none.conf");
  base::WriteAllSettings(store, base::SettingsState{});
  ASSERT_TRUE(std::filesystem::exists(dir / "settings.ini"));
  bool cleared = false;
  ClearRegistryData(store, cleared);
  EXPECT_TRUE(cleared);
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini"));
}

}  // namespace
}  // namespace veltor::shell
