#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace veltor::base {
namespace {

// Texts that the first sixteen bytes do not tell apart, others that they do, bytes above 0x7F,
// empty texts, zero bytes, and repeats (whose order must be the one std::sort leaves).
std::vector<std::string> AwkwardTexts() {
  std::vector<std::string> texts = {"",
                                    "",
                                    "a",
                                    "A",
                                    "ab",
                                    "ab",
                                    std::string("ab\0", 3),
                                    std::string("ab\0\0", 4),
                                    "abcdefgh",
                                    "abcdefghi",
                                    "abcdefghijklmnop",
                                    "abcdefghijklmnopq",
                                    "abcdefghijklmnopq",
                                    "abcdefghijklmnopr",
                                    "abcdefghijklmnop\xff",
                                    "\x80",
                                    "\xff\xff",
                                    "rom10.gb",
                                    "rom9.gb",
                                    "GAME 123",
                                    "GAME 1230",
                                    "GAME 1234567890123456",
                                    "GAME 1234567890123455"};
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string t = i % 3 == 0 ? "SAME PREFIX OF 16+" : i % 3 == 1 ? "rom" : "";
    const int extra = static_cast<int>(random() % 6);
    for (int k = 0; k < extra; ++k) t += static_cast<char>("aZ0\x01\x7f\x80\xfe "[random() % 8]);
    texts.push_back(t);
  }
  std::shuffle(texts.begin(), texts.end(), random);
  return texts;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The positions a std::sort of the texts themselves leaves (upper-cased first when `upper`), as
// the reference.
std::vector<std::uint32_t> StdSortOrder(const std::vector<std::string>& texts, bool descending,
                                        bool upper = false) {
  std::vector<std::pair<std::string, std::uint32_t>> tagged;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    std::string t = texts[i];
    if (upper) {
      for (char& c : t) c = Upper(c);
    }
    tagged.emplace_back(t, i);
  }
  std::sort(tagged.begin(), tagged.end(), [descending](const auto& a, const auto& b) {
    return descending ? b.first < a.first : a.first < b.first;
  });
  std::vector<std::uint32_t> order;
  for (const auto& t : tagged) order.push_back(t.second);
  return order;
}

TEST(ByteOrder, SortsAsStdSortOfTheTextsDoesTiesIncluded) {
  const std::vector<std::string> texts = AwkwardTexts();
  for (const bool descending : {false, true}) {
    const std::vector<std::uint32_t> order = ByteOrder(
        texts.size(), [&](std::size_t i) { return std::string_view(texts[i]); }, descending);
    EXPECT_EQ(order, StdSortOrder(texts, descending)) << "descending " << descending;
  }
  EXPECT_TRUE(ByteOrder(0, [](std::size_t) { return std::string_view(); }).empty());
}

// Folded to upper case: "ab", "AB" and "Ab" are one text, ordered among themselves as std::sort
// of the upper-cased texts leaves them; "_" (0x5F) comes after every letter, "a" included.
TEST(ByteOrder, FoldedBytesSortAsTheFoldedTextsDo) {
  std::vector<std::string> texts = AwkwardTexts();
  for (const char* t : {"ab", "AB", "Ab", "a_", "A_", "aZ", "abcdefghijklmnopQ",
                        "ABCDEFGHIJKLMNOPq", "abcdefghijklmnop_"}) {
    texts.emplace_back(t);
  }
  for (const bool descending : {false, true}) {
    const std::vector<std::uint32_t> order = ByteOrder(
        texts.size(), [&](std::size_t i) { return std::string_view(texts[i]); }, descending, Upper);
    EXPECT_EQ(order, StdSortOrder(texts, descending, true)) << "descending " << descending;
    // The same through the eight-bytes-at-a-time fold.
    EXPECT_EQ(ByteOrder(
                  texts.size(), [&](std::size_t i) { return std::string_view(texts[i]); },
                  descending, AsciiUpperBytes()),
              order);
  }
}

// Eight bytes at a time as one at a time: every byte value in every place, beside bytes that
// would carry or borrow if a sum crossed its byte.
TEST(AsciiUpperBytes, AWordFoldsAsItsBytesDo) {
  const AsciiUpperBytes fold;
  for (int v = 0; v < 256; ++v) {
    for (int place = 0; place < 8; ++place) {
      for (const std::uint8_t around : {0x00, 0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0xE1, 0xFF}) {
        std::uint64_t word = 0, expected = 0;
        for (int k = 0; k < 8; ++k) {
          const auto b = static_cast<std::uint8_t>(k == place ? v : around);
          word |= std::uint64_t{b} << (8 * k);
          expected |= std::uint64_t{static_cast<std::uint8_t>(fold(static_cast<char>(b)))}
                      << (8 * k);
        }
        ASSERT_EQ(AsciiUpperBytes::Word(word), expected) << v << " at " << place;
      }
    }
  }
}

TEST(SortByBytes, GivesWhatStdSortGives) {
  std::vector<std::string> names = AwkwardTexts();
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  SortByBytes(names);
  EXPECT_EQ(names, expected);
  // Byte-wise: upper case before lower, 0x80 and above after ASCII.
  std::vector<std::string> few = {"b.gb", "\xc3\xa9.gb", "B.gb", "a.gb"};
  SortByBytes(few);
  EXPECT_EQ(few, (std::vector<std::string>{"B.gb", "a.gb", "b.gb", "\xc3\xa9.gb"}));
}

}  // namespace
}  // namespace veltor::base
