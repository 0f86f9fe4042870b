/*
 * Finds out why a Paravox on a parallel port does not answer, and says what to do about it.
 * DiagnosePorts works from the kernel modules over device files, permissions, rival holders and
 * port modes up to the linker itself. A step that leaves nothing to go on adds a failed line and
 * returns, so each later step can build on the ones before it. If the linker answers, a timed run
 * of register reads yields estimates for flashing and dumping 16 Mbit. DoctorText prints the
 * collected steps.
 */
#include "linker/backends/port_doctor.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/activity_log.h"
#include "linker/linker.h"
#include "rom/hex.h"

namespace veltor::linker::backends {

namespace {

// Register reads of the timed run: enough to smooth out one slow kernel call, few enough to
// take well under a second on the slowest port.
constexpr int kTimedReads = 2000;

// Counts the accesses that pass, so the timed run knows how many it made in either mode.
class CountingPorts final : public PortIo {
 public:
  // Only a reference is kept, so the wrapped ports must outlive this object; DiagnosePorts
  // declares their owner first for that reason.
  explicit CountingPorts(PortIo& io) : io_(io) {}
  void Out(std::uint16_t port, std::uint8_t value) override {
    ++count;
    io_.Out(port, value);
  }
  std::uint8_t In(std::uint16_t port) override {
    ++count;
    return io_.In(port);
  }
  std::uint64_t count = 0;

 private:
  PortIo& io_;
};

// Appends an item to a list of them; appended piece by piece, as g++ 12 misreads
// `"literal" + std::string` as an overlapping copy at -O3.
void Join(std::string& list, const char* separator, const std::string& item) {
  if (!list.empty()) list += separator;
  list += item;
}

std::string PortName(const ParallelPort& p) {
  return "parport" + std::to_string(p.number) + " at $" + rom::WordToHex(p.base);
}

// Matches at the start of a line only. /proc/modules also names the users of a module at the end
// of its line, so "parport ... ppdev" must not pass for ppdev itself. Callers add a blank to the
// name so that a longer name with the same beginning does not match.
bool HasLine(const std::string& text, const std::string& start) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, start.size(), start) == 0) return true;
    at = text.find('\n', at);
    // No further newline means that the last line has been tested.
    if (at == std::string::npos) break;
    ++at;
  }
  return false;
}

// Who holds a port, by the kernel's list of the drivers registered on it.
std::string HolderText(PpdevSystem& system, const ParallelPort& p) {
  const auto devices =
      system.ReadText("/proc/sys/dev/parport/parport" + std::to_string(p.number) + "/devices");
  // An unreadable list counts as empty and leads to the general text at the end.
  const std::string list = devices.value_or("");
  if (list.find("lp") != std::string::npos) {
    return p.device + " is held by the printer driver lp. Unload it: sudo rmmod lp (to keep it " +
           "from loading at start: echo 'blacklist lp' | sudo tee /etc/modprobe.d/no-lp.conf).";
  }
  if (list.find("ppdev") != std::string::npos) {
    return p.device + " is open in another program (a print spooler such as CUPS, or a " +
           "second VELTOR): close it, or stop the spooler (sudo systemctl stop cups).";
  }
  // Only the first line of the list is quoted, and "none" is left out because it names no holder.
  return p.device + " is held by another driver or program" +
         (list.empty() || list == "none\n" ? std::string()
                                           : " (" + list.substr(0, list.find('\n')) + ")") +
         ": unload the driver or close the program.";
}

std::string Seconds(double s) {
  char text[32];
  if (s < 100) {
    std::snprintf(text, sizeof text, "%.1f s", s);
  } else {
    // Whole seconds are split and the fraction is dropped: 125.7 gives 125 / 60 = 2 and 125 % 60 =
    // 5, shown as "2 min 05 s".
    std::snprintf(text, sizeof text, "%.0f min %02.0f s",
                  static_cast<double>(static_cast<int>(s) / 60),
                  static_cast<double>(static_cast<int>(s) % 60));
  }
  return text;
}

}  // namespace

DoctorReport DiagnosePorts(PpdevSystem& system, base::Clock& clock, base::EventPump& pump) {
  DoctorReport r;
  const auto add = [&r](const char* step, bool ok, std::string text) {
    r.steps.push_back({step, ok, std::move(text)});
    return ok;
  };

  // 1. The modules: parport_pc finds the ports (a board's and a PCIe card's alike), ppdev makes
  // /dev/parportN of them.
  const std::vector<ParallelPort> ports = ListParallelPorts(system);
  const std::string modules = system.ReadText("/proc/modules").value_or("");
  if (ports.empty()) {
    add("modules", false,
        HasLine(modules, "parport_pc ")
            ? "The module parport_pc is loaded but found no parallel port. Is the card seated "
              "(lspci lists it)? A card the module does not know needs its driver (parport_serial "
              "for some combined cards: sudo modprobe parport_serial)."
            : "The kernel has no parallel port: the module parport_pc is not loaded. Load it: "
              "sudo modprobe -a parport_pc ppdev (at every start: echo parport_pc | sudo tee "
              "/etc/modules-load.d/parport.conf).");
    return r;
  }
  std::vector<int> opens;
  // opens[i] belongs to ports[i] and holds a descriptor or a negative errno. Each descriptor must
  // be closed on every way out: in the early return below or in the loop that tries the claims.
  for (const ParallelPort& p : ports) opens.push_back(system.Open(p.device));
  // Any result but ENOENT, even a refusal, shows that the device file exists. That also covers a
  // ppdev built into the kernel, which /proc/modules does not list.
  const bool anyNode =
      std::any_of(opens.begin(), opens.end(), [](int fd) { return fd != -ENOENT; });
  const bool ppdevLoaded = HasLine(modules, "ppdev ") || anyNode;
  std::string found;
  for (const ParallelPort& p : ports) {
    Join(found, ", ", PortName(p) + " (" + p.ModesText() + ")");
  }
  if (!ppdevLoaded) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (opens[i] >= 0) system.Close(opens[i]);
    }
    add("modules", false,
        "The kernel has " + found +
            ", but the module ppdev is not loaded. Load it: sudo modprobe ppdev (at every start: "
            "echo ppdev | sudo tee /etc/modules-load.d/ppdev.conf).");
    return r;
  }
  add("modules", true, "parport_pc and ppdev: " + found + ".");

  // 2. The devices, 3. the permission, 4. a port held by another driver or program: what
  // opening and claiming each port gives. One port the user can have is enough to go on.
  std::vector<const ParallelPort*> usable;
  std::string missing, denied, held;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const ParallelPort& p = ports[i];
    const int fd = opens[i];
    if (fd == -ENOENT) {
      Join(missing, ", ", p.device);
    } else if (fd == -EACCES || fd == -EPERM) {
      // The first refused device is enough, since the advice is drawn from its group alone.
      if (denied.empty()) denied = p.device;
    } else if (fd < 0) {
      Join(held, " ", p.device + ": " + std::strerror(-fd) + ".");
    } else {
      // PPEXCL has to come first: it only asks for exclusive use, and the request takes effect
      // when PPCLAIM registers the port.
      const bool claimed =
          system.Ioctl(fd, PPEXCL, nullptr) == 0 && system.Ioctl(fd, PPCLAIM, nullptr) == 0;
      if (claimed) {
        // Claimed only as a test. The port is released and closed again so that OpenPpdevWith can
        // take it further down.
        system.Ioctl(fd, PPRELEASE, nullptr);
        // The pointer goes into `ports`, which is const and outlives this list.
        usable.push_back(&p);
      } else {
        Join(held, " ", HolderText(system, p));
      }
      system.Close(fd);
    }
  }
  // Missing devices are a failure only if they are the whole story; with a usable, denied or held
  // port beside them, the later steps tell more.
  if (missing.size() > 0 && usable.empty() && denied.empty() && held.empty()) {
    add("devices", false,
        "No device " + missing +
            ": ppdev is loaded but made no /dev/parportN. Reload it (sudo rmmod ppdev; sudo "
            "modprobe ppdev) and check that udev runs.");
    return r;
  }
  add("devices", true,
      missing.empty() ? "Every port has its /dev/parportN." : "No device " + missing + ".");
  std::string permission;
  if (!denied.empty()) {
    // If the group cannot be read, the text falls back to lp.
    const std::string group = system.DeviceGroup(denied).value_or("lp");
    permission = system.InGroup(group)
                     ? "No permission for " + denied + " although you are in its group " + group +
                           ": its mode keeps the group out (ls -l " + denied + ")."
                     : "No permission for " + denied + ": it belongs to the group " + group +
                           ", which you are not in. Join it: sudo usermod -aG " + group +
                           " $USER, then log out and in again.";
  }
  // A refused port fails the diagnosis only when no other can be used; otherwise its text goes
  // into the passed step. If one port is denied and another held, the permission is reported
  // first.
  if (usable.empty() && !denied.empty()) {
    add("permission", false, permission);
    return r;
  }
  add("permission", true,
      permission.empty() ? "You may use every port." : permission + " The other ports are yours.");
  // No port was denied here, and the case of missing devices alone has returned, so `held` has at
  // least one entry.
  if (usable.empty()) {
    add("busy", false, held);
    return r;
  }
  add("busy", true, held.empty() ? "No other driver or program holds a port." : held);

  // 5. The modes: a port without EPP is used in SPP, slower but no fault.
  std::string modes;
  for (const ParallelPort* p : usable) {
    if (p->MayDoEpp()) continue;
    char ratio[16];
    // Both costs are accesses per byte, so their quotient is the slowdown, taking an access to
    // last equally long in either mode.
    std::snprintf(ratio, sizeof ratio, "%.1f", kSppCost.dumpVerified / kEppCost.dumpVerified);
    char spp[16], epp[16];
    std::snprintf(spp, sizeof spp, "%.2f", kSppCost.dumpVerified);
    std::snprintf(epp, sizeof epp, "%.2f", kEppCost.dumpVerified);
    Join(modes, " ",
         PortName(*p) + " has no EPP (modes " + p->ModesText() +
             "): SPP is used, and a verified dump takes " + spp + " port accesses per byte " +
             "instead of " + epp + ", so about " + ratio +
             " times as long. That is no fault (the BIOS setup may offer EPP for the port).");
  }
  add("modes", true, modes.empty() ? "EPP on every port the kernel lists." : modes);

  // 6. The linker on each port that could be had, EPP before SPP.
  BackendSetup setup = OpenPpdevWith(system, std::nullopt);
  // The ports were let go after the check, so opening them again can still fail; the set-up's own
  // line then gives the reason.
  if (!setup.io) {
    add("linker", false, setup.logLine);
    return r;
  }
  base::ActivityLog quiet(clock, pump);
  CountingPorts counting(*setup.io);
  Linker linker(counting, clock, pump, quiet);
  std::string tried;
  for (const ParallelPort* p : usable) {
    Join(tried, ", ", PortName(*p));
    for (PortMode mode : {PortMode::kEpp, PortMode::kSpp}) {
      // The first answer wins: once `answered` is set, the remaining ports and modes are not
      // probed. With EPP tried first, a port that answers in both modes is used in EPP.
      if (r.answered || !linker.ProbeLinker(p->base, mode)) continue;
      r.answered = true;
      r.device = p->device;
      r.base = p->base;
      r.mode = mode;
    }
  }
  if (!r.answered) {
    add("linker", false, NoAnswerText(tried));
    return r;
  }
  // The timed run: register 0 read back again and again.
  Paravox& p = linker.Protocol();
  p.SetPorts(r.base, r.mode);
  p.SelectRegister(reg::kAddressLow);
  p.Control(control::kIdle);
  // Counter and clock are read after the register is selected, so the set-up accesses stay out of
  // the measurement.
  const std::uint64_t before = counting.count;
  const std::uint64_t start = clock.NowMicros();
  for (int i = 0; i < kTimedReads; ++i) p.ReadData();
  const std::uint64_t micros = clock.NowMicros() - start;
  const std::uint64_t accesses = counting.count - before;
  // Released only after both readings, so that its accesses do not count either.
  p.LinkerRelease();
  // Divided by the accesses counted, not by kTimedReads, because one ReadData may take several.
  // For example, 4000 accesses in 10000 us give 2.5 us each.
  r.microsPerAccess = static_cast<double>(micros) / static_cast<double>(accesses);
  const AccessCost& cost = r.mode == PortMode::kEpp ? kEppCost : kSppCost;
  // Microseconds per access times accesses per byte times bytes; 1e6 turns the result into
  // seconds. At 2 us and 5 accesses per byte, a byte would take 10 us.
  r.dumpSeconds16M = r.microsPerAccess * cost.dumpVerified * k16MbitBytes / 1e6;
  r.flashSeconds16M = r.microsPerAccess * cost.flash16M * k16MbitBytes / 1e6;
  char speed[32];
  std::snprintf(speed, sizeof speed, "%.2f", r.microsPerAccess);
  add("linker", true,
      "The Paravox answers on " + r.device + " at $" + rom::WordToHex(r.base) + " in " +
          (r.mode == PortMode::kEpp ? "EPP" : "SPP") + ": " + speed +
          " us per port access, so a 16 Mbit flash takes about " + Seconds(r.flashSeconds16M) +
          " and a verified 16 Mbit dump about " + Seconds(r.dumpSeconds16M) + ".");
  return r;
}

std::string NoAnswerText(const std::string& tried) {
  return "The Paravox does not answer on " + tried +
         " (EPP or SPP). Is it powered (its own supply), is the cable plugged in firmly at both "
         "ends, is a cartridge seated, and is the port set to EPP or bidirectional in the BIOS "
         "setup (a card: its jumpers or its own setup)?";
}

std::string NoLinkerLine(const std::string& brokenLink) {
  return "No Paravox found. " + brokenLink + " (veltor-cli linker doctor tells more.)";
}

std::string DoctorText(const DoctorReport& report) {
  std::string text;
  for (const DoctorStep& s : report.steps) {
    // "ok" is padded to the width of "FAIL ", so the step names line up.
    text += (s.ok ? "ok   " : "FAIL ") + s.step + ": " + s.text + "\n";
  }
  return text;
}

}  // namespace veltor::linker::backends
