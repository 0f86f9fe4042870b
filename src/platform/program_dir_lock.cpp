#include "platform/program_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace veltor::platform {

namespace {

ProgramDirLock::Holder ReadHolder(int fd) {
  ProgramDirLock::Holder h;
  char text[256] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return h;
  char* end = nullptr;
  h.pid = std::strtol(text, &end, 10);
  if (end != nullptr && *end == ' ') {
    std::string rest(end + 1);
    h.program = rest.substr(0, rest.find_first_of("\r\n"));
  }
  return h;
}

}  // namespace

ProgramDirLock::~ProgramDirLock() { Release(); }

void ProgramDirLock::Release() {
  if (fd_ < 0) return;
  // The text stays: it is only read by someone who cannot get the lock, and then it names the
  // process that holds it now.
  ::close(fd_);
  fd_ = -1;
}

ProgramDirLock::Outcome ProgramDirLock::Acquire(const std::filesystem::path& dir,
                                                std::string_view program,
                                                std::chrono::milliseconds wait) {
  Release();
  error_.clear();
  const std::filesystem::path file = dir / kFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error_ = "Cannot open " + file.string() + ": " + std::strerror(errno);
    return Outcome::kError;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = "Cannot lock " + file.string() + ": " + std::strerror(errno);
      ::close(fd);
      return Outcome::kError;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      holder_ = ReadHolder(fd);
      ::close(fd);
      return Outcome::kBusy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  fd_ = fd;
  const std::string text = std::to_string(::getpid()) + " " + std::string(program) + "\n";
  // Written over the last holder's note, and cut only where that was longer: the note is read up
  // to its first line end. Emptying the file first would make every run give the file system a
  // block to free and one to allocate, and ext4 flushes a file that was truncated and rewritten
  // when it is closed (its guard against empty files after a crash): 0.3 to 0.8 ms of each
  // command's start.
  struct stat st {};
  if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(text.size()) &&
       ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)) {
    // The lock itself is held; only the note of who holds it is missing or has a stale tail.
  }
  holder_ = {static_cast<long>(::getpid()), std::string(program)};
  return Outcome::kHeld;
}

std::chrono::milliseconds LockWaitFromEnvironment() {
  if (const char* text = std::getenv("VELTOR_LOCK_WAIT_MS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end != nullptr && *end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::seconds(5);
}

}  // namespace veltor::platform
