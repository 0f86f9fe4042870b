#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltor::platform {

// The Game Boy's buttons, as bits of a key mask.
enum GbKey : std::uint16_t {
  kKeyA = 1 << 0,
  kKeyB = 1 << 1,
  kKeySelect = 1 << 2,
  kKeyStart = 1 << 3,
  kKeyRight = 1 << 4,
  kKeyLeft = 1 << 5,
  kKeyUp = 1 << 6,
  kKeyDown = 1 << 7,
};

// A key's name as typed ("a", "b", "select", "start", "right", "left", "up", "down"); 0 for
// anything else.
std::uint16_t GbKeyNamed(const std::string& name);

// A Game Boy Color running an image held in memory, frame by frame (the mGBA library). The
// console grabs one screen; a window can run it live.
class GbEmulator {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 144;

  // Nothing, with `error` saying why, when the library takes no such image.
  static std::unique_ptr<GbEmulator> Start(std::vector<std::uint8_t> image, std::string& error);
  ~GbEmulator();
  GbEmulator(const GbEmulator&) = delete;
  GbEmulator& operator=(const GbEmulator&) = delete;

  // One frame with these keys held.
  void RunFrame(std::uint16_t keys);
  // The screen as 0xRRGGBB, kWidth by kHeight, row by row.
  std::vector<std::uint32_t> Screen() const;
  // A byte as the CPU would read it now.
  std::uint8_t Peek(std::uint16_t address) const;

 private:
  GbEmulator() = default;
  struct Core;
  std::unique_ptr<Core> core_;
};

}  // namespace veltor::platform
