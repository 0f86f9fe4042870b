#pragma once

#include <cstdint>
#include <string>

namespace veltor::rom {

// Two upper-case hexadecimal digits, high nibble first.
std::string ByteToHex(std::uint8_t value);
// Four digits: the high byte, then the low byte.
std::string WordToHex(std::uint16_t value);

}  // namespace veltor::rom
