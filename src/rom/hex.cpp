/*
 * Looks each nibble up in a digit table, so leading zeros stay: 0x0A gives 0A, 0x01FF gives 01FF.
 */
#include "rom/hex.h"

namespace veltor::rom {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

std::string ByteToHex(std::uint8_t value) { return {kDigits[value >> 4], kDigits[value & 0x0F]}; }

std::string WordToHex(std::uint16_t value) {
  return ByteToHex(static_cast<std::uint8_t>(value >> 8)) +
         ByteToHex(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace veltor::rom
