// The menu ROM as built: its header and fixed bytes, and what a Game Boy shows when it runs it,
// alone and as the front of a MultiROM image.
#include <gtest/gtest.h>
#include <mgba/core/core.h>
#include <mgba/core/interface.h>

#include <vector>

#include "base/clock.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "multirom/builder.h"
#include "rom/header_texts.h"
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
  EXPECT_EQ(menu[0x4000], 0);  // no games
  for (std::size_t i = 0x4001; i < 0x8000; ++i) ASSERT_EQ(menu[i], 0x00) << i;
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
    if (core_ != nullptr) core_->deinit(core_);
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

}  // namespace
}  // namespace veltor
