// veltor-gb.so: the emulator behind the menu preview of the window and of `veltor-cli preview`,
// in a module of its own so neither front end loads the emulator library (or libpng, which only
// the preview's screen file needs) unless a preview runs.
#include <cstring>

#include "platform/gb_emulator.h"
#include "platform/gb_screen.h"
#include "platform/png_image.h"

namespace {

class MgbaScreen final : public veltor::platform::GbScreen {
 public:
  explicit MgbaScreen(std::unique_ptr<veltor::platform::GbEmulator> emulator)
      : emulator_(std::move(emulator)) {}
  void RunFrame(std::uint16_t keys) override { emulator_->RunFrame(keys); }
  std::vector<std::uint32_t> Screen() const override { return emulator_->Screen(); }
  std::vector<std::uint8_t> ScreenPng(int scale) const override {
    return veltor::platform::EncodePng(emulator_->Screen(), veltor::platform::GbEmulator::kWidth,
                                       veltor::platform::GbEmulator::kHeight, scale);
  }
  bool InGame() const override { return emulator_->InGame(); }
  void BackToMenu() override { emulator_->BackToMenu(); }

 private:
  std::unique_ptr<veltor::platform::GbEmulator> emulator_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) veltor::platform::GbScreen* veltor_gb_start(
    const std::uint8_t* image, std::size_t size, char* error, std::size_t errorSize) {
  std::string why;
  auto emulator =
      veltor::platform::GbEmulator::Start(std::vector<std::uint8_t>(image, image + size), why);
  if (!emulator) {
    if (errorSize > 0) {
      std::strncpy(error, why.c_str(), errorSize - 1);
      error[errorSize - 1] = '\0';
    }
    return nullptr;
  }
  return new MgbaScreen(std::move(emulator));
}
