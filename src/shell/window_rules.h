#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace veltor::shell {

// The smallest size the main window can be dragged to.
inline constexpr int kMinimumWindowWidth = 640;
inline constexpr int kMinimumWindowHeight = 430;

// A screen's free area (without panels and docks), in desktop coordinates.
struct ScreenArea {
  int left = 0, top = 0, width = 0, height = 0;
};
// Where a window of `width` x `height` wanted at (left, top) goes so that all of it lies in
// `area`: moved back just as far as needed; one larger than the area keeps its top left corner
// in it (its title bar, and so the way to move it, stays reachable).
std::pair<int, int> KeepInside(int left, int top, int width, int height, const ScreenArea& area);

// The lower tab set is shown when at least 47 pixels remain below the upper one; otherwise the
// compact MultiROM bar stands in for it.
bool LowerTabsShown(int clientHeight, int upperTabsHeight);

// FormResize's proportional arithmetic, in single precision with halves rounded to even.
struct ResizeInput {
  int windowHeight = 0;
  int clientHeight = 0;
  int upperTabsHeight = 0;
  int refWindowHeight = 0;
  int catalogueWidth = 0;  // SortGrid1
  int refCatalogueWidth = 0;
  // The catalogue grid's frame and vertical scroll bar: its width less its viewport's.
  int catalogueChrome = 0;
  int sramGridWidth = 0;  // StringGrid2
  int refSramGridWidth = 0;
  std::vector<int> catalogueColumns;  // SortGrid1 and StringGrid1 share these factors
  std::vector<int> listColumns;
  std::vector<int> sramColumns;
};
struct ResizeResult {
  bool applied = false;  // false until all three reference sizes are known
  int upperTabsHeight = 0;
  std::vector<int> catalogueColumns;
  std::vector<int> listColumns;
  std::vector<int> sramColumns;
  bool lowerTabsShown = true;
};
// The catalogue's and the list's columns scale with the grid, and stay inside its viewport when
// they were inside before or the grid grew: scaled by the grid's whole width, columns that filled
// a shrinking grid would pass its edge, and the last ones would leave the screen.
ResizeResult FormResize(const ResizeInput& in);
// Columns scaled from a grid `refWidth` wide to one `width` wide, kept inside the viewport as
// FormResize keeps them (`chrome`: the grid's width less its viewport's).
std::vector<int> ScaleColumnsInside(const std::vector<int>& columns, int width, int refWidth,
                                    int chrome);
// `scaled` (0: a hidden column) narrowed in proportion until the visible ones fit `viewport`.
std::vector<int> FitInside(const std::vector<int>& scaled, int viewport);
// The same arithmetic for one grid that was not shown while the window changed size: its columns
// scaled from the width it last had on screen to the width it has now.
std::vector<int> ScaleColumnsToWidth(const std::vector<int>& columns, int width, int refWidth);

// Colours (0xBBGGRR) by the display's depth.
struct DepthColours {
  std::uint32_t ledUnlit;
  std::uint32_t highlight;
  std::uint32_t highlightSelected;
};
DepthColours DisplayDepthColours(int bitsPerPixel);

// The progress window's bar: filled up to this column (40 + 540 x done / total, rounded to the
// nearest integer; 590 when finished).
int ProgressRevealColumn(int done, int total, bool finished);

// What LockMainControls disables (and UnlockMainControls enables again).
struct LockedControls {
  std::vector<std::string_view> buttons;
  std::vector<std::string_view> dropTargets;
};
const LockedControls& MainControlsToLock();

}  // namespace veltor::shell
