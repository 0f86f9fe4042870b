/*
 * Implements the file access interface with direct POSIX calls: reading file heads, listing
 * folders, making scratch files and allocating large buffers. A head is read by full path or by
 * name within an opened folder; both ways use the same open flags and end in HeadOfOpenFile, which
 * takes over the descriptor. Trouble with a head or a listing shows in the result, while scratch
 * files and buffers throw.
 */
#include "platform/posix_file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "base/byte_order.h"
#include "base/errors.h"

namespace veltor::platform {

namespace {

// Without O_NONBLOCK, opening a named pipe that has no writer would hang before fstat could tell
// it is no regular file. O_NOCTTY keeps a terminal device from becoming the controlling terminal.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// fstat, pread, close of a file just opened: what every header read does after its open.
base::FileHead HeadOfOpenFile(int fd, std::span<std::uint8_t> into, std::uint64_t readFromSize) {
  // Anything but a regular file leaves this head at its defaults; the descriptor is closed in
  // every case.
  base::FileHead head;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    head.opened = true;
    head.size = static_cast<std::uint64_t>(st.st_size);
    // A file smaller than readFromSize reports its size but is not read: with readFromSize 336, a
    // 100-byte file gives size 100 only. bytesRead may be less than the span, and only that many
    // bytes of it are filled.
    if (head.size >= readFromSize && !into.empty()) {
      const ssize_t got = ::pread(fd, into.data(), into.size(), 0);
      if (got < 0) {
        head.readError = true;
      } else {
        head.bytesRead = static_cast<std::size_t>(got);
      }
    }
  }
  ::close(fd);
  return head;
}

// Keeps the folder open as a descriptor, so each name is looked up from there without walking the
// whole path again. O_PATH is enough for openat and needs no read permission on the folder.
class PosixFolderReader final : public base::FolderReader {
 public:
  explicit PosixFolderReader(const std::string& folder)
      : dirFd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~PosixFolderReader() override {
    if (dirFd_ >= 0) ::close(dirFd_);
  }
  // A copy would close the same descriptor a second time.
  PosixFolderReader(const PosixFolderReader&) = delete;
  PosixFolderReader& operator=(const PosixFolderReader&) = delete;

  base::FileHead ReadHead(const std::string& name, std::span<std::uint8_t> into,
                          std::uint64_t readFromSize) override {
    // A folder that failed to open shows up only here, as an empty head for each name. A name with
    // a slash could lead out of the folder.
    if (dirFd_ < 0 || name.find('/') != std::string::npos) return {};
    const int fd = ::openat(dirFd_, name.c_str(), kReadFlags);
    if (fd < 0) return {};
    return HeadOfOpenFile(fd, into, readFromSize);
  }

 private:
  int dirFd_;
};

}  // namespace

base::FileHead PosixFileAccess::ReadHead(const std::filesystem::path& path,
                                         std::span<std::uint8_t> into,
                                         std::uint64_t readFromSize) const {
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) return {};
  return HeadOfOpenFile(fd, into, readFromSize);
}

std::unique_ptr<base::FolderReader> PosixFileAccess::OpenFolder(const std::string& folder) const {
  return std::make_unique<PosixFolderReader>(folder);
}

std::vector<std::string> PosixFileAccess::RegularFileNames(const std::string& folder) const {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    // Skips hidden files along with the "." and ".." entries.
    if (e->d_name[0] == '.') continue;
    bool regular = e->d_type == DT_REG;
    // Some file systems do not report a type, and a link says nothing about its target. fstatat
    // with flags 0 follows the link, so a link to a regular file is listed, while one to a folder
    // or to nothing is not.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the listing repeatable.
  base::SortByBytes(names);
  return names;
}

base::FilePtr PosixFileAccess::CreateScratchFile(const std::filesystem::path& folder,
                                                 std::string_view stem,
                                                 std::string_view extension) const {
  int err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = folder / base::ScratchFileName(stem, extension);
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
      err = errno;
      // Only a name already taken is worth another try with a new one. After 100 such tries err
      // still holds EEXIST for the message below.
      if (err == EEXIST) continue;
      break;
    }
    ::unlink(path.c_str());
    // The file has no name by now, so its space is freed once it is closed, even if the process
    // dies. On success the stream owns the descriptor; if fdopen fails, it must be closed by hand.
    base::FilePtr file(::fdopen(fd, "w+b"));
    if (!file) {
      err = errno;
      ::close(fd);
      break;
    }
    return file;
  }
  base::ThrowFileError(err, true, "Cannot create a file in", folder.string());
}

base::BufferPtr PosixFileAccess::AllocateBuffer(std::size_t size) const {
  // Below one huge page there is nothing to gain; above it, an image filled by one read would
  // otherwise take a page fault (and a page cleared) for every 4 KiB, most of the time an 8 MiB
  // patch takes beside the copy itself.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size < kHugePage) return FileAccess::AllocateBuffer(size);
  // Rounds up to whole huge pages, as aligned_alloc wants a multiple of the alignment: 5 MiB
  // becomes 6 MiB, exactly 2 MiB stays.
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, the memory is simply ordinary
  // Memory from aligned_alloc must go back through free, so the matching release travels with the
  // pointer.
  return base::BufferPtr(static_cast<char*>(p), base::BufferRelease{[](char* q) { std::free(q); }});
}

}  // namespace veltor::platform
