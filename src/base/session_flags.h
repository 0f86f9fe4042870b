#pragma once

#include "base/abort.h"

namespace veltor::base {

// The shared state flags the main window owns and every long operation consults: one object
// per session, read by the linker, the SRAM page, the dumper and both front ends alike.
struct SessionFlags {
  bool saveOnExit = true;
  bool loadComplete = false;
  bool pollAllowed = false;
  bool searchFoldersChanged = false;
  bool scanInProgress = false;
  // The window is closing: a running scan ends after the file it is reading.
  bool scanStopRequested = false;
  bool registryCleared = false;
  bool progressWindowShown = false;
  AbortSwitch ctrlC;  // the main window's Ctrl+C (the console's SIGINT)
};

}  // namespace veltor::base
