// The console's single look-up gives what the whole database would give: the same index, the
// same entry, whichever file and rule decides it.
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "catalogue/title_database.h"
#include "support/temp_dir.h"

namespace veltor::catalogue {
namespace {

// Each entry opens with its own separator line, so entries can be joined by plain concatenation.
// crcLine may hold several lines, which is how the swallowed entry below is made.
std::string Entry(const std::string& title, const std::string& crcLine,
                  const std::string& bg = "#010101 #020202 #030303 #040404") {
  return "--------\r\n" + title + "\r\n" + crcLine + "\r\nBGPalette: " + bg + "\r\n";
}

struct Files {
  const char* name;
  std::string veltor;  // empty: no such file
  std::string user;
};

// Each set isolates one rule of the order or the matching. In the third, AAAA has two entries in
// VELTOR.INI and one in USER.INI, so the user's CC 03 is the first that the CRC meets.
const Files kFiles[] = {
    {"no files", "", ""},
    {"VELTOR.INI alone",
     Entry("FIRST", "CRC: 0x4B1F/0x9E") + Entry("SECOND", "CRC: 0x4b1f/0x9E") +
         Entry("NO CC", "CRC: 0x1234") + Entry("LATER CC", "CRC: 0x1234/0x55"),
     ""},
    {"USER.INI ahead, its last entry first",
     Entry("VELTOR", "CRC: 0x4B1F/0x9E") + Entry("VELTOR OTHER CC", "CRC: 0xAAAA/0x01") +
         Entry("VELTOR AAAA 02", "CRC: 0xAAAA/0x02"),
     Entry("USER OLD", "CRC: 0x4B1F/0x9E", "#001001 #002002 #003003 #004004") +
         Entry("USER NEW", "CRC: 0x4B1F/0x9E", "#011011 #012012 #013013 #014014") +
         Entry("USER AAAA 03", "CRC: 0xAAAA/0x03")},
    {"CRC first, then CRC and CC",
     Entry("CC 11", "CRC: 0xBEEF/0x11") + Entry("CC 22", "CRC: 0xBEEF/0x22") +
         Entry("cc lower", "CRC: 0xBEEF/0xab"),
     Entry("USER CC 33", "CRC: 0xBEEF/0x33")},
    {"a swallowed entry and a comment title",
     Entry("SWALLOWER", "CRC: 0x7777/0x01\r\nNEXT TITLE\r\nCRC: 0x8888/0x02") +
         "--------\r\n; note\r\nCRC: 0x9999/0x09\r\n--------\r\nCRC: 0x6161/0x61\r\n"
         "WINPalette: #001002 #003004 #005006 #007008\r\n",
     "; only a comment\r\n"},
};

// The last pair joins to 4B1F9E, the same text as 4B1F with 9E. It tells a look-up that matches
// the CRC first from one that only compares the joined key.
const std::pair<const char*, const char*> kQuestions[] = {
    {"4B1F", "9E"}, {"4b1f", "9e"}, {"4B1F", "00"}, {"1234", "55"}, {"1234", "00"},
    {"AAAA", "02"}, {"AAAA", "03"}, {"aaaa", "01"}, {"AAAA", "09"}, {"BEEF", "22"},
    {"BEEF", "AB"}, {"beef", "ab"}, {"BEEF", "44"}, {"7777", "01"}, {"8888", "02"},
    {"9999", "09"}, {"6161", "61"}, {"0000", "00"}, {"", ""},       {"4B1F9", "E"},
};

TEST(LookUpTitle, AnswersAsTheWholeDatabaseDoes) {
  for (const Files& files : kFiles) {
    testing::TempDir home;
    // An empty text leaves the file out altogether, so a missing file is tested, not an empty one.
    if (!files.veltor.empty()) base::WriteFileAtomically(home / "VELTOR.INI", files.veltor);
    if (!files.user.empty()) base::WriteFileAtomically(home / "USER.INI", files.user);
    TitleDatabase db;
    ReloadTitleDatabase(db, home.Path());
    // Read whole, and in pieces so small that entries straddle them and the buffer must grow.
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}, std::size_t{64}})
      for (const auto& [crc, cc] : kQuestions) {
        SCOPED_TRACE(std::string(files.name) + ": " + crc + "/" + cc + " in pieces of " +
                     std::to_string(piece));
        // The whole database is the reference: it is loaded once for a set of files, and each
        // question is put to it and to the single look-up.
        const int expected = db.FindTitleEntry(crc, cc);
        const TitleLookup found = LookUpTitle(home.Path(), crc, cc, piece);
        ASSERT_EQ(found.index, expected);
        // A negative index means not found and is no valid argument for Entry, so the field
        // comparison is skipped.
        if (expected < 0) continue;
        const TitleEntry& e = db.Entry(expected);
        EXPECT_EQ(found.entry.title, e.title);
        EXPECT_EQ(found.entry.crc, e.crc);
        EXPECT_EQ(found.entry.cc, e.cc);
        EXPECT_EQ(found.entry.bg, e.bg);
        EXPECT_EQ(found.entry.obj, e.obj);
        EXPECT_EQ(found.entry.win, e.win);
      }
  }
}

TEST(LookUpTitle, TheUsersNewestEntryWinsOverTheShippedOne) {
  testing::TempDir home;
  base::WriteFileAtomically(home / "VELTOR.INI", Entry("SHIPPED", "CRC: 0x4B1F/0x9E"));
  base::WriteFileAtomically(home / "USER.INI",
                            Entry("OLD", "CRC: 0x4B1F/0x9E") + Entry("NEW", "CRC: 0x4B1F/0x9E"));
  const TitleLookup found = LookUpTitle(home.Path(), "4B1F", "9E");
  // USER.INI goes in ahead and reversed, so NEW is 0, OLD is 1 and SHIPPED is 2.
  EXPECT_EQ(found.index, 0);
  EXPECT_EQ(found.entry.title, "NEW");
  // A CC that no entry has, where the CRC's first entry has one: nothing.
  EXPECT_EQ(LookUpTitle(home.Path(), "4B1F", "00").index, -1);
}

}  // namespace
}  // namespace veltor::catalogue
