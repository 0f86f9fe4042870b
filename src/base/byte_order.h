#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltor::base {

// Bytes as they are.
struct SameBytes {
  char operator()(char c) const { return c; }
};

// ASCII letters in upper case, other bytes as they are (the program's case rule); eight bytes at
// a time where a sort key is taken.
struct AsciiUpperBytes {
  char operator()(char c) const { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
  static std::uint64_t Word(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t low7 = bytes & ~kHigh;
    // Bit 7 of each byte: its low seven bits reach 'a', stay within 'z', and bit 7 was clear.
    // No sum carries out of its byte.
    const std::uint64_t fromA = low7 + kOnes * (0x80 - 'a');
    const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);
    const std::uint64_t lower = fromA & ~pastZ & ~bytes & kHigh;
    return bytes ^ (lower >> 2);  // 0x20 off each lower-case letter
  }
};

// The order of `count` texts by their bytes (as std::string's operator< compares them, bytes as
// unsigned), each byte first passed through `fold` (ASCII upper case, say, for an order that
// ignores case), smallest first or, when `descending`, largest first: result[k] is the index of
// the k-th text. `textAt(i)` gives text i as a string_view and must stay valid throughout.
//
// Each text's first sixteen (folded) bytes are read once into two big-endian numbers
// (zero-padded), which settle nearly every comparison of names and titles without touching the
// texts; only texts that share them are compared whole. The comparisons give what comparing the
// folded texts gives, and std::sort runs over the indices in their given order, so texts that
// compare equal come out as a std::sort of the folded texts themselves leaves them.
template <typename TextAt, typename Fold = SameBytes>
std::vector<std::uint32_t> ByteOrder(std::size_t count, const TextAt& textAt,
                                     bool descending = false, Fold fold = {}) {
  struct Key {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
  };
  auto bigEndian = [](const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value = (value << 8) | bytes[k];
    return value;
  };
  std::vector<Key> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(i);
    unsigned char head[16] = {};
    const std::size_t n = std::min<std::size_t>(text.size(), sizeof head);
    if constexpr (std::is_same_v<Fold, SameBytes> || std::is_same_v<Fold, AsciiUpperBytes>) {
      std::memcpy(head, text.data(), n);
    } else {
      for (std::size_t k = 0; k < n; ++k) head[k] = static_cast<unsigned char>(fold(text[k]));
    }
    std::uint64_t high = bigEndian(head), low = bigEndian(head + 8);
    if constexpr (std::is_same_v<Fold, AsciiUpperBytes>) {
      high = AsciiUpperBytes::Word(high);
      low = AsciiUpperBytes::Word(low);
    }
    keys.push_back({high, low, static_cast<std::uint32_t>(i)});
  }
  auto wholeLess = [&](std::uint32_t a, std::uint32_t b) {
    const std::string_view x = textAt(a), y = textAt(b);
    if constexpr (std::is_same_v<Fold, SameBytes>) {
      return x < y;
    } else {
      const std::size_t n = std::min(x.size(), y.size());
      for (std::size_t k = 0; k < n; ++k) {
        const auto p = static_cast<unsigned char>(fold(x[k]));
        const auto q = static_cast<unsigned char>(fold(y[k]));
        if (p != q) return p < q;
      }
      return x.size() < y.size();
    }
  };
  auto less = [&wholeLess](const Key& a, const Key& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return wholeLess(a.index, b.index);
  };
  if (descending) {
    std::sort(keys.begin(), keys.end(), [&less](const Key& a, const Key& b) { return less(b, a); });
  } else {
    std::sort(keys.begin(), keys.end(), less);
  }
  std::vector<std::uint32_t> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = keys[k].index;
  return order;
}

// `names` sorted by their bytes, as std::sort sorts them: the order of a folder's listing.
inline void SortByBytes(std::vector<std::string>& names) {
  const std::vector<std::uint32_t> order =
      ByteOrder(names.size(), [&names](std::size_t i) { return std::string_view(names[i]); });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

}  // namespace veltor::base
