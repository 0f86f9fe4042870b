#pragma once

#include <unistd.h>

namespace veltor::testing {

// Permission checks do not apply to root, and CI runs as root. While one of these lives, a root
// process acts as the unprivileged user "nobody" (effective uid only), so tests of unreadable and
// unwritable files mean the same for everyone.
class DropRoot {
 public:
  DropRoot() : dropped_(geteuid() == 0 && seteuid(kNobody) == 0) {}
  ~DropRoot() {
    if (dropped_ && seteuid(0) != 0) _exit(99);
  }
  DropRoot(const DropRoot&) = delete;
  DropRoot& operator=(const DropRoot&) = delete;

  // False when the process is root and could not give it up: the check would mean nothing.
  bool Effective() const { return geteuid() != 0; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool dropped_;
};

}  // namespace veltor::testing
