#include "platform/process_launcher.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltor::platform {

void SpawnLauncher::Start(const std::vector<std::string>& arguments) {
  lastError_.clear();
  if (arguments.empty()) return;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A pipe closed by a successful exec: what comes through it is the errno of a failed one.
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  // Started through a short-lived middle process that is waited for at once: the program
  // itself then belongs to init, which reaps it, so a long session that starts many emulators
  // collects no zombies, and the emulator is never waited for. Only fork, execv, write and
  // _exit run in the children (all safe after a fork in a program with threads).
  const pid_t middle = ::fork();
  if (middle < 0) {
    lastError_ = arguments[0] + ": " + std::strerror(errno);
    if (report[0] >= 0) {
      ::close(report[0]);
      ::close(report[1]);
    }
    return;
  }
  if (middle == 0) {
    const pid_t program = ::fork();
    if (program == 0) {
      ::execv(argv[0], argv.data());
      const int err = errno;
      if (report[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
      }
      ::_exit(127);
    }
    ::_exit(program < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (report[0] < 0) return;
  ::close(report[1]);
  int err = 0;
  ssize_t n;
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    lastError_ = arguments[0] + " cannot be started: " + std::strerror(err);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
    lastError_ = arguments[0] + " cannot be started: no process could be made";
  }
}

}  // namespace veltor::platform
