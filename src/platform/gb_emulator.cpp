#include "platform/gb_emulator.h"

// The library's build flags first: without them the headers lay mCore out without the
// debugger members the library was built with, and every member after them is misplaced.
#include <mgba/flags.h>
// clang-format off
#include <mgba-util/vfs.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/interface.h>
#include <mgba/gb/core.h>
// clang-format on

#include <array>
#include <cstdlib>

#include "multirom/menu_hand_off.h"

namespace veltor::platform {

struct GbEmulator::Core {
  mCore* core = nullptr;
  std::vector<std::uint8_t> image;  // the library reads the ROM from here while it runs
  std::vector<color_t> pixels;
  unsigned width = 0;
  unsigned height = 0;
  bool configured = false;  // mCoreInitConfig ran: its tables are the core's to free first
  ~Core() {
    if (core == nullptr) return;
    if (configured) mCoreConfigDeinit(&core->config);
    core->deinit(core);
  }
};

std::unique_ptr<GbEmulator::Core> GbEmulator::StartCore(std::vector<std::uint8_t> image,
                                                        std::size_t saveBytes, std::string& error) {
  auto core = std::make_unique<GbEmulator::Core>();
  GbEmulator::Core& c = *core;
  c.image = std::move(image);
  c.core = GBCoreCreate();
  if (c.core == nullptr || !c.core->init(c.core)) {
    c.core = nullptr;
    error = "the emulator library could not start";
    return nullptr;
  }
  mCoreInitConfig(c.core, nullptr);
  c.configured = true;
  // A Game Boy Color whatever the image asks for: the menu's colours are what is looked at, and
  // the games it starts run on the console it runs on.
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
  if (saveBytes != 0) {
    // Erased: the save RAM of a freshly flashed game reads 0xFF until the game writes it. The
    // library owns the file from here on.
    const std::vector<std::uint8_t> erased(saveBytes, 0xFF);
    VFile* save = VFileMemChunk(erased.data(), erased.size());
    if (save == nullptr || !c.core->loadSave(c.core, save)) {
      if (save != nullptr) save->close(save);
      error = "the emulator takes no save for this game";
      return nullptr;
    }
  }
  c.core->reset(c.core);
  return core;
}

std::unique_ptr<GbEmulator> GbEmulator::Start(std::vector<std::uint8_t> image, std::string& error) {
  std::unique_ptr<GbEmulator> emulator(new GbEmulator);
  emulator->core_ = StartCore(std::move(image), 0, error);
  if (!emulator->core_) return nullptr;
  emulator->speaksHandOff_ = multirom::SpeaksHandOff(emulator->core_->image);
  return emulator;
}

GbEmulator::Core& GbEmulator::Running() const { return game_ ? *game_ : *core_; }

bool GbEmulator::InGame() const { return game_ != nullptr; }

void GbEmulator::BackToMenu() { game_.reset(); }

std::size_t GbEmulator::SaveBytes() const {
  void* copy = nullptr;
  const std::size_t size = Running().core->savedataClone(Running().core, &copy);
  std::free(copy);
  return size;
}

// After each of the menu's frames: a whole request in high RAM is answered at once, as a mapper
// switches within the write that asks it to, and the menu's marker is cleared so the request is
// taken only once.
void GbEmulator::AnswerHandOff() {
  namespace h = multirom::hand_off;
  std::array<std::uint8_t, h::kLength> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(
        core_->core->busRead8(core_->core, static_cast<std::uint32_t>(h::kAddress + i)));
  }
  const std::optional<std::uint8_t> index = multirom::HandOffRequest(bytes);
  if (!index) return;
  std::unique_ptr<Core> game;
  if (const auto g = multirom::GameOfEntry(core_->image, *index)) {
    std::string why;
    const auto from = core_->image.begin() + static_cast<std::ptrdiff_t>(g->offset);
    game = StartCore(std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(g->size)),
                     g->saveBytes, why);
  }
  mCore* menu = core_->core;
  menu->busWrite8(menu, h::kAddress, 0);
  menu->busWrite8(menu, h::kAddress + 1, 0);
  menu->busWrite8(menu, h::kAddress + h::kAnswer,
                  static_cast<std::uint8_t>(game ? h::Answer::kStarted : h::Answer::kNoGame));
  game_ = std::move(game);
}

GbEmulator::~GbEmulator() = default;

void GbEmulator::RunFrame(std::uint16_t keys) {
  Core& c = Running();
  c.core->setKeys(c.core, keys);
  c.core->runFrame(c.core);
  if (!game_ && speaksHandOff_) AnswerHandOff();
}

std::uint8_t GbEmulator::Peek(std::uint16_t address) const {
  return static_cast<std::uint8_t>(Running().core->busRead8(Running().core, address));
}

std::vector<std::uint32_t> GbEmulator::Screen() const {
  // The buffer may be sized for a Super Game Boy border; the screen is its top left. The
  // library's 32-bit colours keep red in the low byte.
  const Core& c = Running();
  std::vector<std::uint32_t> rgb;
  rgb.reserve(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = c.pixels[static_cast<std::size_t>(y) * c.width + x];
      rgb.push_back(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
  }
  return rgb;
}

}  // namespace veltor::platform
