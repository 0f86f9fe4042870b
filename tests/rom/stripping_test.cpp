#include "rom/stripping.h"

#include <gtest/gtest.h>

#include <random>

#include "base/errors.h"
#include "support/drop_root.h"
#include "support/literal_strip.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::rom {
namespace {

using veltor::testing::TempDir;
using veltor::testing::WriteBytes;
using Image = std::vector<std::uint8_t>;
using veltor::testing::LiteralStrippedUnits;

Image Varied(std::size_t n, std::uint32_t seed = 7) {
  Image img(n);
  std::mt19937 rng(seed);
  for (auto& b : img) b = static_cast<std::uint8_t>(rng());
  for (std::size_t i = 1; i < n; ++i) {
    if (img[i] == img[i - 1]) img[i] ^= 0x55;  // every neighbour differs
  }
  return img;
}

TEST(UnitsOf, RoundsUpToWholeUnits) {
  struct Case {
    std::uint64_t bytes;
    int units;
  } cases[] = {{0, 0},
               {1, 1},
               {32768, 1},
               {32769, 2},
               {65536, 2},
               {8u << 20, 256},
               {std::uint64_t{1} << 40, 65535}};
  for (const auto& c : cases) EXPECT_EQ(UnitsOf(c.bytes), c.units) << c.bytes;
}

TEST(StrippedUnits, CasesFromTheRule) {
  // 1 MiB: varied first half, 0xFF second half: 16 units (4 MBit).
  Image half = Varied(1 << 20);
  std::fill(half.begin() + (512 << 10), half.end(), 0xFF);
  EXPECT_EQ(StrippedUnits(half), 16);

  EXPECT_EQ(StrippedUnits(Image(65536, 0xFF)), 0);      // nothing but filler
  EXPECT_EQ(StrippedUnits(Varied(40000)), 2);           // never more than its own size
  EXPECT_EQ(StrippedUnits(Image(40000, 0x00)), 1);      // the uncovered head stays in
  EXPECT_EQ(StrippedUnits(Image(16384 * 3, 0xAA)), 0);  // whole blocks, no head
  // Shorter than one block: that block covers all of it, so there is no head to keep.
  EXPECT_EQ(StrippedUnits(Image(100, 0xAA)), 0);
  EXPECT_EQ(StrippedUnits(Image(16383, 0xAA)), 0);
  EXPECT_EQ(StrippedUnits(Image{}), 0);
  EXPECT_EQ(StrippedUnits(Image{1}), 0);
  EXPECT_EQ(StrippedUnits(Image{1, 2, 3}), 0);     // only two comparisons possible
  EXPECT_EQ(StrippedUnits(Image{1, 2, 3, 4}), 0);  // content at p = 1 keeps 0 bytes
  EXPECT_EQ(StrippedUnits(Image{9, 1, 2, 3, 4}), 1);
}

TEST(StrippedUnits, FillerOfAnyValueAndContentNearTheEnd) {
  for (std::uint8_t filler : {0x00, 0xFF, 0x37}) {
    Image img(256 * 1024, filler);
    const Image code = Varied(300);
    std::copy(code.begin(), code.end(), img.begin() + 100000);
    // The third change seen from the end lies at 100297: 100296 bytes are kept = 4 units.
    EXPECT_EQ(StrippedUnits(img), 4) << int{filler};
  }
}

TEST(StrippedUnits, ChangesAcrossABlockBoundaryAreNotJoined) {
  // Filler with the bytes 2, 1 (high to low: ..0 1 2 0..) placed so that the pair straddling the
  // boundary 16 KiB from the end sits between their changes: each block sees two changes only.
  const std::size_t boundary = 65536 - 16384;  // lowest byte of the last block
  Image img(65536, 0x00);
  img[boundary] = 1;
  img[boundary - 1] = 2;
  EXPECT_EQ(StrippedUnits(img), 0);
  EXPECT_EQ(LiteralStrippedUnits(img), 0);
  // Two bytes higher, all three changes (0->1, 1->2, 2->0) lie inside the last block.
  Image shifted(65536, 0x00);
  shifted[boundary + 2] = 1;
  shifted[boundary + 1] = 2;
  EXPECT_EQ(StrippedUnits(shifted), 2);  // content at boundary + 1: 49152 bytes kept
}

TEST(StrippedUnits, ALongStretchOfFillerResetsTheRun) {
  // One change at the top of the block, then filler down to a group of changes: the filler
  // resets the run, so the content starts at the group's third change (found by fuzzing: skipping
  // filler in words once kept the run of the lone change above it).
  Image img(49152, 0xF4);
  std::fill(img.begin() + 49092, img.end(), 0x31);
  img[32770] = 0x38;
  img[32769] = 0x7F;
  EXPECT_EQ(LiteralStrippedUnits(img), 1);
  EXPECT_EQ(StrippedUnits(img), 1);
}

TEST(StrippedUnits, AgreesWithTheLiteralScanOnVariedImages) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = rng() % (200 * 1024);
    Image img(size, static_cast<std::uint8_t>(rng()));
    // Sprinkle structure: runs of one value, bursts of changes, alternating pairs.
    const int pieces = static_cast<int>(rng() % 12);
    for (int k = 0; k < pieces && size > 0; ++k) {
      const std::size_t at = rng() % size;
      const std::size_t len = std::min<std::size_t>(size - at, 1 + rng() % 3000);
      const int kind = static_cast<int>(rng() % 4);
      for (std::size_t i = 0; i < len; ++i) {
        std::uint8_t& b = img[at + i];
        switch (kind) {
          case 0:
            b = static_cast<std::uint8_t>(rng());
            break;
          case 1:
            b = static_cast<std::uint8_t>(i / 2);
            break;  // 00 00 01 01 ...
          case 2:
            b = static_cast<std::uint8_t>(i % 3 == 0 ? 9 : 8);
            break;
          default:
            b = static_cast<std::uint8_t>(k);
            break;
        }
      }
    }
    ASSERT_EQ(StrippedUnits(img), LiteralStrippedUnits(img))
        << "round " << round << " size " << size;
  }
}

TEST(StrippedSize, MatchesTheInMemoryScanAndMissingFilesAreZero) {
  TempDir dir;
  Image img(3 << 20, 0xFF);
  const Image code = Varied(5000);
  std::copy(code.begin(), code.end(), img.begin() + 10);  // content only at the start
  WriteBytes(dir / "a.gb", img);
  EXPECT_EQ(StrippedSize(dir / "a.gb"), std::uint64_t{StrippedUnits(img)} * 32768);
  EXPECT_EQ(StrippedSize(dir / "a.gb"), 32768u);

  for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{16383}, std::size_t{40000},
                           std::size_t{300000}}) {
    const Image v = Varied(size, static_cast<std::uint32_t>(size));
    Image f(size, 0x11);
    WriteBytes(dir / "f.gb", f);
    EXPECT_EQ(StrippedSize(dir / "f.gb"), std::uint64_t{StrippedUnits(f)} * 32768) << size;
    WriteBytes(dir / "v.gb", v);
    EXPECT_EQ(StrippedSize(dir / "v.gb"), std::uint64_t{StrippedUnits(v)} * 32768) << size;
  }
  EXPECT_EQ(StrippedSize(dir / "missing.gb"), 0u);
  EXPECT_EQ(StrippedSize(dir.Path()), 0u);
  EXPECT_EQ(FileLength(dir / "a.gb"), 3u << 20);
  EXPECT_EQ(FileLength(dir / "missing.gb"), 0u);
}

TEST(StrippedSize, AnUnreadableFileIsAFileError) {
  TempDir dir;
  WriteBytes(dir / "locked.gb", Image(32768, 1));
  std::filesystem::permissions(dir / "locked.gb", std::filesystem::perms::none);
  veltor::testing::DropRoot asUser;
  ASSERT_TRUE(asUser.Effective());
  EXPECT_THROW(StrippedSize(dir / "locked.gb"), base::FileError);
}

}  // namespace
}  // namespace veltor::rom
