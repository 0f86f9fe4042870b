#include "base/display_text.h"

#include <gtest/gtest.h>

namespace veltor::base {
namespace {

TEST(DisplayText, Utf8StaysAndEverythingElseIsWindows1252) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"POKEMON RED", "POKEMON RED"},
      {"\xe3\x83\xad\xe3\x83\xa0", "\xe3\x83\xad\xe3\x83\xa0"},  // already UTF-8
      {"\x95 00012: x", "\xe2\x80\xa2 00012: x"},                // the log bullet
      {"caf\xe9", "caf\xc3\xa9"},
      {"\x80\x81", "\xe2\x82\xac\xc2\x81"},  // euro sign; an undefined position stays a control
      {"\xc3", "\xc3\x83"},                  // a truncated sequence is not UTF-8
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},      // nor is an overlong form
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // nor a surrogate
      // Past runs of eight plain bytes, read a word at a time, the rules hold just the same.
      {"/home/roms/gb/caf\xe9.gb", "/home/roms/gb/caf\xc3\xa9.gb"},
      {"/home/roms/caf\xc3\xa9.gb", "/home/roms/caf\xc3\xa9.gb"},
      {"abcdefgh\xc3", "abcdefgh\xc3\x83"},
      {"abcdefghijklmnop\xe3\x83\xad", "abcdefghijklmnop\xe3\x83\xad"},
      {"abcdefghijklmnop", "abcdefghijklmnop"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.bytes;
}

// A log line is the program's own bytes (its bullet is Windows-1252) around file names in the
// system's encoding (UTF-8): each part is read as what it is.
TEST(DisplayText, UnicodeFileNamesInsideALogLineStayReadable) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"\x95 00012: SearchDir \"/r/\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\" added.",
       "\xe2\x80\xa2 00012: SearchDir \"/r/\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\" added."},
      {"caf\xe9 \xc3\xa9t\xc3\xa9", "caf\xc3\xa9 \xc3\xa9t\xc3\xa9"},
      {"\xe3\x82 \xe3\x82\xb2",
       "\xc3\xa3\xe2\x80\x9a \xe3\x82\xb2"},  // a cut sequence, a whole one
      {"TITLE\x80\xf0\x9f\x8e\xae", "TITLE\xe2\x82\xac\xf0\x9f\x8e\xae"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace veltor::base
