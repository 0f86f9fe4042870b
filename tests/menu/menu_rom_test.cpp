// The menu ROM as built: its header and fixed bytes, and what a Game Boy shows when it runs it,
// alone and as the front of a MultiROM image.
#include <gtest/gtest.h>
#include <mgba/core/core.h>
#include <mgba/core/interface.h>

#include <cstdio>
#include <set>
#include <vector>

#include "base/clock.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "multirom/builder.h"
#include "platform/gb_emulator.h"
#include "platform/png_image.h"
#include "rom/header_texts.h"
#include "rom/menu_table.h"
#include "rom/rom_header.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

extern "C" {
#include "font.h"
}

namespace veltor {
namespace {

std::vector<std::uint8_t> MenuBytes() {
  const std::string text = base::ReadFileBytes(VELTOR_MENU_ROM, veltor::testing::kReadAll);
  return {text.begin(), text.end()};
}

TEST(MenuRom, HeaderSignatureAndEmptyTable) {
  const auto menu = MenuBytes();
  ASSERT_EQ(menu.size(), 32768u);
  const rom::RomHeaderSummary h = rom::ParseRomHeader(menu);
  EXPECT_TRUE(rom::IsLogoValid(h));
  EXPECT_EQ(h.headerChecksum, testing::ComputeHeaderChecksum(menu));
  EXPECT_EQ(h.globalChecksum, testing::ComputeGlobalChecksum(menu));
  EXPECT_EQ(h.cgbFlag, 0x80);
  EXPECT_EQ(std::string(menu.begin() + 0x30, menu.begin() + 0x39), "VELTOR v2");
  EXPECT_TRUE(rom::menu_table::IsPreviewOnlyMenu(menu));  // it starts no games on a cartridge
  EXPECT_EQ(menu[0x4000], 0);                             // no games
  for (std::size_t i = 0x4001; i < 0x8000; ++i) ASSERT_EQ(menu[i], 0xFF) << i;
}

// Runs an image for a second and reads the text on screen back through the menu's own font.
class Screen {
 public:
  explicit Screen(const std::string& path) {
    core_ = mCoreFind(path.c_str());
    if (core_ == nullptr) return;
    core_->init(core_);
    mCoreInitConfig(core_, nullptr);
    core_->desiredVideoDimensions(core_, &width_, &height_);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    core_->setVideoBuffer(core_, pixels_.data(), width_);
    loaded_ = mCoreLoadFile(core_, path.c_str());
    if (!loaded_) return;
    core_->reset(core_);
    for (int frame = 0; frame < 60; ++frame) core_->runFrame(core_);
  }
  ~Screen() {
    if (core_ == nullptr) return;
    mCoreConfigDeinit(&core_->config);  // the tables mCoreInitConfig made
    core_->deinit(core_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The buffer may be sized for a Super Game Boy border (256 x 224); a game that is not an SGB
  // game is drawn at its top left.
  bool Ready() const { return core_ != nullptr && loaded_ && width_ >= 160 && height_ >= 144; }

  // The characters of one text row, '?' where a cell matches no glyph.
  std::string Row(int row, int from, int count) const {
    const color_t paper = pixels_[0];
    std::string text;
    for (int col = from; col < from + count; ++col) {
      unsigned char cell[8] = {};
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const color_t p = pixels_[static_cast<std::size_t>((row * 8 + y) * width_ + col * 8 + x)];
          if (p != paper) cell[y] = static_cast<unsigned char>(cell[y] | (0x80 >> x));
        }
      }
      char found = '?';
      for (int g = 0; kGlyphChars[g] != 0; ++g) {
        if (std::equal(cell, cell + 8, kFont[g])) {
          found = kGlyphChars[g];
          break;
        }
      }
      text += found;
    }
    return text;
  }

 private:
  mCore* core_ = nullptr;
  bool loaded_ = false;
  unsigned width_ = 0;
  unsigned height_ = 0;
  std::vector<color_t> pixels_;
};

TEST(MenuRom, StartsAndShowsTheProductName) {
  Screen screen(VELTOR_MENU_ROM);
  ASSERT_TRUE(screen.Ready());
  EXPECT_EQ(screen.Row(1, 7, 6), "VELTOR");
  EXPECT_EQ(screen.Row(2, 3, 13), "MULTIROM MENU");
  EXPECT_EQ(screen.Row(4, 1, 9), "GAMES: 0 ");
}

TEST(MenuRom, ShowsTheGamesOfABuiltImage) {
  testing::TempDir dir;
  std::filesystem::copy_file(VELTOR_MENU_ROM, dir / "brismenu.gbc");
  multirom::MultiRomList list;
  std::vector<multirom::MultiRomEntry> entries;
  for (const char* title : {"CAVE RUNNER", "Tetra Blocks"}) {
    testing::RomSpec spec;
    spec.title = title;
    const auto path = dir / (std::string(title) + ".gb");
    testing::WriteRom(path, spec);
    multirom::MultiRomEntry e;
    e.Cell(catalogue::Column::kTitle) = title;
    e.Cell(catalogue::Column::kFile) = path.string();
    e.Cell(catalogue::Column::kCrc) = title;  // distinct keys
    e.sizeBytes = "32768";
    entries.push_back(e);
  }
  list.Assign(entries);
  patches::PatchStore store;
  catalogue::TitleDatabase titles;
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  const multirom::BuildSources sources{list, store, titles, dir.Path(), {}, 16, log};
  ASSERT_EQ(multirom::BuildMultiRom(sources, dir / "multi.gbc").status,
            multirom::BuildResult::Status::kWritten);
  Screen screen((dir / "multi.gbc").string());
  ASSERT_TRUE(screen.Ready());
  EXPECT_EQ(screen.Row(1, 7, 6), "VELTOR");
  EXPECT_EQ(screen.Row(4, 1, 9), "GAMES: 2 ");
  EXPECT_EQ(screen.Row(6, 1, 12), "CAVE RUNNER ");
  EXPECT_EQ(screen.Row(7, 1, 12), "TETRA BLOCKS");
}

// The keys reach the game as the joypad register shows them: a program that copies the
// buttons' half of P1 into 0xC000 on every pass (0 bits are pressed buttons).
TEST(GbEmulator, KeysHeldReachTheJoypadRegister) {
  std::vector<std::uint8_t> rom = testing::BuildRom({});
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};  // nop; jp $0150
  const std::uint8_t loop[] = {0x3E, 0x10,                // ld a,$10: select the buttons
                               0xE0, 0x00,                // ldh ($00),a
                               0xF0, 0x00,                // ldh a,($00)
                               0xEA, 0x00, 0xC0,          // ld ($C000),a
                               0x18, 0xF5};               // jr $0150
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  std::copy(std::begin(loop), std::end(loop), rom.begin() + 0x150);
  std::string error;
  auto gb = platform::GbEmulator::Start(rom, error);
  ASSERT_TRUE(gb) << error;
  const struct {
    std::uint16_t keys;
    std::uint8_t low;
  } cases[] = {{0, 0x0F},
               {platform::kKeyA, 0x0E},
               {platform::kKeyB, 0x0D},
               {platform::kKeySelect, 0x0B},
               {static_cast<std::uint16_t>(platform::kKeyStart | platform::kKeyA), 0x06},
               {platform::kKeyDown, 0x0F}};  // a direction: not in the buttons' half
  for (const auto& c : cases) {
    for (int f = 0; f < 3; ++f) gb->RunFrame(c.keys);
    EXPECT_EQ(gb->Peek(0xC000) & 0x0F, c.low) << c.keys;
  }
  for (const char* name : {"a", "b", "select", "start", "right", "left", "up", "down"}) {
    EXPECT_NE(platform::GbKeyNamed(name), 0) << name;
  }
  EXPECT_EQ(platform::GbKeyNamed("A"), 0);
}

// A PNG the console wrote, read back at one sample per Game Boy pixel.
class PngScreen {
 public:
  PngScreen(const std::filesystem::path& path, int scale) : png_(platform::ReadPng(path)) {
    scale_ = scale;
  }
  bool Ready() const { return png_.width == 160 * scale_ && png_.height == 144 * scale_; }
  std::uint32_t At(int x, int y) const {
    return png_.rgb[static_cast<std::size_t>(y * scale_) * png_.width + x * scale_];
  }
  // Every pixel of a text row, read through the menu's font; `ink` collects its colours.
  std::string Row(int row, int from, int count, std::uint32_t paper,
                  std::set<std::uint32_t>& ink) const {
    std::string text;
    for (int col = from; col < from + count; ++col) {
      unsigned char cell[8] = {};
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const std::uint32_t p = At(col * 8 + x, row * 8 + y);
          if (p != paper) {
            cell[y] = static_cast<unsigned char>(cell[y] | (0x80 >> x));
            ink.insert(p);
          }
        }
      }
      char found = '?';
      for (int g = 0; kGlyphChars[g] != 0; ++g) {
        if (std::equal(cell, cell + 8, kFont[g])) found = kGlyphChars[g];
      }
      text += found;
    }
    return text;
  }

 private:
  platform::PngImage png_;
  int scale_ = 1;
};

// 0xRRGGBB from the screen to the menu's "#RRGGBB" with components 00..31.
std::string MenuColourOf(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02u%02u%02u", (rgb >> 19) & 31, (rgb >> 11) & 31,
                (rgb >> 3) & 31);
  return text;
}

int RunCli(const std::string& args) {
  return std::system((std::string(VELTOR_CLI_PATH) + " " + args + " >/dev/null").c_str());
}

TEST(MenuPreview, ThePngShowsTheListsTitlesInTheChosenColours) {
  testing::TempDir home;
  testing::WriteDemoRomSet(home / "roms");
  std::filesystem::copy_file(VELTOR_MENU_ROM, home / "brismenu.gbc");
  const std::string h = "--home '" + home.Path().string() + "' ";
  const std::string roms = (home / "roms").string() + "/";
  ASSERT_EQ(RunCli(h + "list make --out '" + (home / "l.vxl").string() + "' " + roms +
                   "tetro_drop.gb " + roms + "cave_runner.gb " + roms + "moon_farm.gbc"),
            0);
  ASSERT_EQ(RunCli(h + "preview --list '" + (home / "l.vxl").string() + "' --png '" +
                   (home / "p.png").string() + "' --scale 2 --fore '#310500' --back '#000012'"),
            0);
  const PngScreen screen(home / "p.png", 2);
  ASSERT_TRUE(screen.Ready());
  const std::uint32_t paper = screen.At(0, 0);
  EXPECT_EQ(MenuColourOf(paper), "#000012");
  std::set<std::uint32_t> ink;
  EXPECT_EQ(screen.Row(1, 7, 6, paper, ink), "VELTOR");
  EXPECT_EQ(screen.Row(4, 1, 9, paper, ink), "GAMES: 3 ");
  EXPECT_EQ(screen.Row(6, 1, 12, paper, ink), "TETRO DROP  ");
  EXPECT_EQ(screen.Row(7, 1, 12, paper, ink), "CAVE RUNNER ");
  EXPECT_EQ(screen.Row(8, 1, 12, paper, ink), "MOON FARM   ");
  ASSERT_EQ(ink.size(), 1u);
  EXPECT_EQ(MenuColourOf(*ink.begin()), "#310500");

  // An image given as it is: the menu alone, in the settings' colours (black on white).
  ASSERT_EQ(RunCli(h + "preview '" + VELTOR_MENU_ROM + "' --png '" + (home / "m.png").string() +
                   "' --scale 1 --frames 30 --press start,a"),
            0);
  const PngScreen alone(home / "m.png", 1);
  ASSERT_TRUE(alone.Ready());
  ink.clear();
  EXPECT_EQ(MenuColourOf(alone.At(0, 0)), "#313131");
  EXPECT_EQ(alone.Row(4, 1, 9, alone.At(0, 0), ink), "GAMES: 0 ");
  EXPECT_EQ(MenuColourOf(*ink.begin()), "#000000");
  // What the emulator cannot run is named, and no PNG is written.
  EXPECT_NE(RunCli(h + "preview '" + (home / "l.vxl").string() + "' --png '" +
                   (home / "x.png").string() + "' 2>/dev/null"),
            0);
  EXPECT_FALSE(std::filesystem::exists(home / "x.png"));
}

}  // namespace
}  // namespace veltor
