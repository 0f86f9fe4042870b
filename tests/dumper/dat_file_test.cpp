/*
 * Exercises look-ups of a dumped ROM in DAT lists, which come as Logiqx XML or as clrmamepro's
 * bracketed text. A text or a file is parsed into a DatFile, Check compares a CRC32, a size and an
 * optional SHA-1 with its entries, and DatCheckLine words the verdict for the log. Parsing reports
 * failure through an empty result and a reason string, and the tests pin those reasons down to the
 * line number. The later tests go through real files, for refusals by kind or size and for reading
 * in pieces, and end with the text form of the list of DAT paths.
 */
#include "dumper/dat_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace veltor::dumper {
namespace {

// Both sample lists embed this value and the look-ups pass it again, so a match means equal
// digits. It is lower-case on purpose: the "upper-case SHA-1" case relies on the difference.
const std::string kSha1 = "0123456789abcdef0123456789abcdef01234567";
const std::string kOtherSha1 = "ffffffffffffffffffffffffffffffffffffffff";

// Each part covers one trait of the syntax: a commented-out rom whose CRC 11111111 must later be
// "not listed", named and numeric entities in a game name, single-quoted attributes, and a nodump
// rom without a CRC. The second game has no SHA-1, so CRC32 and size must be enough for it.
const std::string kXml = R"x(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
	<header>
		<name>Nintendo - Game Boy</name>
		<description>Nintendo - Game Boy</description>
	</header>
	<!-- a comment with <rom crc="11111111"/> inside is no entry -->
	<game name="Cave Runner (World)">
		<description>Cave Runner (World)</description>
		<rom name="Cave Runner (World).gb" size="131072" crc="3f2a0001" sha1=")x" +
                         kSha1 + R"x("/>
	</game>
	<game name="Moon Farm &amp; Friends (Japan) (&#x6708;)">
		<rom name="Moon Farm.gbc" size="262144" crc="ABCDEF12"/>
	</game>
	<game name="Tetro Drop (Rev 1)">
		<rom name="Tetro Drop.gb" size='32768' crc='0000BEEF' status="verified"/>
	</game>
	<game name="Never Dumped">
		<rom name="x.gb" size="32768" status="nodump"/>
	</game>
</datafile>
)x";

// The quoted names contain brackets, as in "Cave Runner (World)", which must not count towards the
// nesting of the blocks. The CRCs are upper-case in one entry and lower-case in the other, the
// reverse of the XML sample.
const std::string kCmp = R"x(clrmamepro (
	name "Nintendo - Game Boy Color"
	description "an older list"
	version 20001231
)

game (
	name "Cave Runner (World)"
	description "Cave Runner (World)"
	rom ( name "Cave Runner (World).gb" size 131072 crc 3F2A0001 md5 00 sha1 )x" +
                         kSha1 + R"x( )
)

game (
	name "Moon Farm (Japan)"
	rom ( name "Moon Farm.gbc" size 262144 crc abcdef12 )
)
)x";

// One look-up with its expected result. An empty sha1 means that none is known, which leaves CRC32
// and size to decide.
struct CheckCase {
  const char* name;
  std::uint32_t crc;
  std::uint64_t size;
  std::string sha1;
  DatCheck::Kind kind;
  std::string line;
};

void RunCases(const DatFile& dat, const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    const DatCheck r = dat.Check(c.crc, c.size, c.sha1);
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(DatCheckLine(r), c.line) << c.name;
  }
}

TEST(DatFile, LogiqxEntries) {
  std::string why;
  // The second argument is the name for a list that has none of its own; here the header's name
  // must win over it.
  const auto dat = DatFile::Parse(kXml, "fallback", why);
  ASSERT_TRUE(dat.has_value()) << why;
  EXPECT_EQ(dat->Name(), "Nintendo - Game Boy");
  EXPECT_EQ(dat->RomCount(), 3u);  // the nodump entry has nothing to compare with
  // The CRC32 picks the candidates, then size and SHA-1 can each turn a match into kCrcOnly. With
  // CRC 3F2A0001, size 65536 gives "but not its size" even though the SHA-1 is right, while size
  // 131072 with the other SHA-1 gives "but not its SHA-1". A SHA-1 missing on either side is no
  // mismatch.
  RunCases(*dat,
           {
               {"match with SHA-1", 0x3F2A0001, 131072, kSha1, DatCheck::Kind::kMatch,
                "DAT: \"Cave Runner (World)\" in Nintendo - Game Boy"},
               {"upper-case SHA-1", 0x3F2A0001, 131072, "0123456789ABCDEF0123456789ABCDEF01234567",
                DatCheck::Kind::kMatch, "DAT: \"Cave Runner (World)\" in Nintendo - Game Boy"},
               {"no SHA-1 known: CRC32 and size", 0x3F2A0001, 131072, "", DatCheck::Kind::kMatch,
                "DAT: \"Cave Runner (World)\" in Nintendo - Game Boy"},
               {"the DAT without SHA-1, entities decoded", 0xABCDEF12, 262144, kOtherSha1,
                DatCheck::Kind::kMatch,
                "DAT: \"Moon Farm & Friends (Japan) (\xE6\x9C\x88)\" in Nintendo - Game Boy"},
               {"single quotes", 0x0000BEEF, 32768, "", DatCheck::Kind::kMatch,
                "DAT: \"Tetro Drop (Rev 1)\" in Nintendo - Game Boy"},
               {"CRC32 alone, size differs", 0x3F2A0001, 65536, kSha1, DatCheck::Kind::kCrcOnly,
                "WARNING: DAT: the CRC32 matches \"Cave Runner (World)\" in Nintendo - Game Boy, "
                "but not its size"},
               {"CRC32 and size, SHA-1 differs", 0x3F2A0001, 131072, kOtherSha1,
                DatCheck::Kind::kCrcOnly,
                "WARNING: DAT: the CRC32 matches \"Cave Runner (World)\" in Nintendo - Game Boy, "
                "but not its SHA-1"},
               {"not listed", 0x11111111, 131072, "", DatCheck::Kind::kNotListed,
                "DAT: not in Nintendo - Game Boy"},
           });
}

TEST(DatFile, ClrmameproEntries) {
  std::string why;
  const auto dat = DatFile::Parse(kCmp, "fallback", why);
  ASSERT_TRUE(dat.has_value()) << why;
  EXPECT_EQ(dat->Name(), "Nintendo - Game Boy Color");
  EXPECT_EQ(dat->RomCount(), 2u);
  RunCases(*dat, {
                     {"match", 0x3F2A0001, 131072, kSha1, DatCheck::Kind::kMatch,
                      "DAT: \"Cave Runner (World)\" in Nintendo - Game Boy Color"},
                     {"lower-case CRC in the file", 0xABCDEF12, 262144, "", DatCheck::Kind::kMatch,
                      "DAT: \"Moon Farm (Japan)\" in Nintendo - Game Boy Color"},
                     {"CRC32 alone", 0xABCDEF12, 1, "", DatCheck::Kind::kCrcOnly,
                      "WARNING: DAT: the CRC32 matches \"Moon Farm (Japan)\" in Nintendo - Game "
                      "Boy Color, but not its size"},
                     {"not listed", 0x0000BEEF, 32768, "", DatCheck::Kind::kNotListed,
                      "DAT: not in Nintendo - Game Boy Color"},
                 });
}

TEST(DatFile, TheFirstFittingEntryInFileOrder) {
  // Three entries share CRC 1 and differ only by size: 5 for A, 9 for B and C.
  const std::string xml =
      "<datafile><game name=\"A\"><rom crc=\"00000001\" size=\"5\"/></game>"
      "<game name=\"B\"><rom crc=\"00000001\" size=\"9\"/></game>"
      "<game name=\"C\"><rom crc=\"00000001\" size=\"9\"/></game></datafile>";
  std::string why;
  const auto dat = DatFile::Parse(xml, "mine", why);
  ASSERT_TRUE(dat.has_value()) << why;
  EXPECT_EQ(dat->Name(), "mine");  // no header: the file's own name
  // The first look-ups walk the entries, the later ones use the index: the same answers.
  for (int k = 0; k < 12; ++k) {
    // Size 9 fits both B and C, and the earlier one is named.
    EXPECT_EQ(DatCheckLine(dat->Check(1, 9, "")), "DAT: \"B\" in mine") << k;
    // Size 7 fits none of the three, so the warning names the first entry with that CRC, which is
    // A.
    EXPECT_EQ(DatCheckLine(dat->Check(1, 7, "")),
              "WARNING: DAT: the CRC32 matches \"A\" in mine, but not its size")
        << k;
    EXPECT_EQ(DatCheckLine(dat->Check(2, 9, "")), "DAT: not in mine") << k;
  }
}

TEST(DatFile, WhatIsNotADatIsRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    std::string why;
  } cases[] = {
      {"a tag left open", "<datafile>\n<game name=\"x\">\n<rom crc=\"1\" size=\"1\"",
       "bad XML: the file ends inside a tag (line 3)"},
      {"a wrong closing tag", "<datafile>\n<game name=\"x\"><rom crc=\"1\"/></datafile>",
       "bad XML: </datafile> closes <game> (line 2)"},
      {"an element never closed", "<datafile><game name=\"x\"><rom crc=\"1\"/></game>",
       "bad XML: the file ends inside <datafile> (line 1)"},
      {"a quote never closed", "<datafile><game name=\"x><rom crc=\"1\"/></game></datafile>",
       "bad XML: a malformed attribute (line 1)"},
      {"a quote open at the end", "<datafile>\n<game name=\"x",
       "bad XML: the file ends inside a tag (line 2)"},
      {"a closing tag with attributes", "<datafile><game name=\"x\"></game a=\"1\"></datafile>",
       "bad XML: a malformed attribute (line 1)"},
      {"an attribute without its value", "<datafile><game name><rom crc=\"1\"/></game></datafile>",
       "bad XML: a malformed attribute (line 1)"},
      {"two roots", "<datafile></datafile><datafile></datafile>",
       "bad XML: a second root element (line 1)"},
      {"no entries", "<datafile><header><name>x</name></header></datafile>",
       "not a DAT: it holds no ROM entries"},
      {"clrmamepro brackets open", "clrmamepro ( name \"x\" )\ngame ( name \"g\" rom ( crc 1 )",
       "not a clrmamepro DAT: its brackets do not close (line 2)"},
      {"clrmamepro quote open", "game ( name \"g )",
       "not a clrmamepro DAT: a text without its "
       "closing quote (line 1)"},
      {"text that is no DAT", "hello world", "not a clrmamepro DAT: no '(' after hello (line 1)"},
      {"empty", "", "not a DAT: it holds no ROM entries"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a reason left by one case cannot pass for the next one's.
    std::string why;
    EXPECT_FALSE(DatFile::Parse(c.text, "x", why).has_value()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

TEST(DatFile, FilesAreRefusedByKindAndSizeAndTheRestAreUsed) {
  testing::TempDir dir;
  base::WriteFileAtomically(dir / "gb.dat", kXml);
  base::WriteFileAtomically(dir / "bad.dat", "<datafile>");
  {
    std::FILE* f = std::fopen((dir / "huge.dat").c_str(), "wb");
    std::fclose(f);
    // One byte over the limit: 256 << 20 is 268435456, and the file gets 268435457.
    std::filesystem::resize_file(dir / "huge.dat", (256u << 20) + 1);  // sparse: no disk
  }
  std::filesystem::create_directory(dir / "folder.dat");
  // The clock, the pump and the sink are declared before the log that is built on them, so they
  // are destroyed after it.
  base::SimulatedClock clock;
  base::EventPump pump;
  testing::RecordingSink lines;
  base::ActivityLog log(clock, pump, &lines);
  // The usable file comes last, so a loader that stopped at the first refusal would return
  // nothing. gone.dat was never created.
  const std::vector<std::string> files = {(dir / "huge.dat").string(),
                                          (dir / "folder.dat").string(), (dir / "bad.dat").string(),
                                          (dir / "gone.dat").string(), (dir / "gb.dat").string()};
  const std::vector<DatFile> dats = LoadDatFiles(files, &log);
  ASSERT_EQ(dats.size(), 1u);
  EXPECT_EQ(dats[0].Name(), "Nintendo - Game Boy");
  // The whole list is compared: one warning for each refused file, in the order given, and no line
  // for the file that loaded.
  EXPECT_EQ(lines.texts, (std::vector<std::string>{
                             "WARNING: DAT file " + files[0] + " refused: larger than 256 MiB.",
                             "WARNING: DAT file " + files[1] + " refused: not a regular file.",
                             "WARNING: DAT file " + files[2] +
                                 " refused: bad XML: the file ends inside <datafile> (line 1).",
                             "WARNING: DAT file " + files[3] + " refused: no such file.",
                         }));
  // The result holds one check for each loaded list; the four refused files leave no entry in it.
  const std::vector<DatCheck> checks = CheckAgainstDats(dats, 0x3F2A0001, 131072, kSha1);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].kind, DatCheck::Kind::kMatch);
}

// A DAT is read from its file in pieces: entries, tags and a header name cut by the pieces'
// ends, a tag larger than a piece, and a line number counted across them.
TEST(DatFile, AFileReadInPiecesGivesWhatTheWholeTextGives) {
  testing::TempDir dir;
  // The header's name carries an entity, so decoding is tested on the path through the file as
  // well.
  std::string xml =
      "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Big &amp; Long</name></header>\n";
  for (int i = 0; i < 20000; ++i) {
    char crc[9];
    // The product wraps modulo 2^32, and since the factor is odd, different values of i give
    // different CRCs. Eight digits and the terminating zero fill crc exactly.
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(i * 2654435761u));
    // Every numbered game has the same SHA-1, so only CRC32 and size can tell them apart. Sizes
    // cycle through eight steps, from 32768 to 262144.
    xml += "\t<game name=\"Game " + std::to_string(i) + "\">\n\t\t<description>Game " +
           std::to_string(i) + "</description>\n\t\t<rom name=\"g.gb\" size=\"" +
           std::to_string(32768 * (1 + i % 8)) + "\" crc=\"" + crc + "\" sha1=\"" + kSha1 +
           "\"/>\n\t</game>\n";
    if (i == 9000) {
      // One tag longer than a piece of the reader.
      xml += "\t<game name=\"" + std::string(3u << 20, 'L') +
             "\"><rom crc=\"abcdef01\" size=\"1\"/></game>\n";
    }
  }
  xml += "</datafile>\n";
  // Guards the test's own input: a much smaller text would be cut in fewer places and prove less.
  ASSERT_GT(xml.size(), 6u << 20);
  base::WriteFileAtomically(dir / "big.dat", xml);
  std::string why;
  const auto fromFile = DatFile::Load(dir / "big.dat", why);
  ASSERT_TRUE(fromFile.has_value()) << why;
  const auto fromText = DatFile::Parse(xml, "big", why);
  ASSERT_TRUE(fromText.has_value()) << why;
  // 20000 numbered games and the one with the long name.
  EXPECT_EQ(fromFile->RomCount(), 20001u);
  EXPECT_EQ(fromFile->Name(), "Big & Long");
  // Takes the first and last games, 9000 just before the oversized tag, and 12345 beyond it. The
  // CRC and size formulas must stay the same as in the loop that wrote the entries; for 4567, the
  // remainder 7 gives 8 * 32768 = 262144.
  for (int i : {0, 1, 4567, 9000, 12345, 19999}) {
    const auto crc = static_cast<std::uint32_t>(i * 2654435761u);
    const std::uint64_t size = 32768 * (1 + i % 8);
    const std::string expected = "DAT: \"Game " + std::to_string(i) + "\" in Big & Long";
    EXPECT_EQ(DatCheckLine(fromFile->Check(crc, size, kSha1)), expected) << i;
    EXPECT_EQ(DatCheckLine(fromText->Check(crc, size, kSha1)), expected) << i;
  }
  // The name of 3 MiB must come back whole, with nothing lost where the pieces meet.
  EXPECT_EQ(fromFile->Check(0xABCDEF01, 1, "").game, std::string(3u << 20, 'L'));

  // Damaged near its end: the line is counted over every piece.
  const std::size_t lines = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '\n'));
  // The last game's closing tag gets a second one on its own line, the last but one.
  const std::string cut = xml.substr(0, xml.size() - 13) + "</game>\n";
  base::WriteFileAtomically(dir / "cut.dat", cut);
  EXPECT_FALSE(DatFile::Load(dir / "cut.dat", why).has_value());
  EXPECT_EQ(why, "bad XML: </game> closes <datafile> (line " + std::to_string(lines - 1) + ")");
  std::string whyWhole;
  EXPECT_FALSE(DatFile::Parse(cut, "cut", whyWhole).has_value());
  // Both ways of reading must stop at the same tag and count the same line.
  EXPECT_EQ(whyWhole, why);
}

TEST(DatFile, TheSettingHoldsOneFileALine) {
  // The empty lines at the end yield no entries.
  EXPECT_EQ(SplitDatFilesSetting("/a/gb.dat\n/b/gbc.dat\n\n"),
            (std::vector<std::string>{"/a/gb.dat", "/b/gbc.dat"}));
  // Empty paths are dropped and no line break follows the last one, so splitting the result gives
  // back just the two files.
  EXPECT_EQ(JoinDatFilesSetting({"/a/gb.dat", "", "/b/gbc.dat"}), "/a/gb.dat\n/b/gbc.dat");
  EXPECT_TRUE(SplitDatFilesSetting("").empty());
}

}  // namespace
}  // namespace veltor::dumper
