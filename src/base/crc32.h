#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace veltor::base {

// The CRC32 of zip files and of the patch formats that carry one (reflected polynomial
// 0xEDB88320, all ones in and out). `crc` continues an earlier run over the bytes before.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace veltor::base
