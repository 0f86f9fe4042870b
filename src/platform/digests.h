#pragma once

#include <cstdint>
#include <span>

#include "dumper/dump_report.h"

namespace veltor::platform {

// CRC32 (zlib) and MD5 and SHA-1 (libcrypto) over the bytes.
dumper::FileDigests ComputeFileDigests(std::span<const std::uint8_t> bytes);

}  // namespace veltor::platform
