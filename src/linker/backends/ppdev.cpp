/*
 * Reaches parallel ports through the kernel's ppdev devices and presents them as plain port
 * addresses. ListParallelPorts gathers the port numbers, bases and modes the kernel reports;
 * OpenPpdevWith opens and claims those that match the request and hands their descriptors to one
 * PpdevPorts, or leaves a log line that tells why none could be used. From then on a port access
 * is matched to a device by its base address and becomes a register ioctl, or a read() or write()
 * for an EPP cycle. The kernel mode and the last control value are remembered per device to save
 * calls, so whatever may move the control lines must clear that value. Kernel calls go through
 * PpdevSystem, and failures come back as negative errno values.
 */
#include "linker/backends/ppdev.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "rom/hex.h"

namespace veltor::linker::backends {

namespace {

class RealSystem final : public PpdevSystem {
 public:
  int Open(const std::string& path) override {
    // O_CLOEXEC keeps the descriptor out of programs this process may start; an inherited copy
    // would hold the device open after Close.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // errno is turned into the result at once, before another library call can overwrite it;
    // callers compare with values such as -EACCES.
    return fd < 0 ? -errno : fd;
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument) < 0 ? -errno : 0;
  }
  int Read(int fd, std::uint8_t* into, std::size_t n) override {
    const ssize_t got = ::read(fd, into, n);
    return got < 0 ? -errno : static_cast<int>(got);
  }
  int Write(int fd, const std::uint8_t* from, std::size_t n) override {
    const ssize_t put = ::write(fd, from, n);
    return put < 0 ? -errno : static_cast<int>(put);
  }
  void Close(int fd) override { ::close(fd); }
  std::optional<unsigned long> ReadNumber(const std::string& path) override {
    std::ifstream in(path);
    unsigned long v = 0;
    if (in >> v) return v;
    return std::nullopt;
  }
  std::vector<std::string> ListDirectory(const std::string& path) override {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return names;
    while (const dirent* e = ::readdir(dir)) {
      // The name is copied here because the next readdir may reuse the entry's storage.
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }
  std::optional<std::string> ReadText(const std::string& path) override {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string text;
    char c = 0;
    // The kernel's small files: a bounded read, whatever a file claims.
    while (text.size() < 65536 && in.get(c)) text += c;
    return text;
  }
  std::optional<std::string> DeviceGroup(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // A group id without a name in the group database is given as its number in text.
    if (const group* g = ::getgrgid(st.st_gid)) return std::string(g->gr_name);
    return std::to_string(st.st_gid);
  }
  bool InGroup(const std::string& name) override {
    const group* g = ::getgrnam(name.c_str());
    if (g == nullptr) return false;
    const gid_t wanted = g->gr_gid;
    // The effective group is compared by itself because getgroups need not include it.
    if (::getegid() == wanted) return true;
    // With a size of 0 getgroups only returns the count, which sizes the list for the second call.
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    // The search covers just the entries the second call filled in; a failed call gives -1 and
    // counts as not in the group.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, wanted) != groups.end();
  }
};

// "parport12" gives 12; anything else no number.
std::optional<int> PortNumber(const std::string& name) {
  constexpr std::string_view kPrefix = "parport";
  // The bare word "parport" is refused too, since at least one digit must follow the prefix.
  if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) {
    return std::nullopt;
  }
  int n = 0;
  for (std::size_t i = kPrefix.size(); i < name.size(); ++i) {
    // The limit is tested before the next digit is added, so n ends at 99999 at most and cannot
    // overflow; a sixth digit after 12345 gives no number.
    if (name[i] < '0' || name[i] > '9' || n > 9999) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

PpdevSystem& RealPpdevSystem() {
  // Built on the first call and kept until the program ends, so a PpdevPorts may hold a reference
  // to it for its whole life.
  static RealSystem system;
  return system;
}

bool ParallelPort::MayDoEpp() const {
  // An empty list means the kernel told nothing, which counts as a maybe; a list without EPP is a
  // firm no.
  return modes.empty() || std::find(modes.begin(), modes.end(), "EPP") != modes.end();
}

std::string ParallelPort::ModesText() const {
  std::string text;
  for (const auto& m : modes) text += (text.empty() ? "" : ",") + m;
  return text.empty() ? "unknown" : text;
}

std::vector<ParallelPort> ListParallelPorts(PpdevSystem& system) {
  // The set drops a port that both folders list and keeps the numbers ascending, so parport2 comes
  // before parport10, which sorting by name would reverse.
  std::set<int> numbers;
  for (const char* folder : {"/sys/class/parport", "/proc/sys/dev/parport"}) {
    for (const auto& name : system.ListDirectory(folder)) {
      if (auto n = PortNumber(name)) numbers.insert(*n);
    }
  }
  if (numbers.empty()) {
    // A system that lists no folder: the ports that give a base address.
    for (int n = 0; n < 8; ++n) {
      if (system.ReadNumber("/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr")) {
        numbers.insert(n);
      }
    }
  }
  std::vector<ParallelPort> ports;
  for (int n : numbers) {
    ParallelPort p;
    p.number = n;
    p.device = "/dev/parport" + std::to_string(n);
    const std::string proc = "/proc/sys/dev/parport/parport" + std::to_string(n);
    // Only the first number of the file is used. A base that is missing or does not fit 16 bits
    // leaves p.base at 0, and the port stays in the list.
    if (auto base = system.ReadNumber(proc + "/base-addr"); base && *base <= 0xFFFF) {
      p.base = static_cast<std::uint16_t>(*base);
    }
    if (auto modes = system.ReadText(proc + "/modes")) {
      std::string mode;
      // The added comma closes the last mode when the text ends without a separator. With
      // "PCSPP,EPP\n" the newline has already stored EPP, and the comma then finds an empty word
      // and adds nothing.
      for (char c : *modes + ",") {
        if (c == ',' || c == '\n' || c == ' ' || c == '\t') {
          if (!mode.empty()) p.modes.push_back(mode);
          mode.clear();
        } else {
          mode += c;
        }
      }
    }
    ports.push_back(std::move(p));
  }
  return ports;
}

std::vector<ParallelPort> ListParallelPorts() { return ListParallelPorts(RealPpdevSystem()); }

// Owns the descriptors it was given: each port is released while its descriptor is still open,
// then closed. The PpdevSystem must therefore outlive this object.
PpdevPorts::~PpdevPorts() {
  for (const Device& d : devices_) {
    system_.Ioctl(d.fd, PPRELEASE, nullptr);
    system_.Close(d.fd);
  }
}

PpdevPorts::Device* PpdevPorts::Find(std::uint16_t port, int& offset) {
  for (Device& d : devices_) {
    // A device covers five addresses, from data at base to EPP data at base + 4. With base $0378,
    // port $037A gives offset 2; $037D belongs to no device. The first device that matches wins.
    if (port >= d.base && port <= d.base + 4) {
      offset = port - d.base;
      return &d;
    }
  }
  return nullptr;
}

void PpdevPorts::SetMode(Device& d, int mode) {
  if (d.mode == mode) return;  // the driver is in that mode already: no call
  // The mode is recorded only when the kernel accepts it. Callers compare d.mode afterwards to
  // notice a refusal, and the next call tries again.
  if (system_.Ioctl(d.fd, PPSETMODE, &mode) == 0) d.mode = mode;
  d.control = -1;  // the driver may set the control lines its own way for the new mode
}

// Writes to an address outside the claimed ports are dropped, and In reads 0xFF there.
void PpdevPorts::Out(std::uint16_t port, std::uint8_t value) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr) return;
  switch (offset) {
    case 0:
      system_.Ioctl(d->fd, PPWDATA, &value);
      break;
    case 2:
      // The port is ours alone: writing the value the lines already have changes nothing on
      // the wire, and costs no kernel call. Register selects write 0x01 twice in a row.
      if (d->control == value) break;
      // After a failed write the state of the lines is unknown; -1 matches no byte, so the next
      // write reaches the kernel even with the same value.
      d->control = system_.Ioctl(d->fd, PPWCONTROL, &value) == 0 ? value : -1;
      break;
    case 3:
      if (!d->epp) break;
      SetMode(*d, IEEE1284_MODE_EPP | IEEE1284_ADDR);
      if (d->mode != (IEEE1284_MODE_EPP | IEEE1284_ADDR)) break;  // the kernel refused EPP
      system_.Write(d->fd, &value, 1);
      d->control = -1;  // the driver's EPP cycle drives the control lines itself
      break;
    case 4:
      OutBlock(port, &value, 1);
      break;
    default:
      break;  // the status register cannot be written through the driver
  }
}

std::uint8_t PpdevPorts::In(std::uint16_t port) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr) return 0xFF;
  // Stays 0xFF when the ioctl fails and for offset 3, the EPP address register, which is not read
  // here.
  std::uint8_t v = 0xFF;
  switch (offset) {
    case 0:
      system_.Ioctl(d->fd, PPRDATA, &v);
      break;
    case 1:
      system_.Ioctl(d->fd, PPRSTATUS, &v);
      break;
    case 2:
      system_.Ioctl(d->fd, PPRCONTROL, &v);
      break;
    case 4:
      InBlock(port, &v, 1);
      break;
    default:
      break;
  }
  return v;
}

void PpdevPorts::InBlock(std::uint16_t port, std::uint8_t* into, std::size_t n) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr || offset != 4) {
    // Ports other than an EPP data register take the base class's block transfer.
    PortIo::InBlock(port, into, n);
    return;
  }
  if (d->epp) SetMode(*d, IEEE1284_MODE_EPP | IEEE1284_DATA);
  if (!d->epp || d->mode != (IEEE1284_MODE_EPP | IEEE1284_DATA)) {
    std::fill(into, into + n, std::uint8_t{0xFF});  // no EPP: nothing answers
    return;
  }
  std::size_t have = 0;
  // A read may return fewer bytes than asked: with n = 256 and 100 received, the next call asks
  // for 156 at into + 100. Zero or an error ends the loop, so a silent port cannot hang it.
  while (have < n) {
    const int got = system_.Read(d->fd, into + have, n - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  std::fill(into + have, into + n, std::uint8_t{0xFF});  // what an absent linker reads as
  d->control = -1;
}

void PpdevPorts::OutBlock(std::uint16_t port, const std::uint8_t* from, std::size_t n) {
  int offset = 0;
  Device* d = Find(port, offset);
  if (d == nullptr || offset != 4) {
    PortIo::OutBlock(port, from, n);
    return;
  }
  if (d->epp) SetMode(*d, IEEE1284_MODE_EPP | IEEE1284_DATA);
  // Without EPP the bytes are dropped and the caller gets no error; it has to read back to find
  // out.
  if (!d->epp || d->mode != (IEEE1284_MODE_EPP | IEEE1284_DATA)) return;
  std::size_t put = 0;
  while (put < n) {
    const int done = system_.Write(d->fd, from + put, n - put);
    if (done <= 0) break;
    put += static_cast<std::size_t>(done);
  }
  d->control = -1;
}

namespace {

std::string PermissionText(PpdevSystem& system, const std::string& path) {
  // When the device's group cannot be told, the advice falls back to lp.
  const std::string group = system.DeviceGroup(path).value_or("lp");
  if (system.InGroup(group)) {
    return "WARNING: No permission for " + path + " although you are in its group " + group +
           ": its mode keeps the group out (ls -l " + path + ").";
  }
  return "WARNING: No permission for " + path + ". Members of the group " + group +
         " may use it: sudo usermod -aG " + group + " $USER, then log in again.";
}

}  // namespace

BackendSetup OpenPpdevWith(PpdevSystem& system, std::optional<std::uint16_t> port,
                           const std::string& device) {
  BackendSetup setup;
  std::vector<PpdevPorts::Device> devices;
  std::string problem;
  std::string names;
  const std::vector<ParallelPort> ports = ListParallelPorts(system);
  for (const ParallelPort& p : ports) {
    // Both filters apply together: an empty device name and an absent port let every port through.
    if (!device.empty() && p.device != device) continue;
    if (port && p.base != *port) continue;
    const int fd = system.Open(p.device);
    if (fd < 0) {
      // A permission problem replaces an earlier message, as does a port in use below; other open
      // errors are kept only when nothing was noted before.
      if (fd == -EACCES || fd == -EPERM) {
        problem = PermissionText(system, p.device);
      } else if (problem.empty() && fd != -ENOENT) {
        problem = "WARNING: Cannot open " + p.device + ": " + std::strerror(-fd) + ".";
      } else if (problem.empty()) {
        problem = "WARNING: " + p.device +
                  " does not exist (is the ppdev module loaded? sudo modprobe ppdev).";
      }
      continue;
    }
    // PPEXCL asks for exclusive use and takes effect with the claim, so it has to come before
    // PPCLAIM. If either fails the port is not claimed, and closing the descriptor is enough.
    if (system.Ioctl(fd, PPEXCL, nullptr) != 0 || system.Ioctl(fd, PPCLAIM, nullptr) != 0) {
      problem = "WARNING: " + p.device + " is in use by another program.";
      system.Close(fd);
      continue;
    }
    PpdevPorts::Device d{fd, p.base};
    // Passes the kernel's modes on to the port object, which then refuses EPP cycles on a port
    // known not to do them.
    d.epp = p.MayDoEpp();
    devices.push_back(d);
    setup.lptPorts.push_back(p.base);
    names += (names.empty() ? "" : ", ") + std::string("parport") + std::to_string(p.number) +
             " at $" + rom::WordToHex(p.base) + " (" + p.ModesText() + ")";
  }
  // Problems are reported only if no port at all could be claimed; one usable port is enough for
  // success.
  if (devices.empty()) {
    const std::string doctor = " (veltor-cli linker doctor tells more)";
    if (!problem.empty()) {
      setup.logLine = problem;
    } else if (!device.empty()) {
      setup.logLine = "WARNING: The kernel has no parallel port " + device + doctor + ".";
    } else if (port) {
      setup.logLine =
          "WARNING: No parallel port device at $" + rom::WordToHex(*port) + doctor + ".";
    } else {
      setup.logLine =
          "WARNING: No parallel port found: the kernel has none (is the parport_pc module "
          "loaded?)" +
          doctor + ".";
    }
    return setup;
  }
  setup.logLine = "Parallel port access through ppdev: " + names + ".";
  // The descriptors now belong to the PpdevPorts, which keeps a reference to `system`; `system`
  // must live as long as setup.io.
  setup.io = std::make_unique<PpdevPorts>(system, std::move(devices));
  return setup;
}

BackendSetup OpenPpdev(std::optional<std::uint16_t> port, const std::string& device) {
  return OpenPpdevWith(RealPpdevSystem(), port, device);
}

}  // namespace veltor::linker::backends
