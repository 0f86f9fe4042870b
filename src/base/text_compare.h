#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltor::base {

// Case rules of the program's look-ups: ASCII letters only, bytes beyond 0x7F compared as they
// are (titles and paths are bytes in any code page, so there is no locale to consult).
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string AsciiUpperCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}
inline std::string AsciiLowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Hash and equality that ignore ASCII case, for indexes looked up by string_view without
// building a lower-cased copy of the key.
struct CaseInsensitiveHash {
  std::size_t operator()(std::string_view s) const {
    std::size_t h = 1469598103934665603ull;  // FNV-1a over the lower-cased bytes
    for (char c : s) {
      h ^= static_cast<unsigned char>(AsciiLower(c));
      h *= 1099511628211ull;
    }
    return h;
  }
};

// The text without its leading and trailing blanks.
std::string TrimBlanks(std::string_view text);

// The leading decimal number of a text (optional sign), 0 when it starts with none.
long long LeadingNumber(std::string_view s);

}  // namespace veltor::base
