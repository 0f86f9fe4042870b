#include "platform/gb_emulator.h"

#include <mgba-util/vfs.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/interface.h>
#include <mgba/gb/core.h>

namespace veltor::platform {

struct GbEmulator::Core {
  mCore* core = nullptr;
  std::vector<std::uint8_t> image;  // the library reads the ROM from here while it runs
  std::vector<color_t> pixels;
  unsigned width = 0;
  unsigned height = 0;
  ~Core() {
    if (core != nullptr) core->deinit(core);
  }
};

std::unique_ptr<GbEmulator> GbEmulator::Start(std::vector<std::uint8_t> image, std::string& error) {
  std::unique_ptr<GbEmulator> emulator(new GbEmulator);
  emulator->core_ = std::make_unique<Core>();
  Core& c = *emulator->core_;
  c.image = std::move(image);
  c.core = GBCoreCreate();
  if (c.core == nullptr || !c.core->init(c.core)) {
    c.core = nullptr;
    error = "the emulator library could not start";
    return nullptr;
  }
  mCoreInitConfig(c.core, nullptr);
  // A Game Boy Color whatever the image asks for: the menu's colours are what is looked at.
  for (const char* key : {"gb.model", "cgb.model", "cgb.hybridModel", "sgb.model"}) {
    mCoreConfigSetOverrideValue(&c.core->config, key, "CGB");
  }
  c.core->loadConfig(c.core, &c.core->config);
  c.core->desiredVideoDimensions(c.core, &c.width, &c.height);
  c.pixels.assign(static_cast<std::size_t>(c.width) * c.height, 0);
  c.core->setVideoBuffer(c.core, c.pixels.data(), c.width);
  VFile* rom = VFileFromConstMemory(c.image.data(), c.image.size());
  if (rom == nullptr || !c.core->loadROM(c.core, rom)) {
    if (rom != nullptr) rom->close(rom);
    error = "the emulator takes no such image";
    return nullptr;
  }
  if (c.width < kWidth || c.height < kHeight) {
    error = "the emulator's screen is too small";
    return nullptr;
  }
  c.core->reset(c.core);
  return emulator;
}

GbEmulator::~GbEmulator() = default;

void GbEmulator::RunFrame(std::uint16_t keys) {
  core_->core->setKeys(core_->core, keys);
  core_->core->runFrame(core_->core);
}

std::uint8_t GbEmulator::Peek(std::uint16_t address) const {
  return static_cast<std::uint8_t>(core_->core->busRead8(core_->core, address));
}

std::vector<std::uint32_t> GbEmulator::Screen() const {
  // The buffer may be sized for a Super Game Boy border; the screen is its top left. The
  // library's 32-bit colours keep red in the low byte.
  std::vector<std::uint32_t> rgb;
  rgb.reserve(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = core_->pixels[static_cast<std::size_t>(y) * core_->width + x];
      rgb.push_back(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
  }
  return rgb;
}

}  // namespace veltor::platform
