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
  // The folder opened once (O_PATH); each file opened relative to it with openat.
  std::unique_ptr<base::FolderReader> OpenFolder(const std::string& folder) const override;
  // open(O_CREAT | O_EXCL, 0600), then unlink: the file is private from its first moment.
  base::FilePtr CreateScratchFile(const std::filesystem::path& folder, std::string_view stem,
                                  std::string_view extension) const override;
  // Megabytes come 2 MiB-aligned with transparent huge pages asked for (madvise); where the
  // kernel gives none, it is ordinary memory.
  base::BufferPtr AllocateBuffer(std::size_t size) const override;
};

}  // namespace veltor::platform
