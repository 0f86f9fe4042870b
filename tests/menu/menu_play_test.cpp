// The menu as a player uses it, on the emulator library: the cursor and the pages, the chosen
// game's detail lines, the settings screen, and the hand-off by which it asks for a game, both
// where nobody answers (a cartridge) and where the preview answers it and boots the game.
#include <gtest/gtest.h>
#include <mgba/flags.h>  // first: the library's layout of mCore
// clang-format off
#include <mgba-util/vfs.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/interface.h>
#include <mgba/gb/core.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "multirom/builder.h"
#include "multirom/menu_hand_off.h"
#include "platform/gb_emulator.h"
#include "platform/png_image.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

extern "C" {
#include "font.h"
}

namespace veltor {
namespace {

using platform::GbEmulator;
namespace hand_off = multirom::hand_off;

constexpr int kW = GbEmulator::kWidth;

// One text row of a 0xRRGGBB screen (`stride` pixels a line) read through the menu's font,
// '?' where a cell matches no glyph. Row 0 of every menu screen is blank: its first pixel is the
// paper.
std::string ReadRow(const std::vector<std::uint32_t>& pixels, std::size_t stride, int row, int from,
                    int count) {
  const std::uint32_t paper = pixels[0];
  std::string text;
  for (int col = from; col < from + count; ++col) {
    unsigned char cell[8] = {};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (pixels[static_cast<std::size_t>(row * 8 + y) * stride + col * 8 + x] != paper) {
          cell[y] = static_cast<unsigned char>(cell[y] | (0x80 >> x));
        }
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

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "#RRGGBB" with components 00..31, as the menu's settings write colours.
std::string ColourText(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02u%02u%02u", (rgb >> 19) & 31, (rgb >> 11) & 31,
                (rgb >> 3) & 31);
  return text;
}

// What a player sees and does, on any console that gives a screen and takes keys.
template <typename Console>
class Player {
 public:
  explicit Player(Console& console) : console_(console) {}
  // A key held for three frames and let go for five: the menu takes it once.
  void Press(std::uint16_t keys) {
    Run(3, keys);
    Run(5, 0);
  }
  void Run(int frames, std::uint16_t keys = 0) {
    for (int f = 0; f < frames; ++f) console_.RunFrame(keys);
  }
  std::string Row(int row, int from = 0, int count = 20) const {
    return ReadRow(console_.Screen(), kW, row, from, count);
  }
  // The title the cursor stands on (empty when there is no cursor, '!' when there are two).
  std::string Chosen() const {
    std::string chosen;
    for (int row = 6; row < 16; ++row) {
      const std::string text = Row(row);
      if (text[0] != '>') continue;
      if (!chosen.empty()) return "!";
      chosen = TrimRight(text.substr(1, 18));
    }
    return chosen;
  }
  std::string Page() const {
    const std::string row = TrimRight(Row(5));
    return row.substr(std::min(row.find_first_not_of(' '), row.size()));
  }
  std::uint32_t Paper() const { return console_.Screen()[0]; }

 private:
  Console& console_;
};

// A cartridge: the image on a console where nothing answers the menu's request.
class Cartridge {
 public:
  explicit Cartridge(std::vector<std::uint8_t> image, const char* model = "CGB")
      : image_(std::move(image)) {
    core_ = GBCoreCreate();
    core_->init(core_);
    mCoreInitConfig(core_, nullptr);
    for (const char* key : {"gb.model", "cgb.model", "cgb.hybridModel"}) {
      mCoreConfigSetOverrideValue(&core_->config, key, model);
    }
    core_->loadConfig(core_, &core_->config);
    core_->desiredVideoDimensions(core_, &width_, &height_);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    core_->setVideoBuffer(core_, pixels_.data(), width_);
    loaded_ = core_->loadROM(core_, VFileFromConstMemory(image_.data(), image_.size()));
    core_->reset(core_);
  }
  ~Cartridge() {
    mCoreConfigDeinit(&core_->config);
    core_->deinit(core_);
  }
  Cartridge(const Cartridge&) = delete;
  Cartridge& operator=(const Cartridge&) = delete;
  bool Loaded() const { return loaded_; }
  void RunFrame(std::uint16_t keys) {
    core_->setKeys(core_, keys);
    core_->runFrame(core_);
  }
  std::vector<std::uint32_t> Screen() const {
    std::vector<std::uint32_t> rgb;
    for (int y = 0; y < GbEmulator::kHeight; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
        rgb.push_back(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
      }
    }
    return rgb;
  }
  std::uint8_t Peek(std::uint16_t address) const {
    return static_cast<std::uint8_t>(core_->busRead8(core_, address));
  }

 private:
  std::vector<std::uint8_t> image_;
  mCore* core_ = nullptr;
  bool loaded_ = false;
  unsigned width_ = 0;
  unsigned height_ = 0;
  std::vector<color_t> pixels_;
};

std::vector<std::uint8_t> Bytes(const std::filesystem::path& path) {
  const std::string text = base::ReadFileBytes(path, veltor::testing::kReadAll);
  return {text.begin(), text.end()};
}

// One game of a list to build.
struct Game {
  std::string title;
  std::vector<std::uint8_t> rom;
  std::string sramKbit = "0";
  bool shared = false;
};

// The image the builder makes of these games with the bundled menu.
std::vector<std::uint8_t> BuildImage(const std::vector<Game>& games,
                                     multirom::MenuSettings menu = {}) {
  testing::TempDir dir;
  std::filesystem::copy_file(VELTOR_MENU_ROM, dir / "brismenu.gbc");
  std::vector<multirom::MultiRomEntry> entries;
  for (std::size_t i = 0; i < games.size(); ++i) {
    const auto path = dir / ("g" + std::to_string(i) + ".gb");
    testing::WriteBytes(path, games[i].rom);
    multirom::MultiRomEntry e;
    e.Cell(catalogue::Column::kTitle) = games[i].title;
    e.Cell(catalogue::Column::kFile) = path.string();
    e.Cell(catalogue::Column::kCrc) = "K" + std::to_string(i);  // distinct keys
    e.Cell(catalogue::Column::kShare) = games[i].shared ? "Yes" : "No";
    e.sizeBytes = std::to_string(games[i].rom.size());
    e.sramKbit = games[i].sramKbit;
    entries.push_back(e);
  }
  multirom::MultiRomList list;
  list.Assign(entries);
  patches::PatchStore store;
  catalogue::TitleDatabase titles;
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  const multirom::BuildSources sources{list, store, titles, dir.Path(), menu, 16, log};
  const auto built = multirom::BuildMultiRom(sources, dir / "multi.gbc");
  if (built.status != multirom::BuildResult::Status::kWritten) return {};
  return Bytes(dir / "multi.gbc");
}

std::vector<std::uint8_t> PlainGame(std::size_t size = 32768) {
  testing::RomSpec spec;
  spec.size = size;
  return testing::BuildRom(spec);
}

// The bundled menu with a table written straight into it: `n` titles "GAME 001".. and nothing
// else, for lists longer than any test wants to build.
std::vector<std::uint8_t> MenuWithTitles(int n) {
  std::vector<std::uint8_t> menu = Bytes(VELTOR_MENU_ROM);
  menu[0x4000] = static_cast<std::uint8_t>(n);
  for (int i = 0; i < n; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "GAME %03d", i + 1);
    std::copy(title, title + 9, menu.begin() + 0x4001 + i * 48);  // with its zero
    menu[0x4001 + i * 48 + 19] = 0x00;
  }
  return menu;
}

std::unique_ptr<GbEmulator> Boot(const std::vector<std::uint8_t>& image) {
  std::string error;
  auto gb = GbEmulator::Start(image, error);
  EXPECT_TRUE(gb) << error;
  if (gb) {
    for (int f = 0; f < 30; ++f) gb->RunFrame(0);
  }
  return gb;
}

TEST(MenuList, TheCursorMovesAndPagesThroughFortyGames) {
  std::vector<Game> games;
  for (int i = 1; i <= 40; ++i) {
    char title[8];
    std::snprintf(title, sizeof title, "GAME %02d", i);
    games.push_back({title, PlainGame()});
  }
  const auto image = BuildImage(games);
  ASSERT_FALSE(image.empty());
  auto gb = Boot(image);
  ASSERT_TRUE(gb);
  Player<GbEmulator> p(*gb);
  EXPECT_EQ(p.Row(4, 1, 10), "GAMES: 40 ");
  EXPECT_EQ(p.Chosen(), "GAME 01");
  EXPECT_EQ(p.Page(), "PAGE 1/5");
  const struct {
    std::uint16_t key;
    const char* chosen;
    const char* page;
  } steps[] = {
      {platform::kKeyDown, "GAME 02", "PAGE 1/5"},  {platform::kKeyUp, "GAME 01", "PAGE 1/5"},
      {platform::kKeyUp, "GAME 40", "PAGE 5/5"},    {platform::kKeyDown, "GAME 01", "PAGE 1/5"},
      {platform::kKeyDown, "GAME 02", "PAGE 1/5"},  {platform::kKeyRight, "GAME 11", "PAGE 2/5"},
      {platform::kKeyRight, "GAME 20", "PAGE 3/5"}, {platform::kKeyRight, "GAME 29", "PAGE 4/5"},
      {platform::kKeyRight, "GAME 38", "PAGE 5/5"}, {platform::kKeyRight, "GAME 02", "PAGE 1/5"},
      {platform::kKeyLeft, "GAME 38", "PAGE 5/5"},  {platform::kKeyUp, "GAME 37", "PAGE 5/5"},
      {platform::kKeyUp, "GAME 36", "PAGE 4/5"},    {platform::kKeyLeft, "GAME 27", "PAGE 3/5"},
  };
  for (const auto& s : steps) {
    p.Press(s.key);
    EXPECT_EQ(p.Chosen(), s.chosen) << "after key " << s.key << " towards " << s.chosen;
    EXPECT_EQ(p.Page(), s.page) << s.chosen;
  }
  // The page shows its nine titles, the one under the cursor among them.
  EXPECT_EQ(p.Row(6, 0, 8), " GAME 19");
  EXPECT_EQ(p.Row(14, 0, 8), ">GAME 27");
  EXPECT_EQ(TrimRight(p.Row(15)), "");
  // A held direction repeats.
  p.Run(60, platform::kKeyDown);
  p.Run(5);
  EXPECT_GT(p.Chosen(), "GAME 30");
}

TEST(MenuList, All255GamesCanBeReached) {
  auto gb = Boot(MenuWithTitles(255));
  ASSERT_TRUE(gb);
  Player<GbEmulator> p(*gb);
  EXPECT_EQ(p.Row(4, 1, 10), "GAMES: 255");
  const struct {
    std::uint16_t key;
    const char* chosen;
    const char* page;
  } steps[] = {
      {platform::kKeyUp, "GAME 255", "PAGE 29/29"},
      {platform::kKeyLeft, "GAME 246", "PAGE 28/29"},
      {platform::kKeyDown, "GAME 247", "PAGE 28/29"},
      {platform::kKeyDown, "GAME 248", "PAGE 28/29"},
      {platform::kKeyDown, "GAME 249", "PAGE 28/29"},
      {platform::kKeyDown, "GAME 250", "PAGE 28/29"},
      {platform::kKeyDown, "GAME 251", "PAGE 28/29"},
      {platform::kKeyDown, "GAME 252", "PAGE 28/29"},
      // The last page has three games: its row 8 is beyond them, the last one is chosen.
      {platform::kKeyRight, "GAME 255", "PAGE 29/29"},
      {platform::kKeyRight, "GAME 003", "PAGE 1/29"},
      {platform::kKeyLeft, "GAME 255", "PAGE 29/29"},
      {platform::kKeyDown, "GAME 001", "PAGE 1/29"},
  };
  for (const auto& s : steps) {
    p.Press(s.key);
    EXPECT_EQ(p.Chosen(), s.chosen) << s.chosen;
    EXPECT_EQ(p.Page(), s.page) << s.chosen;
  }
}

TEST(MenuList, AnEmptyTableSaysThereAreNoGames) {
  Cartridge cart(Bytes(VELTOR_MENU_ROM));
  ASSERT_TRUE(cart.Loaded());
  Player<Cartridge> p(cart);
  p.Run(30);
  EXPECT_EQ(p.Row(4, 1, 9), "GAMES: 0 ");
  EXPECT_EQ(p.Row(6, 1, 18), "THERE ARE NO GAMES");
  EXPECT_EQ(p.Chosen(), "");
  p.Press(platform::kKeyA);
  p.Run(5, platform::kKeyA);
  EXPECT_NE(cart.Peek(hand_off::kAddress), hand_off::kMarker0);  // nothing to ask for
  EXPECT_EQ(p.Row(6, 1, 18), "THERE ARE NO GAMES");
}

TEST(MenuDetail, TheChosenGamesSizeAndSave) {
  const struct {
    std::size_t size;
    const char* sramKbit;
    bool shared;
    const char* sizeLine;
    const char* saveLine;
  } cases[] = {
      {32768, "0", false, "SIZE: 256 KBIT", "SAVE: NONE"},
      {65536, "2", false, "SIZE: 512 KBIT", "SAVE: 2 KBIT"},
      {131072, "16", false, "SIZE: 1 MBIT", "SAVE: 16 KBIT"},
      // The builder leaves the slot byte alone: 0xFF from the menu file, not a shared 0x00.
      {524288, "64", false, "SIZE: 4 MBIT", "SAVE: 64 KBIT"},
      {1048576, "256", false, "SIZE: 8 MBIT", "SAVE: 256 KBIT"},
      {32768, "2", true, "SIZE: 256 KBIT", "SAVE: SHARED SMALL"},
      {49152, "16", true, "SIZE: 512 KBIT", "SAVE: SHARED SMALL"},
      {32768, "64", true, "SIZE: 256 KBIT", "SAVE: 64 KBIT"},
      {32768, "1024", false, "SIZE: 256 KBIT", "SAVE: NONE"},
  };
  std::vector<Game> games;
  for (const auto& c : cases) games.push_back({"G", PlainGame(c.size), c.sramKbit, c.shared});
  const auto image = BuildImage(games);
  ASSERT_FALSE(image.empty());
  auto gb = Boot(image);
  ASSERT_TRUE(gb);
  Player<GbEmulator> p(*gb);
  for (const auto& c : cases) {
    EXPECT_EQ(TrimRight(p.Row(16, 1, 19)), c.sizeLine) << c.sizeLine << " " << c.saveLine;
    EXPECT_EQ(TrimRight(p.Row(17, 1, 19)), c.saveLine) << c.sizeLine << " " << c.saveLine;
    p.Press(platform::kKeyDown);
  }
}

TEST(MenuSettings, SelectOpensThemOnlyInTheAdvancedMenu) {
  const std::vector<Game> games = {{"FIRST", PlainGame()}, {"SECOND", PlainGame()}};
  for (const bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "advanced menu" : "plain menu");
    const auto image = BuildImage(games, {advanced, "#310500", "#000012"});
    ASSERT_FALSE(image.empty());
    auto gb = Boot(image);
    ASSERT_TRUE(gb);
    Player<GbEmulator> p(*gb);
    p.Press(platform::kKeyDown);
    EXPECT_EQ(ColourText(p.Paper()), "#000012");
    p.Press(platform::kKeySelect);
    if (!advanced) {
      EXPECT_EQ(p.Row(1, 7, 6), "VELTOR");
      EXPECT_EQ(p.Chosen(), "SECOND");
      continue;
    }
    EXPECT_EQ(p.Row(1, 3, 13), "MENU SETTINGS");
    EXPECT_EQ(TrimRight(p.Row(5)), ">AS BUILT");
    EXPECT_EQ(TrimRight(p.Row(15, 1, 19)), "NOT KEPT AFTER");
    EXPECT_EQ(TrimRight(p.Row(16, 1, 19)), "POWER OFF.");
    // Applied at once: the paper and the text change as the cursor moves.
    p.Press(platform::kKeyDown);
    EXPECT_EQ(TrimRight(p.Row(6)), ">BLACK ON WHITE");
    EXPECT_EQ(ColourText(p.Paper()), "#313131");
    p.Press(platform::kKeyDown);
    EXPECT_EQ(TrimRight(p.Row(7)), ">WHITE ON BLACK");
    EXPECT_EQ(ColourText(p.Paper()), "#000000");
    p.Press(platform::kKeyUp);
    p.Press(platform::kKeyB);
    // Back in the list, in the chosen colours, the cursor where it was.
    EXPECT_EQ(p.Row(1, 7, 6), "VELTOR");
    EXPECT_EQ(p.Chosen(), "SECOND");
    EXPECT_EQ(TrimRight(p.Row(15)), "");  // nothing of the settings screen is left
    EXPECT_EQ(TrimRight(p.Row(16, 1, 19)), "SIZE: 256 KBIT");
    EXPECT_EQ(ColourText(p.Paper()), "#313131");
    std::uint32_t ink = p.Paper();
    for (std::uint32_t px : gb->Screen()) {
      if (px != p.Paper()) ink = px;
    }
    EXPECT_EQ(ColourText(ink), "#000000");
  }
}

// On a Game Boy without colour the cursor and the texts are plain in its four greys, and the
// light-on-dark presets turn the greys round.
TEST(MenuList, TheFourGreysShowTheCursorAndTheSettings) {
  const auto image = BuildImage({{"FIRST", PlainGame()}, {"SECOND", PlainGame()}});
  ASSERT_FALSE(image.empty());
  Cartridge gb(image, "DMG");
  ASSERT_TRUE(gb.Loaded());
  Player<Cartridge> p(gb);
  p.Run(30);
  EXPECT_EQ(p.Row(1, 7, 6), "VELTOR");
  EXPECT_EQ(p.Chosen(), "FIRST");
  p.Press(platform::kKeyDown);
  EXPECT_EQ(p.Chosen(), "SECOND");
  const std::uint32_t light = p.Paper();
  p.Press(platform::kKeySelect);
  p.Press(platform::kKeyDown);
  p.Press(platform::kKeyDown);
  EXPECT_EQ(TrimRight(p.Row(7)), ">WHITE ON BLACK");
  const std::uint32_t dark = p.Paper();
  EXPECT_LT((dark & 0xFF) + (dark >> 8 & 0xFF) + (dark >> 16 & 0xFF),
            (light & 0xFF) + (light >> 8 & 0xFF) + (light >> 16 & 0xFF));
  EXPECT_EQ(p.Row(1, 3, 13), "MENU SETTINGS");
  p.Press(platform::kKeyA);
  EXPECT_EQ(p.Chosen(), "SECOND");
}

std::vector<Game> ThreeShowingGames() {
  testing::RomSpec plain;
  plain.title = "RED";
  testing::RomSpec saving;
  saving.title = "GREEN";
  saving.size = 65536;
  saving.cartType = 0x03;  // MBC1, RAM, battery
  saving.ramSizeCode = 0x02;
  testing::RomSpec mbc2;
  mbc2.title = "BLUE";
  mbc2.cartType = 0x06;  // MBC2, battery
  return {{"RED", testing::BuildShowingGame(plain, 0x001F, 0xA1)},
          {"GREEN", testing::BuildShowingGame(saving, 0x03E0, 0xA2, 3), "64"},
          {"BLUE", testing::BuildShowingGame(mbc2, 0x7C00, 0xA3), "2"}};
}

TEST(MenuHandOff, OnACartridgeNobodyAnswersAndTheMenuSaysSo) {
  const auto image = BuildImage(ThreeShowingGames());
  ASSERT_FALSE(image.empty());
  Cartridge cart(image);
  ASSERT_TRUE(cart.Loaded());
  Player<Cartridge> p(cart);
  p.Run(30);
  p.Press(platform::kKeyDown);
  p.Press(platform::kKeyDown);
  EXPECT_EQ(p.Chosen(), "BLUE");
  p.Run(4, platform::kKeyA);
  // The request as the menu's source documents it: marker, index, its complement, no answer.
  const std::uint8_t expected[] = {'V', 'G', 2, 0xFD, 0};
  for (std::size_t i = 0; i < sizeof expected; ++i) {
    EXPECT_EQ(cart.Peek(static_cast<std::uint16_t>(hand_off::kAddress + i)), expected[i]) << i;
  }
  p.Run(40);
  EXPECT_EQ(TrimRight(p.Row(6, 1, 19)), "THIS MENU CANNOT");
  EXPECT_EQ(TrimRight(p.Row(7, 1, 19)), "START GAMES ON A");
  EXPECT_EQ(TrimRight(p.Row(8, 1, 19)), "CARTRIDGE. TRY THEM");
  EXPECT_EQ(TrimRight(p.Row(17, 1, 19)), "PRESS A BUTTON.");
  EXPECT_EQ(cart.Peek(hand_off::kAddress), 0);  // the request is withdrawn
  p.Press(platform::kKeyB);
  EXPECT_EQ(p.Chosen(), "BLUE");
  EXPECT_EQ(p.Row(4, 1, 9), "GAMES: 3 ");
}

TEST(MenuHandOff, ThePreviewStartsTheChosenGameAndGoesBackToTheMenu) {
  const auto image = BuildImage(ThreeShowingGames());
  ASSERT_FALSE(image.empty());
  const struct {
    int downs;
    std::uint8_t mark;
    const char* paper;
    std::size_t saveBytes;
    const char* title;
  } cases[] = {{0, 0xA1, "#310000", 0, "RED"},
               {1, 0xA2, "#003100", 8192, "GREEN"},
               {2, 0xA3, "#000031", 256, "BLUE"},
               {-1, 0xA3, "#000031", 256, "BLUE"}};  // up from the first wraps to the last
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto gb = Boot(image);
    ASSERT_TRUE(gb);
    Player<GbEmulator> p(*gb);
    for (int i = 0; i < c.downs; ++i) p.Press(platform::kKeyDown);
    if (c.downs < 0) p.Press(platform::kKeyUp);
    EXPECT_FALSE(gb->InGame());
    p.Press(platform::kKeyA);
    p.Run(10);
    ASSERT_TRUE(gb->InGame());
    EXPECT_EQ(gb->Peek(0xC000), c.mark);
    EXPECT_EQ(ColourText(gb->Screen()[80 * kW + 72]), c.paper);
    // MBC2's 512 four-bit cells: 2 kbit, 256 bytes.
    EXPECT_EQ(gb->SaveBytes(), c.saveBytes);
    gb->BackToMenu();
    EXPECT_FALSE(gb->InGame());
    p.Run(40);
    EXPECT_EQ(p.Chosen(), c.title);
    EXPECT_EQ(p.Row(1, 7, 6), "VELTOR");
    EXPECT_NE(TrimRight(p.Row(17, 1, 19)), "PRESS A BUTTON.");
    // And again, with Start.
    p.Press(platform::kKeyStart);
    p.Run(5);
    EXPECT_TRUE(gb->InGame());
    EXPECT_EQ(gb->Peek(0xC000), c.mark);
  }
}

TEST(MenuHandOff, AGameAtUnit255AndAFourMebibyteGameStart) {
  testing::RomSpec big;
  big.title = "BIG";
  big.size = 4 << 20;
  big.cartType = 0x1B;  // MBC5, RAM, battery
  big.ramSizeCode = 0x03;
  std::vector<Game> games = {{"BIG", testing::BuildShowingGame(big, 0x1234, 0xB1, 255), "256"}};
  // Units 129..254 filled, so the last game starts at unit 255 of a 64-Mbit image.
  for (std::size_t kib : {2048, 1024, 512, 256, 128, 64}) {
    games.push_back({"FILL", PlainGame(kib * 1024)});
  }
  testing::RomSpec last;
  last.title = "LAST";
  games.push_back({"LAST", testing::BuildShowingGame(last, 0x4321, 0xB2)});
  const auto image = BuildImage(games);
  ASSERT_EQ(image.size(), 8u << 20);
  EXPECT_EQ(image[0x4001 + 20], 127);           // the big game's mask
  EXPECT_EQ(image[0x4001 + 7 * 48 + 22], 255);  // the last game's start unit
  {
    auto gb = Boot(image);
    ASSERT_TRUE(gb);
    Player<GbEmulator> p(*gb);
    p.Press(platform::kKeyA);
    p.Run(10);
    ASSERT_TRUE(gb->InGame());
    EXPECT_EQ(gb->Peek(0xC000), 0xB1);
    EXPECT_EQ(gb->Peek(0xC001), 0x34);  // read from its bank 255, the last of its 4 MiB
    EXPECT_EQ(gb->SaveBytes(), 32768u);
  }
  {
    auto gb = Boot(image);
    ASSERT_TRUE(gb);
    Player<GbEmulator> p(*gb);
    p.Press(platform::kKeyUp);
    EXPECT_EQ(p.Chosen(), "LAST");
    p.Press(platform::kKeyA);
    p.Run(10);
    ASSERT_TRUE(gb->InGame());
    EXPECT_EQ(gb->Peek(0xC000), 0xB2);
    EXPECT_EQ(gb->Peek(0xC001), 0x21);
  }
}

TEST(MenuHandOff, AnEntryPointingWhereNoGameIsGetsAWord) {
  auto image = BuildImage(ThreeShowingGames());
  ASSERT_FALSE(image.empty());
  image[0x4001 + 22] = 3;  // the first entry now points into the second game's second unit
  auto gb = Boot(image);
  ASSERT_TRUE(gb);
  Player<GbEmulator> p(*gb);
  p.Press(platform::kKeyA);
  p.Run(10);
  EXPECT_FALSE(gb->InGame());
  EXPECT_EQ(TrimRight(p.Row(6, 1, 19)), "THE PREVIEW FOUND");
  p.Press(platform::kKeyA);
  EXPECT_EQ(p.Chosen(), "RED");
}

// The console's preview of a list of three games: each starts when chosen, and its screen is
// what the PNG shows.
TEST(MenuPreview, PressChoosesAndStartsAGame) {
  testing::TempDir home;
  std::filesystem::copy_file(VELTOR_MENU_ROM, home / "brismenu.gbc");
  std::string files;
  for (const Game& g : ThreeShowingGames()) {
    const auto path = home / (g.title + ".gbc");
    testing::WriteBytes(path, g.rom);
    files += " '" + path.string() + "'";
  }
  const std::string cli =
      std::string(VELTOR_CLI_PATH) + " --home '" + home.Path().string() + "' --linker virtual ";
  const std::string list = (home / "l.vxl").string();
  ASSERT_EQ(std::system((cli + "list make --out '" + list + "'" + files + " 2>/dev/null").c_str()),
            0);
  const struct {
    const char* press;
    const char* paper;
  } cases[] = {{"down,a", "#003100"},
               {"a", "#310000"},
               {"down,down,start", "#000031"},
               {"up,a", "#000031"},
               {"down", ""}};  // nothing started: the menu
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    const auto png = home / "p.png";
    ASSERT_EQ(std::system((cli + "preview --list '" + list + "' --png '" + png.string() +
                           "' --scale 1 --press " + c.press + " >/dev/null 2>&1")
                              .c_str()),
              0);
    const platform::PngImage shot = platform::ReadPng(png);
    ASSERT_EQ(shot.width, 160);
    const std::uint32_t middle = shot.rgb[72 * 160 + 80];
    if (*c.paper != 0) {
      EXPECT_EQ(ColourText(middle), c.paper);
      EXPECT_EQ(ColourText(shot.rgb[0]), c.paper);
    } else {
      EXPECT_EQ(ReadRow(shot.rgb, 160, 1, 7, 6), "VELTOR");
      EXPECT_EQ(ReadRow(shot.rgb, 160, 7, 0, 6), ">GREEN");
    }
  }
}

}  // namespace
}  // namespace veltor
