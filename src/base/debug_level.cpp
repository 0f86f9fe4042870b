#include "base/debug_level.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace veltor::base {

std::uint8_t DebugLevelFromText(std::string_view numberText) {
  // Leading and trailing blanks are tolerated, and a "+" sign, as the classic number parser did.
  while (!numberText.empty() && numberText.front() == ' ') numberText.remove_prefix(1);
  while (!numberText.empty() && numberText.back() == ' ') numberText.remove_suffix(1);
  if (!numberText.empty() && numberText.front() == '+') numberText.remove_prefix(1);
  if (numberText.empty()) return 0;
  std::int32_t value = 0;  // the number is a 32-bit integer; anything out of range is no number
  const auto [end, ec] =
      std::from_chars(numberText.data(), numberText.data() + numberText.size(), value);
  if (ec != std::errc{} || end != numberText.data() + numberText.size()) return 0;
  const auto low = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
  return std::min(low, kMaxDebugLevel);
}

std::uint8_t DebugLevelFromArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return 0;
  std::string first = arguments[0];
  std::transform(first.begin(), first.end(), first.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (first != "/DEBUGLEVEL") return 0;
  return arguments.size() > 1 ? DebugLevelFromText(arguments[1]) : 0;
}

}  // namespace veltor::base
