/*
 * Works through the grid one row per call, so stripped sizes fill in between other events.
 */
#include "rom/background_strip.h"

#include "rom/header_texts.h"
#include "rom/stripping.h"

namespace veltor::rom {

bool BackgroundStripper::Step(StripRows& rows, const StripConditions& c) {
  if (rows.RomCount() < 1 || cursor_ + 1 >= rows.GridRowCount() || !c.loadComplete ||
      c.scanInProgress || !c.autostrip || c.sorting) {
    return false;
  }
  // Moved before the read, so a file that throws is passed over by the next step.
  ++cursor_;
  if (!rows.IsStripped(cursor_)) {
    const std::uint64_t size = StrippedSize(rows.FilePath(cursor_));
    rows.SetStripped(cursor_, MBitText(size), size);
  }
  return true;
}

}  // namespace veltor::rom
