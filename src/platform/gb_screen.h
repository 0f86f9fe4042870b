#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltor::platform {

// A running Game Boy Color as a front end shows it: frames with keys held, and the screen
// (0xRRGGBB, GbEmulator::kWidth by kHeight), also as PNG bytes for the console.
class GbScreen {
 public:
  virtual ~GbScreen() = default;
  virtual void RunFrame(std::uint16_t keys) = 0;
  virtual std::vector<std::uint32_t> Screen() const = 0;
  // The screen as a PNG file's bytes, each pixel a scale-by-scale square.
  virtual std::vector<std::uint8_t> ScreenPng(int scale) const = 0;
  // A game the MultiROM's menu asked for runs now; BackToMenu ends it and the menu runs on.
  virtual bool InGame() const { return false; }
  virtual void BackToMenu() {}
};

// The file of the emulator module and the package that brings it.
inline constexpr const char* kGbModuleFile = "veltor-gb.so";
inline constexpr const char* kGbModulePackage = "veltor-preview";

// The emulator from its own module (veltor-gb.so), loaded the first time a preview runs, by the
// window and the console alike: neither starts with the emulator library, libpng and the two
// hundred libraries they bring. Nothing, with `error` saying why, when the module cannot be
// found or the image does not start.
std::unique_ptr<GbScreen> StartGbScreen(std::vector<std::uint8_t> image, std::string& error);

}  // namespace veltor::platform
