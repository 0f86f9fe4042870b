#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::base {

inline constexpr std::uint8_t kMaxDebugLevel = 2;

// The level a number text stands for: decimal, only its low 8 bits count, anything above 2
// becomes 2; a missing or malformed number gives 0.
std::uint8_t DebugLevelFromText(std::string_view numberText);

// The start-up rule: when the first argument, upper-cased, is "/DEBUGLEVEL", the second one
// gives the level; otherwise debugging stays off.
std::uint8_t DebugLevelFromArguments(const std::vector<std::string>& arguments);

}  // namespace veltor::base
