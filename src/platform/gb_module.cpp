// veltor-gb.so: the emulator behind the window's menu preview, in a module of its own so the
// window loads the emulator library only when a preview runs.
#include <cstring>

#include "platform/gb_emulator.h"
#include "platform/gb_screen.h"

namespace {

class MgbaScreen final : public veltor::platform::GbScreen {
 public:
  explicit MgbaScreen(std::unique_ptr<veltor::platform::GbEmulator> emulator)
      : emulator_(std::move(emulator)) {}
  void RunFrame(std::uint16_t keys) override { emulator_->RunFrame(keys); }
  std::vector<std::uint32_t> Screen() const override { return emulator_->Screen(); }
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
