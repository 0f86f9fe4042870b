#pragma once

#include <cstdio>
#include <string>

namespace veltor::linker {

// What the MultiROM's flash path hands its image to: the linker's flash writer.
class FlashWriter {
 public:
  virtual ~FlashWriter() = default;
  // Checks the open image (its header and size as it is now), writes it bank by bank from that
  // same handle with progress and abort, and reports. `shownName` names it in the log.
  virtual void FlashOpenImage(std::FILE* image, const std::string& shownName) = 0;
};

}  // namespace veltor::linker
