/*
 * Computes the main window's layout as plain arithmetic on sizes passed in, without touching a
 * control. FormResize is the centre: it scales the upper tab set by height and the three grids'
 * columns by width, using sizes the caller remembered as references. The column helpers scale
 * first and then, where wanted, narrow the result to the viewport. The rest places a window on a
 * screen and supplies the colours, progress positions and control names the window uses.
 */
#include "shell/window_rules.h"

#include <algorithm>
#include <cmath>

namespace veltor::shell {

namespace {

// Round half to even, as the arithmetic of the original window did.
int RoundEven(float value) { return static_cast<int>(std::nearbyint(value)); }

std::vector<int> Scale(const std::vector<int>& widths, float factor) {
  std::vector<int> out;
  out.reserve(widths.size());
  for (int w : widths) out.push_back(RoundEven(static_cast<float>(w) * factor));
  return out;
}

}  // namespace

std::pair<int, int> KeepInside(int left, int top, int width, int height, const ScreenArea& area) {
  const auto place = [](int at, int size, int start, int length) {
    // The far edge is handled first and the near edge last, so the near edge wins when the window
    // is larger than the area. On a 1920 wide area at 0, a 640 wide window wanted at 1800 goes to
    // 1280.
    if (at + size > start + length) at = start + length - size;
    return at < start ? start : at;
  };
  return {place(left, width, area.left, area.width), place(top, height, area.top, area.height)};
}

bool LowerTabsShown(int clientHeight, int upperTabsHeight) {
  return clientHeight - upperTabsHeight >= 47;
}

namespace {

int VisibleSum(const std::vector<int>& widths) {
  int sum = 0;
  for (int w : widths) sum += w > 0 ? w : 0;
  return sum;
}

}  // namespace

std::vector<int> FitInside(const std::vector<int>& scaled, int viewport) {
  const int sum = VisibleSum(scaled);
  if (viewport <= 0 || sum <= viewport) return scaled;
  std::vector<int> out;
  out.reserve(scaled.size());
  // Rounded down, so the sum never passes the edge; no visible column goes to nothing.
  for (int w : scaled) {
    // Widths 300, 200 and 100 in a viewport of 400 become 200, 133 and 66. The product is taken in
    // long long because two ints could overflow.
    out.push_back(w > 0 ? std::max(1, static_cast<int>(static_cast<long long>(w) * viewport / sum))
                        : w);
  }
  return out;
}

std::vector<int> ScaleColumnsToWidth(const std::vector<int>& columns, int width, int refWidth) {
  if (refWidth <= 0) return columns;
  return Scale(columns, static_cast<float>(width) / static_cast<float>(refWidth));
}

std::vector<int> ScaleColumnsInside(const std::vector<int>& columns, int width, int refWidth,
                                    int chrome) {
  if (refWidth <= 0) return columns;
  const std::vector<int> scaled =
      Scale(columns, static_cast<float>(width) / static_cast<float>(refWidth));
  const int viewport = width - chrome;
  const int refViewport = refWidth - chrome;
  // Columns 480 wide in a grid of 500 with chrome 20 just fit. At a grid width of 400 they scale
  // to 384, past the viewport of 380, so FitInside narrows them.
  if (viewport > refViewport || VisibleSum(columns) <= refViewport) {
    return FitInside(scaled, viewport);
  }
  return scaled;  // a narrower grid whose columns passed its edge already: they scroll as before
}

ResizeResult FormResize(const ResizeInput& in) {
  ResizeResult r;
  // These three are divisors or stand for a size not known yet; the sizes then pass through
  // unchanged.
  if (in.refWindowHeight == 0 || in.refCatalogueWidth == 0 || in.refSramGridWidth == 0) {
    r.upperTabsHeight = in.upperTabsHeight;
    r.catalogueColumns = in.catalogueColumns;
    r.listColumns = in.listColumns;
    r.sramColumns = in.sramColumns;
    r.lowerTabsShown = LowerTabsShown(in.clientHeight, in.upperTabsHeight);
    return r;
  }
  r.applied = true;
  // The part of the height that does not scale, measured now and taken off the reference height as
  // well. With window 600, client 560 and reference 500 it is 31, so upper tabs of 300 become 300
  // x 569 / 469, rounded to 364.
  const float frame = static_cast<float>(in.windowHeight - in.clientHeight - 9);
  auto usable = [&](int h) { return static_cast<float>(h) - frame; };
  r.upperTabsHeight = RoundEven(static_cast<float>(in.upperTabsHeight) * usable(in.windowHeight) /
                                usable(in.refWindowHeight));
  r.catalogueColumns = ScaleColumnsInside(in.catalogueColumns, in.catalogueWidth,
                                          in.refCatalogueWidth, in.catalogueChrome);
  r.listColumns = ScaleColumnsInside(in.listColumns, in.catalogueWidth, in.refCatalogueWidth,
                                     in.catalogueChrome);
  r.sramColumns = ScaleColumnsToWidth(in.sramColumns, in.sramGridWidth, in.refSramGridWidth);
  r.lowerTabsShown = LowerTabsShown(in.clientHeight, r.upperTabsHeight);
  // usable(windowHeight) equals clientHeight + 9, so this cap leaves 45 client pixels below the
  // upper tabs. That is under the 47 the lower tabs need, so capping cannot change lowerTabsShown,
  // set just before.
  if (usable(in.windowHeight) - static_cast<float>(r.upperTabsHeight) < 54) {
    r.upperTabsHeight = RoundEven(usable(in.windowHeight) - 54);
  }
  return r;
}

DepthColours DisplayDepthColours(int bitsPerPixel) {
  if (bitsPerPixel > 8) return {0xA0A0A0, 0xBFFFBF, 0x008000};
  return {0x808080, 0x808080, 0x000000};
}

int ProgressRevealColumn(int done, int total, bool finished) {
  if (finished) return 590;
  if (total <= 0) return 40;
  // Half done gives 310 and all done 580; only `finished` moves the bar to 590.
  return static_cast<int>(std::nearbyint(40.0 + 540.0 * done / total));
}

const LockedControls& MainControlsToLock() {
  static const LockedControls controls{
      {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton7",
       "SpeedButton8", "SpeedButton9", "SpeedButton10", "SpeedButton11", "SpeedButton12",
       "SpeedButton15", "SpeedButton16", "SpeedButton17", "SpeedButton18", "SpeedButton19"},
      {"DropTarget1", "DropTarget2", "DropTarget3", "DropTarget4"}};
  return controls;
}

}  // namespace veltor::shell
