#pragma once

namespace veltor::base {

// The shared state flags the main window owns and every long operation consults.
struct SessionFlags {
  bool saveOnExit = true;
  bool loadComplete = false;
  bool pollAllowed = false;
  bool searchFoldersChanged = false;
  bool scanInProgress = false;
  bool abortRequested = false;
  bool registryCleared = false;
  bool progressWindowShown = false;
};

}  // namespace veltor::base
