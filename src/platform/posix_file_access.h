#pragma once

#include "base/file_access.h"

namespace veltor::platform {

// open(O_NONBLOCK), fstat, pread, close: the least a header read can cost. O_NONBLOCK lets a
// FIFO open without waiting for a writer; fstat then turns it away with every other special file.
class PosixFileAccess final : public base::FileAccess {
 public:
  base::FileHead ReadHead(const std::filesystem::path& path, std::span<std::uint8_t> into,
                          std::uint64_t readFromSize) const override;
  // readdir with the entry types it reports; only links and unknown types cost an fstatat.
  std::vector<std::string> RegularFileNames(const std::string& folder) const override;
};

}  // namespace veltor::platform
