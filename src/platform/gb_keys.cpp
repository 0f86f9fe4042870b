// The keys by the names the console takes them, kept apart from the emulator: that is linked
// only into the preview's module.
#include <utility>

#include "platform/gb_emulator.h"

namespace veltor::platform {

std::uint16_t GbKeyNamed(const std::string& name) {
  static const std::pair<const char*, std::uint16_t> kNames[] = {
      {"a", kKeyA},         {"b", kKeyB},       {"select", kKeySelect}, {"start", kKeyStart},
      {"right", kKeyRight}, {"left", kKeyLeft}, {"up", kKeyUp},         {"down", kKeyDown}};
  for (const auto& [n, key] : kNames) {
    if (name == n) return key;
  }
  return 0;
}

}  // namespace veltor::platform
