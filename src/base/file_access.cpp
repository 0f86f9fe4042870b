/*
 * Reads file heads, lists folders and creates scratch files with the standard library alone. Names
 * from RegularFileNames can go straight to the reader from OpenFolder, which joins folder and name
 * and ends in the virtual ReadHead, so a subclass that overrides just ReadHead still gets working
 * folder reads. Reading and listing report failure through their results, while CreateScratchFile
 * throws a FileError.
 */
#include "base/file_access.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "base/byte_order.h"
#include "base/errors.h"

namespace veltor::base {

FileHead StdFileAccess::ReadHead(const std::filesystem::path& path, std::span<std::uint8_t> into,
                                 std::uint64_t readFromSize) const {
  FileHead head;
  // Checked before opening: opening a FIFO for reading would wait for a writer.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return head;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return head;
  head.opened = true;
  std::setvbuf(file, nullptr, _IONBF, 0);  // one read straight into `into`, no 4 KiB buffer
  const long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (end < 0) {
    head.readError = true;
  } else {
    head.size = static_cast<std::uint64_t>(end);
    // A file shorter than the buffer is no error: 200 bytes read into a buffer of 336 give
    // bytesRead 200 and readError false.
    if (head.size >= readFromSize && !into.empty()) {
      if (std::fseek(file, 0, SEEK_SET) != 0) {
        head.readError = true;
      } else {
        head.bytesRead = std::fread(into.data(), 1, into.size(), file);
        head.readError = std::ferror(file) != 0;
      }
    }
  }
  std::fclose(file);
  return head;
}

std::vector<std::string> FileAccess::RegularFileNames(const std::string& folder) const {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // A failed increment ends the loop, and the names found so far are still sorted and returned.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string& full = it->path().native();
    const std::size_t slash = full.find_last_of('/');
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (name.empty() || name[0] == '.') continue;
    // Types come from the listing, so only symlinks cost a look at their target.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    names.push_back(std::move(name));
  }
  SortByBytes(names);
  return names;
}

std::string ScratchFileName(std::string_view stem, std::string_view extension) {
  static std::atomic<unsigned> counter{0};
  // random_device yields 32-bit values, so the counter goes into the upper half: two threads get
  // different seeds even if they draw the same value.
  thread_local std::mt19937_64 random{std::random_device{}() ^
                                      (std::uint64_t{counter.fetch_add(1)} << 32)};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name(stem);
  name += '-';
  std::uint64_t bits = random();
  // 36^12 is about 4.7e18, below 2^64, so one draw is enough for twelve digits.
  for (int i = 0; i < 12; ++i, bits /= 36) name += kDigits[bits % 36];
  name += extension;
  return name;
}

FilePtr FileAccess::CreateScratchFile(const std::filesystem::path& folder, std::string_view stem,
                                      std::string_view extension) const {
  int err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = folder / ScratchFileName(stem, extension);
    // "x": exclusive, so a file or link of that name, anyone's, is never opened or replaced.
    FilePtr file(std::fopen(path.c_str(), "w+bx"));
    if (!file) {
      err = errno;
      // Just a taken name is worth another try; a missing or read-only folder would refuse the
      // next name too.
      if (err == EEXIST) continue;
      break;
    }
    std::error_code ec;
    // The mode is set through the path, so this has to come before the removal. The open stream
    // keeps the file usable once its name is gone.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    std::filesystem::remove(path, ec);
    return file;
  }
  // After 100 taken names err is EEXIST, which maps to the disk write error 101.
  ThrowFileError(err, true, "Cannot create a file in", folder.string());
}

namespace {

class JoiningFolderReader final : public FolderReader {
 public:
  // Keeps a reference to `files`, so that object must outlive the reader.
  JoiningFolderReader(const FileAccess& files, std::string folder)
      : files_(files), folder_(std::move(folder)) {
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
  }
  FileHead ReadHead(const std::string& name, std::span<std::uint8_t> into,
                    std::uint64_t readFromSize) override {
    return files_.ReadHead(folder_ + name, into, readFromSize);
  }

 private:
  const FileAccess& files_;
  std::string folder_;
};

}  // namespace

std::unique_ptr<FolderReader> FileAccess::OpenFolder(const std::string& folder) const {
  return std::make_unique<JoiningFolderReader>(*this, folder);
}

BufferPtr FileAccess::AllocateBuffer(std::size_t size) const { return BufferPtr(new char[size]); }

const FileAccess& DefaultFileAccess() {
  static const StdFileAccess access;
  return access;
}

}  // namespace veltor::base
