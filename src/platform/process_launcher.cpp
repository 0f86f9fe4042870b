#include "platform/process_launcher.h"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace veltor::platform {

void SpawnLauncher::Start(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The result is not examined: a failed start shows nothing.
  (void)posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

}  // namespace veltor::platform
