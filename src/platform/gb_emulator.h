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
//
// A MultiROM image's menu may ask for a game to be started (multirom/menu_hand_off.h). The
// emulator answers as a cartridge's mapper would: the entry's units boot as a cartridge of their
// own, its own header deciding the mapper, with an empty save of the size that header gives.
// The menu waits, frozen, until BackToMenu.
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
  // Whether a game the menu asked for runs now (frames, screen and Peek are the game's).
  bool InGame() const;
  // Ends the game and lets the menu run on from where it asked.
  void BackToMenu();
  // The running game's save RAM in bytes (0 for none), as the emulator gave it.
  std::size_t SaveBytes() const;

 private:
  GbEmulator() = default;
  struct Core;
  // One console with one cartridge: the image as ROM, and an erased save RAM when asked for.
  static std::unique_ptr<Core> StartCore(std::vector<std::uint8_t> image, std::size_t saveBytes,
                                         std::string& error);
  Core& Running() const;
  void AnswerHandOff();
  std::unique_ptr<Core> core_;  // the image as given: a menu, or any game
  std::unique_ptr<Core> game_;  // the game a menu asked for, while it runs
  bool speaksHandOff_ = false;
};

}  // namespace veltor::platform
