#pragma once

#include <cstdint>
#include <string_view>

namespace veltor::base {

// The one progress convention of every long operation (flash, dump, SRAM transfers, scan, cache
// merge, build): `done` of `total` steps and the operation's current text, told as they happen
// so a window never has to read fields back after letting its events run. Defaults do nothing.
class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  virtual void OnProgress(std::int64_t /*done*/, std::int64_t /*total*/,
                          std::string_view /*caption*/) {}
};

// For callers that were handed none.
inline ProgressObserver& NoProgress() {
  static ProgressObserver none;
  return none;
}

}  // namespace veltor::base
