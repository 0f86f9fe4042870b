#include "platform/process_launcher.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace veltor::platform {

void SpawnLauncher::Start(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Started through a short-lived middle process that is waited for at once: the program
  // itself then belongs to init, which reaps it, so a long session that starts many emulators
  // collects no zombies, and the emulator is never waited for. Only fork, execv and _exit run
  // in the children (all safe after a fork in a program with threads).
  const pid_t middle = ::fork();
  if (middle < 0) return;  // a failed start shows nothing
  if (middle == 0) {
    const pid_t program = ::fork();
    if (program == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(program < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace veltor::platform
