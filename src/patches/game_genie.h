#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace veltor::patches {

// Why a code was refused; kValid when it was not.
namespace gg_error {
inline constexpr std::uint8_t kValid = 0;
inline constexpr std::uint8_t kAddressOutOfRange = 1;  // below 0x0002 or above 0x7FFF
inline constexpr std::uint8_t kCheckDigits = 2;        // G XOR H is 7 or less
inline constexpr std::uint8_t kNotHex = 4;             // a digit position holds no hex digit
inline constexpr std::uint8_t kLength = 5;             // neither 7 nor 11 characters
}  // namespace gg_error

struct GameGenieCode {
  std::uint8_t error = gg_error::kValid;
  bool hasCompare = false;
  std::uint16_t address = 0;
  std::uint8_t newValue = 0;
  std::uint8_t compare = 0;  // 0 without a compare value
};

// "ABC-DEF" or "ABC-DEF-GHI"; the characters at positions 4 and 8 are never looked at. The
// stages run in a fixed order and the first that fails gives the error number.
GameGenieCode DecodeGameGenieCode(std::string_view code);

// The error number alone: non-zero means the code is not valid.
std::uint8_t CheckGameGenieCode(std::string_view code);

// Writes the code's byte at its address in its own 16 KiB bank and at the same offset in every
// later bank of the first `size` bytes of `image` (where the compare value matches, if the code
// has one). An invalid code changes nothing.
void ApplyGameGenieCode(std::span<std::uint8_t> image, std::string_view code, std::size_t size);

}  // namespace veltor::patches
