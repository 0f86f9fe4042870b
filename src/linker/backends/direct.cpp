/*
 * Gives access to parallel ports by I/O instructions on Linux. OpenDirectWith asks a DirectSystem
 * for each base address, records what was granted and, if anything was, returns DirectPorts that
 * send every access to the same system. RealSystem makes the real calls; on a processor without
 * port instructions it refuses both requests, so no ports are handed out.
 */
#include "linker/backends/direct.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "rom/hex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VELTOR_HAVE_PORT_IO 1
#endif

namespace veltor::linker::backends {

namespace {

class RealSystem final : public DirectSystem {
 public:
  int Ioperm(unsigned long from, unsigned long count, bool on) override {
#ifdef VELTOR_HAVE_PORT_IO
    // The C library reports the cause in errno; returning it negated keeps it from being
    // overwritten by a later call.
    return ::ioperm(from, count, on ? 1 : 0) == 0 ? 0 : -errno;
#else
    (void)from;
    (void)count;
    (void)on;
    return -ENOSYS;
#endif
  }
  int Iopl(int level) override {
#ifdef VELTOR_HAVE_PORT_IO
    return ::iopl(level) == 0 ? 0 : -errno;
#else
    (void)level;
    return -ENOSYS;
#endif
  }
  void OutByte(std::uint16_t port, std::uint8_t value) override {
#ifdef VELTOR_HAVE_PORT_IO
    ::outb(value, port);
#else
    (void)port;
    (void)value;
#endif
  }
  std::uint8_t InByte(std::uint16_t port) override {
#ifdef VELTOR_HAVE_PORT_IO
    return ::inb(port);
#else
    (void)port;
    // OpenDirectWith does not lead here, as both permission requests fail first on such a
    // processor.
    return 0xFF;
#endif
  }
};

}  // namespace

DirectSystem& RealDirectSystem() {
  // Lives until the program ends, which DirectPorts relies on: it keeps only a reference.
  static RealSystem system;
  return system;
}

BackendSetup OpenDirectWith(DirectSystem& system, std::optional<std::uint16_t> port) {
  BackendSetup setup;
  const std::vector<std::uint16_t> bases =
      port ? std::vector<std::uint16_t>{*port} : std::vector<std::uint16_t>{0x378, 0x278};
  std::string granted;
  int error = 0;
  for (std::uint16_t base : bases) {
    // Every port the protocol touches must be granted, or the process would fault on it; a
    // base that was not granted is never probed.
    const bool high = base + 4u > 0x3FFu;
    // Five ports are needed, base to base + 4. For 0x378 the last is 0x37C, within ioperm's reach;
    // for 0xD010 it is 0xD014, which takes iopl. A base of 0x3FC already counts as high, because
    // its last port is 0x400.
    const int r = high ? system.Iopl(3) : system.Ioperm(base, 5, true);
    if (r == 0) {
      granted += (granted.empty() ? "" : ", ") + std::string("$") + rom::WordToHex(base) + "-$" +
                 rom::WordToHex(static_cast<std::uint16_t>(base + 4u));
      setup.lptPorts.push_back(base);
    } else {
      error = r;
      // The zero keeps the place of the refused base, so the positions in lptPorts still follow
      // the order of `bases`.
      setup.lptPorts.push_back(0);
    }
  }
  if (granted.empty() || error != 0) {
#ifdef VELTOR_HAVE_PORT_IO
    const bool processorHasPorts = true;
#else
    const bool processorHasPorts = false;
#endif
    const bool high =
        std::any_of(bases.begin(), bases.end(), [](std::uint16_t b) { return b + 4u > 0x3FFu; });
    // The error is stored as a negative errno, while strerror wants the positive number.
    const std::string why =
        std::string(high ? " (iopl: " : " (ioperm: ") + std::strerror(-error) + ")";
    if (!processorHasPorts) {
      setup.logLine = "WARNING: Direct port access is not available on this processor.";
    } else if (error == -EPERM || error == -EACCES) {
      setup.logLine = "WARNING: No permission for direct port access" + why +
                      ": it needs root or CAP_SYS_RAWIO; ppdev needs neither.";
    } else {
      setup.logLine = "WARNING: The kernel refused direct port access" + why +
                      " (a container, or a kernel without it); use --linker ppdev.";
    }
    // With a partial grant the warning stays as the log line, and the ports that were granted are
    // still handed out.
    if (granted.empty()) return setup;
  }
  if (setup.logLine.empty()) setup.logLine = "Direct port access to " + granted + ".";
  setup.io = std::make_unique<DirectPorts>(system);
  return setup;
}

BackendSetup OpenDirect(std::optional<std::uint16_t> port) {
  return OpenDirectWith(RealDirectSystem(), port);
}

}  // namespace veltor::linker::backends
