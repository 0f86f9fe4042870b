#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include <string>
#include <string_view>
#include <vector>
#include "base/file_handle.h"
#include "base/text_file.h"

namespace veltor::base {

// What reading the start of a file found.
struct FileHead {
  bool opened = false;        // a regular file was opened
  bool readError = false;     // opened, but reading failed
  std::uint64_t size = 0;     // from the file system, valid when opened
  std::size_t bytesRead = 0;  // how much of the buffer was filled
};

// The one file operation that runs for every file of every scan: open, take the size, read the
// first bytes only when the file is at least `readFromSize` long, close. Special files (pipes,
// devices, folders) are never read and count as not opened, so a stray FIFO cannot stall a scan.
//
// The core's own implementation uses only the standard library; a front end hands in the
// platform's (one system call each for open, size, read and close) where scans must be fast.
// The files of one folder, read one after another by name (a scan's inner loop).
class FolderReader {
 public:
  virtual ~FolderReader() = default;
  virtual FileHead ReadHead(const std::string& name, std::span<std::uint8_t> into,
                            std::uint64_t readFromSize) = 0;
};

class FileAccess {
 public:
  virtual ~FileAccess() = default;
  virtual FileHead ReadHead(const std::filesystem::path& path, std::span<std::uint8_t> into,
                            std::uint64_t readFromSize) const = 0;

  // The names of the regular, non-hidden files directly in `folder` (symlinks followed), in
  // byte-wise order; none when the folder cannot be listed. Broken links, FIFOs and sockets are
  // left out without being opened. This version uses the standard library.
  virtual std::vector<std::string> RegularFileNames(const std::string& folder) const;

  // A reader for the files directly in `folder`, for as long as the caller keeps it. This version
  // joins folder and name and calls ReadHead; the platform's opens each file relative to the
  // folder, so the folder's path is not looked up again for every file.
  virtual std::unique_ptr<FolderReader> OpenFolder(const std::string& folder) const;

  // A new file in `folder` for this process alone, open for reading and writing: created
  // exclusively under a unique name (stem-<random>extension) with mode 0600, and its name removed
  // at once, so no other program can open it or be blocked by it, and nothing is left behind
  // however the run ends. Throws FileError when the folder cannot take it. This version uses the
  // standard library and sets the mode just after creation; the platform's creates it so.
  virtual FilePtr CreateScratchFile(const std::filesystem::path& folder, std::string_view stem,
                                    std::string_view extension) const;

  // Uncleared memory for `size` bytes that are about to be filled from a file at once and then
  // worked on (an image read whole and patched). This version is new[]; the platform's asks for
  // huge pages for megabytes, so filling 8 MiB costs a few page faults instead of two thousand.
  virtual BufferPtr AllocateBuffer(std::size_t size) const;
};

// A unique name for a file of ours: stem-<random>extension.
std::string ScratchFileName(std::string_view stem, std::string_view extension);

class StdFileAccess final : public FileAccess {
 public:
  FileHead ReadHead(const std::filesystem::path& path, std::span<std::uint8_t> into,
                    std::uint64_t readFromSize) const override;
};

// The standard-library implementation, for callers that were handed none.
const FileAccess& DefaultFileAccess();

}  // namespace veltor::base
