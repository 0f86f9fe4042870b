#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltor::platform {

// One writer per program folder: an advisory lock (flock) on ProgramDir/veltor.lock, held from
// the start of a run to its end. The file also says who holds it ("<pid> <program>"), so the
// one who waits can name the holder. The lock goes with the process: a killed holder leaves
// nothing that blocks the next run.
class ProgramDirLock {
 public:
  enum class Outcome { kHeld, kBusy, kError };
  struct Holder {
    long pid = 0;
    std::string program;  // "veltor" or "veltor-cli <command>"
  };

  ProgramDirLock() = default;
  ~ProgramDirLock();
  ProgramDirLock(const ProgramDirLock&) = delete;
  ProgramDirLock& operator=(const ProgramDirLock&) = delete;

  // Takes the lock, trying again for up to `wait` while another process holds it. kBusy: the
  // holder is in Holder(); kError: the lock file cannot be made (Error() says why), in which
  // case nothing can be written to the folder anyway.
  Outcome Acquire(const std::filesystem::path& dir, std::string_view program,
                  std::chrono::milliseconds wait);
  void Release();
  bool Held() const { return fd_ >= 0; }

  const Holder& LastHolder() const { return holder_; }
  const std::string& Error() const { return error_; }

  static constexpr const char* kFileName = "veltor.lock";

 private:
  int fd_ = -1;
  Holder holder_;
  std::string error_;
};

// How long a second writer waits: a few seconds, or VELTOR_LOCK_WAIT_MS when set (for scripts
// that would rather fail at once).
std::chrono::milliseconds LockWaitFromEnvironment();

}  // namespace veltor::platform
