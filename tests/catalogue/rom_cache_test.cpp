/*
 * Checks the cache that remembers catalogue rows between scans as text, fifteen lines to an entry.
 * Text is read into entries, catalogue rows are merged over them, and the result is written back
 * in byte order of the paths. Entries are kept apart by their exact path while look-ups ignore
 * case, so several entries can match one query and the first one has to win. Damaged or short
 * input must still give whole entries, since one line too many or too few would shift everything
 * after it.
 */
#include "catalogue/rom_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/text_compare.h"

#include "base/text_file.h"
#include "support/temp_dir.h"

namespace veltor::catalogue {
namespace {

// Only title, file and size vary; the remaining texts are fixed so that a whole written entry can
// be compared.
TRowInfo Info(std::string title, std::string file, std::int32_t size = 32768) {
  TRowInfo i;
  i.title = std::move(title);
  i.file = std::move(file);
  i.crc = "1234";
  i.cc = "AB";
  i.size = size;
  i.sramKbit = 64;
  i.share = "No";
  return i;
}

TEST(RomCache, WritesFifteenLinesPerEntryInPathOrder) {
  testing::TempDir dir;
  RomCatalogue cat;
  // The rows are added out of path order, so the order in the file can only come from the cache.
  cat.AddCatalogueRow(Info("C", "/roms/c.gb"));
  cat.AddCatalogueRow(Info("A", "/roms/a.gb"));
  cat.AddCatalogueRow(Info("B", "/roms/B.gb"));
  RomCache cache;
  base::EventPump pump;
  cache.WriteCacheFile(dir / "cache.dat", cat, pump);
  const auto lines = base::ReadTextLines(dir / "cache.dat", veltor::testing::kReadAll);
  // Three entries of fifteen lines. The path is the second line of each, hence the indices 1, 16
  // and 31 below.
  ASSERT_EQ(lines.size(), 45u);
  EXPECT_EQ(lines[1], "/roms/B.gb");  // byte-wise: upper case sorts first
  EXPECT_EQ(lines[16], "/roms/a.gb");
  EXPECT_EQ(lines[31], "/roms/c.gb");
  const std::vector<std::string> first(lines.begin(), lines.begin() + 15);
  // The size of 32768 bytes is 262144 bits, a quarter of 1048576, so the MBit text is 0.25.
  EXPECT_EQ(first, (std::vector<std::string>{
                       "B", "/roms/B.gb", "1234", "AB", "No", "No", "0.25", "64 kBit", "No", "",
                       "32768", "64", std::string(kDefaultBgPalette),
                       std::string(kDefaultObjPalette), std::string(kDefaultBgPalette)}));
  RomCache again;
  again.ReadCacheFile(dir / "cache.dat");
  EXPECT_EQ(again.Count(), 3);
  EXPECT_EQ(again.CacheText(), cache.CacheText());
}

// A large cache is read with the window pumped every kPumpEntries entries; the entries are the
// same with or without the pump.
TEST(RomCache, AReadPumpsTheWindowEveryThousandEntries) {
  std::string text;
  // With 1024 entries to a pump this makes 2055: pumps after 1024 and 2048, and the last seven
  // entries end without one.
  const std::size_t n = RomCache::kPumpEntries * 2 + 7;
  for (std::size_t i = 0; i < n; ++i) {
    text += "T\r\n/roms/" + std::to_string(i) + ".gb\r\n";
    for (std::size_t k = 2; k < kCacheFieldCount; ++k) text += "\r\n";
  }
  int pumps = 0;
  std::vector<int> countAtPump;
  RomCache cache;
  base::CallbackEventPump pump([&] {
    ++pumps;
    // The count is taken inside the callback and shows that the entries read so far are already in
    // the cache while the read goes on.
    countAtPump.push_back(cache.Count());
  });
  cache.ReadCacheText(text, &pump);
  EXPECT_EQ(pumps, 2);
  EXPECT_EQ(countAtPump, (std::vector<int>{1024, 2048}));
  RomCache plain;
  plain.ReadCacheText(text);
  EXPECT_EQ(plain.CacheText(), cache.CacheText());
  EXPECT_EQ(cache.Count(), static_cast<int>(n));
}

TEST(RomCache, TheCatalogueCopyWinsAndCaseVariantsStaySeparate) {
  RomCache cache;
  // The second entry ends after its path; its thirteen absent fields read as empty texts.
  cache.ReadCacheText(
      "OLD\r\n/roms/a.gb\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n\r\n\r\n\r\n\r\n"
      "OLDER\r\n/roms/a.gb\r\n");  // a duplicate, and a truncated last entry
  ASSERT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Entry(1).Get(CacheField::kWin), "");
  RomCatalogue cat;
  cat.AddCatalogueRow(Info("NEW", "/roms/a.gb"));
  cat.AddCatalogueRow(Info("NEW TWICE", "/roms/a.gb"));  // a folder listed twice
  cat.AddCatalogueRow(Info("CASE", "/roms/A.GB"));
  base::EventPump pump;
  cache.MergeCatalogueIntoCache(cat, pump);
  // Both old entries and both new rows for "/roms/a.gb" collapse into one, and the other spelling
  // gets its own. "A.GB" comes first because upper-case bytes sort lower.
  ASSERT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Entry(0).Get(CacheField::kTitle), "CASE");
  // Only the first three letters are compared, so either of the two rows with this path may be the
  // one kept.
  EXPECT_EQ(cache.Entry(1).Get(CacheField::kTitle).substr(0, 3), "NEW");
  // The scan's look-up ignores case and finds the first entry of either spelling.
  EXPECT_EQ(cache.LookUpCache("/ROMS/a.gb"), 0);
  EXPECT_EQ(cache.LookUpCache("/roms/b.gb"), -1);
}

// Any order of look-ups, including the entry order a scan produces (where the index guesses the
// entry after the last hit), answers as the first case-insensitive match in entry order does.
TEST(RomCache, LookUpEqualsTheLinearDefinitionInAnyOrder) {
  const std::vector<std::string> files = {"/r/a.gb", "/r/A.gb", "/r/b.gb", "/r/a.gb", "/r/B.GB",
                                          "/r/c.gb", "",        "/r/d.gb", "/r/C.gb", "/r/e.gb"};
  RomCache cache;
  {
    std::string cacheText;
    for (const auto& f : files) {
      cacheText += "T\r\n" + f;
      // The first of the fourteen breaks ends the path line and the other thirteen are empty
      // fields, which completes an entry of fifteen lines.
      for (int k = 0; k < 14; ++k) cacheText += "\r\n";
    }
    cache.ReadCacheText(cacheText);
  }
  ASSERT_EQ(cache.Count(), static_cast<int>(files.size()));
  auto linear = [&](std::string_view path) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (base::EqualsIgnoringCase(files[i], path)) return static_cast<int>(i);
    }
    return -1;
  };
  std::vector<std::string> queries = files;
  queries.insert(queries.end(), {"/R/A.GB", "/r/f.gb", "/r/c.GB", "/r/a.gb"});
  std::mt19937 random(7);
  // The first round asks in entry order, the second in reverse and the last two shuffled, so a
  // guess based on the previous hit is sometimes right and often wrong.
  for (int round = 0; round < 4; ++round) {
    for (const auto& q : queries) EXPECT_EQ(cache.LookUpCache(q), linear(q)) << q;
    if (round == 0)
      std::reverse(queries.begin(), queries.end());
    else
      std::shuffle(queries.begin(), queries.end(), random);
  }
}

TEST(RomCache, OddFilesAreReadAsTheyComeAndWrittenBackWhole) {
  struct Case {
    const char* name;
    std::string text;
    int entries;
  } cases[] = {
      {"empty", "", 0},
      {"one line", "T", 1},
      {"CR only", "a\rb\rc\r", 1},  // no line ends: one line
      {"binary", std::string("\0\x01\x02\n\xff\n", 6), 1},
      {"long line", std::string(1 << 20, 'x') + "\r\n", 1},
      {"exactly two", std::string(30, '\n'), 2},
  };
  for (const auto& c : cases) {
    RomCache cache;
    cache.ReadCacheText(c.text);
    EXPECT_EQ(cache.Count(), c.entries) << c.name;
    // A short entry is written out with all its fields, so reading the text again must give the
    // same number of entries.
    RomCache again;
    again.ReadCacheText(cache.CacheText());
    EXPECT_EQ(again.Count(), c.entries) << c.name;
  }
}

TEST(RomCache, ALineBreakInATitleDoesNotShiftTheEntries) {
  RomCatalogue cat;
  cat.AddCatalogueRow(Info("TWO\r\nLINES", "/roms/x.gb"));
  cat.AddCatalogueRow(Info("Y", "/roms/y.gb"));
  RomCache cache;
  base::EventPump pump;
  cache.MergeCatalogueIntoCache(cat, pump);
  RomCache again;
  again.ReadCacheText(cache.CacheText());
  ASSERT_EQ(again.Count(), 2);
  // Each of the two break bytes becomes a space. Written as they are, they would split the title
  // over two lines and push the path out of its place.
  EXPECT_EQ(again.Entry(0).Get(CacheField::kTitle), "TWO  LINES");
  EXPECT_EQ(again.Entry(1).Get(CacheField::kFile), "/roms/y.gb");
}

TEST(RomCache, AnEmptyCacheLeavesTheFileAlone) {
  testing::TempDir dir;
  base::WriteTextLines(dir / "cache.dat", {"kept"});
  RomCache cache;
  RomCatalogue cat;
  base::EventPump pump;
  // Cache and catalogue are both empty, so there is nothing to write and the earlier content must
  // survive.
  cache.WriteCacheFile(dir / "cache.dat", cat, pump);
  EXPECT_EQ(base::ReadTextLines(dir / "cache.dat", veltor::testing::kReadAll),
            std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace veltor::catalogue
