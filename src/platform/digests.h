#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "dumper/dump_report.h"

namespace veltor::platform {

// CRC32 (zlib) and MD5 and SHA-1 (libcrypto) over the bytes.
dumper::FileDigests ComputeFileDigests(std::span<const std::uint8_t> bytes);

// The dump report of a file on disk (after a dump, or for any image): unset, with `error`
// naming the file and the reason, when it cannot be read.
std::optional<dumper::DumpReport> ReportOnImageFile(const std::filesystem::path& file,
                                                    const catalogue::TitleDatabase& titles,
                                                    std::string& error);

}  // namespace veltor::platform
