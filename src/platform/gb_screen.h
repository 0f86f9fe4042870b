#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltor::platform {

// A running Game Boy Color as a window shows it: frames with keys held, and the screen
// (0xRRGGBB, GbEmulator::kWidth by kHeight).
class GbScreen {
 public:
  virtual ~GbScreen() = default;
  virtual void RunFrame(std::uint16_t keys) = 0;
  virtual std::vector<std::uint32_t> Screen() const = 0;
  // A game the MultiROM's menu asked for runs now; BackToMenu ends it and the menu runs on.
  virtual bool InGame() const { return false; }
  virtual void BackToMenu() {}
};

// The emulator from its own module (veltor-gb.so), loaded the first time a preview runs: the
// window starts without the emulator library and the two hundred libraries it brings. Nothing,
// with `error` saying why, when the module cannot be found or the image does not start.
std::unique_ptr<GbScreen> StartGbScreen(std::vector<std::uint8_t> image, std::string& error);

}  // namespace veltor::platform
