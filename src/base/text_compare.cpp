/*
 * Reads the number at the front of a text and strips the spaces around one; only the space
 * character counts as blank, so a tab stops both.
 */
#include "base/text_compare.h"

namespace veltor::base {

long long LeadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // A value of 10^17 still grows to at most 10^18 + 9, which fits.
    if (value > 100000000000000000LL) break;  // far beyond any size; stop before overflow
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

std::string TrimBlanks(std::string_view text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace veltor::base
