#pragma once

#include <cstdint>
#include <string>

namespace veltor::rom {

// The catalogue as the background stripping sees it: grid rows in their current order, row 0
// being the heading. The catalogue model implements it.
class StripRows {
 public:
  virtual ~StripRows() = default;
  virtual int RomCount() const = 0;
  virtual int GridRowCount() const = 0;  // heading row included
  virtual std::string FilePath(int row) const = 0;
  virtual bool IsStripped(int row) const = 0;  // the row's stripped marker is "1"
  // Writes the MBit cell and the size beside the row, and sets the stripped marker.
  virtual void SetStripped(int row, const std::string& mbitCell, std::uint64_t sizeBytes) = 0;
};

// The session state the step must respect.
struct StripConditions {
  bool loadComplete = false;
  bool scanInProgress = false;
  bool autostrip = true;
  bool sorting = false;
};

// Strips one catalogue row per idle event, in the grid's current order. The front end calls
// Step from its idle handler for as long as Step answers true (it wants another idle event).
class BackgroundStripper {
 public:
  // Does nothing and answers false unless the catalogue has a ROM, a row follows the cursor, the
  // catalogue is loaded with no rescan running, Autostrip is on and no sort is running.
  // Otherwise looks at the next row: a row not yet stripped gets its stripped size and MBit
  // cell. A read error (FileError) propagates after the cursor moved; the row keeps its values.
  bool Step(StripRows& rows, const StripConditions& conditions);

  // After a scan or a sort the stripping starts again from the top of the new order.
  void Reset() { cursor_ = 0; }
  int Cursor() const { return cursor_; }

 private:
  int cursor_ = 0;
};

}  // namespace veltor::rom
