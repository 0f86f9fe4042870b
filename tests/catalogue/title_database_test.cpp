/*
 * Checks how title text is parsed into records and how a record is then found by its CRC and CC.
 * The parsing tests hand literal text to ParseTitleDatabase, while the look-up tests fill a
 * TitleDatabase directly through Add, or from two INI files in a temporary folder through
 * ReloadTitleDatabase. FindTitleEntry answers with an index, so the order in which entries went in
 * decides which of several matches wins. The last test writes the look-up rule as plain loops and
 * compares the two.
 */
#include "catalogue/title_database.h"

#include <gtest/gtest.h>

#include "base/text_file.h"
#include "support/temp_dir.h"

namespace veltor::catalogue {
namespace {

constexpr const char* kSep =
    "--------------------------------------------------------------------------";

TEST(ParseTitleDatabase, FormatRules) {
  const std::string text =
      std::string(kSep) +
      "\r\nMY GAME\r\ncrc: 0x4b1f/0x9e\r\nBGPalette: #010101 #020202 #030303 #040404\r\n"
      "objpalette:#111111 #121212 #131313\r\n" +
      kSep +
      "\r\n; a comment\r\nCRC: 0x1234\r\nWINPalette: no hash here at all, "
      "thirty-one+ chars\r\n" +
      kSep + "\r\nUPPER X\r\nCRC: 0X5555/0X11\r\n" + kSep +
      "\r\nSWALLOWER\r\nCRC: 0x7777/0x01\r\nNEXT TITLE\r\nCRC: 0x8888/0x02\r\n"
      "BGPalette: #313131 #313131 #313131 #313131\r\n";
  const auto e = ParseTitleDatabase(text);
  // Five CRC lines give four entries: no separator stands between 0x7777 and 0x8888, so the second
  // is taken into the first one's entry.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].title, "MY GAME");
  EXPECT_EQ(e[0].crc, "4B1F");  // upper-cased
  EXPECT_EQ(e[0].cc, "9e");     // left as written
  EXPECT_EQ(e[0].bg, "#010101 #020202 #030303 #040404");
  EXPECT_EQ(e[0].obj, "#111111 #121212 #131313");
  EXPECT_EQ(e[0].win, kDbDefaultWinPalette);
  EXPECT_EQ(e[1].title, "");  // a comment directly above gives an empty title
  EXPECT_EQ(e[1].crc, "1234");
  EXPECT_EQ(e[1].cc, "");                                  // no "/": no CC
  EXPECT_EQ(e[1].win, "WINPalette: no hash here at all");  // the first 31 characters
  EXPECT_EQ(e[2].crc, "RC: ");         // "0X" is not "0x": the CRC matches no game
  EXPECT_EQ(e[3].title, "SWALLOWER");  // swallows the entry after it, whose palette it takes
  EXPECT_EQ(e[3].crc, "7777");
  EXPECT_EQ(e[3].bg, "#313131 #313131 #313131 #313131");
}

TEST(ParseTitleDatabase, OddInputNeverFails) {
  // The last string passes its length, because it starts with a NUL at which a plain C string
  // would end.
  for (const std::string& text :
       {std::string(), std::string("CRC:"), std::string("\r\r\rCRC: 0x12\r\r"),
        std::string(1 << 20, 'x') + "\nCRC: 0x" + std::string(1 << 20, 'A'),
        std::string("\0\xff\x01CRC: 0x1234/0x5", 17)}) {
    const auto e = ParseTitleDatabase(text);
    for (const auto& entry : e) EXPECT_LE(entry.crc.size(), 4u);
  }
}

struct LookupFixture : ::testing::Test {
  TitleDatabase db;
  void Add(const std::vector<TitleRecord>& entries) { db.Add(entries, false); }
  static TitleRecord E(std::string title, std::string crc, std::string cc) {
    TitleRecord e;
    e.title = std::move(title);
    e.crc = std::move(crc);
    e.cc = std::move(cc);
    return e;
  }
};

TEST_F(LookupFixture, ThreeStepLookup) {
  // Indexes follow this order, a at 0 to f at 5. For BBBB/9E the first BBBB entry is d with CC 11,
  // so only the joined key is left to try, and no entry has BBBB9E.
  Add({E("a", "4B1F", "11"), E("b", "4B1F", "9E"), E("c", "AAAA", ""), E("d", "BBBB", "11"),
       E("e", "BBBB", ""), E("f", "CCCC", "9e")});
  struct Case {
    const char* crc;
    const char* cc;
    int index;
  } cases[] = {
      {"4B1F", "9E", 1},   // the second entry of the CRC is found by its key
      {"4b1f", "11", 0},   // CRC ignoring case
      {"AAAA", "77", 2},   // no CC matches any CC
      {"BBBB", "9E", -1},  // the later CC-less entry is not considered
      {"CCCC", "9E", 5},   // step 2 compares exactly, step 3 ignoring case
      {"DDDD", "00", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(db.FindTitleEntry(c.crc, c.cc), c.index) << c.crc << c.cc;
}

TEST(TitleDatabase, UserEntriesComeFirstInReverseFileOrder) {
  testing::TempDir dir;
  auto entry = [](const char* title, const char* cc) {
    return std::string(title) + "\r\nCRC: 0x4B1F/0x" + cc + "\r\n" + kSep + "\r\n";
  };
  base::WriteTextLines(dir / "VELTOR.INI", base::SplitTextLines(entry("veltor first", "9E") +
                                                                entry("veltor second", "9E")));
  base::WriteTextLines(dir / "USER.INI", base::SplitTextLines(entry("user first", "9E") +
                                                              entry("user second", "9E")));
  TitleDatabase db;
  ReloadTitleDatabase(db, dir.Path());
  ASSERT_EQ(db.Count(), 4);
  // Both files use one key, so order alone decides: USER.INI comes first and is reversed,
  // VELTOR.INI keeps its file order.
  EXPECT_EQ(db.Entry(db.FindTitleEntry("4B1F", "9E")).title, "user second");
  std::filesystem::remove(dir / "USER.INI");
  ReloadTitleDatabase(db, dir.Path());
  EXPECT_EQ(db.Entry(db.FindTitleEntry("4B1F", "9E")).title, "veltor first");
  std::filesystem::remove(dir / "VELTOR.INI");
  ReloadTitleDatabase(db, dir.Path());
  // A reload replaces what was there; if it added instead, earlier entries would still count here.
  EXPECT_EQ(db.Count(), 0);
}

TEST(TitleDatabase, IndexedLookupEqualsTheLinearDefinition) {
  const char* crcs[] = {"4B1F", "4b1f", "AAAA", "aaaa", "0000"};
  const char* ccs[] = {"", "11", "9E", "9e", "11"};
  TitleDatabase db;
  std::vector<TitleRecord> entries;
  for (int i = 0; i < 60; ++i) {
    TitleRecord e;
    // Both indexes depend on i modulo 5, so five pairs repeat twelve times: 4B1F without CC,
    // AAAA/9e, 0000/11, 4b1f/11 and aaaa/9E. The repeats show that the lowest index wins.
    e.crc = crcs[(i * 7) % 5];
    e.cc = ccs[(i * 3) % 5];
    e.title = std::to_string(i);
    entries.push_back(e);
  }
  db.Add(entries, false);
  auto linear = [&](std::string_view crc, std::string_view cc) {
    auto up = [](std::string_view s) {
      std::string u(s);
      for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return u;
    };
    int i = -1;
    for (int k = 0; k < db.Count() && i < 0; ++k) {
      if (up(db.Entry(k).crc) == up(crc)) i = k;
    }
    if (i < 0) return -1;
    // The CC is compared exactly here; 9e against 9E goes on to the joined key below, which
    // ignores case and searches from the start again.
    if (db.Entry(i).cc.empty() || db.Entry(i).cc == cc) return i;
    for (int k = 0; k < db.Count(); ++k) {
      if (up(db.Entry(k).crc + db.Entry(k).cc) == up(std::string(crc) + std::string(cc))) return k;
    }
    return -1;
  };
  for (const char* crc : crcs) {
    for (const char* cc : ccs) EXPECT_EQ(db.FindTitleEntry(crc, cc), linear(crc, cc)) << crc << cc;
  }
}

}  // namespace
}  // namespace veltor::catalogue
