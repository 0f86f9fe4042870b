/*
 * Tests the ways the linker reaches a parallel port, from a single register access up to whole
 * banks of cartridge data. Two fakes take the place of the system: they record the port calls a
 * backend makes and return fixed answers, so a test can compare the exact calls behind an Out or
 * In. The LinkerStack tests build the virtual linker from a config in a temporary home, then look
 * at its files, its log and its setup error. OverPpdev joins a Linker and the ppdev backend to an
 * emulated kernel with a virtual device behind it, to show that saving calls leaves the data
 * intact.
 */
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <map>
#include <random>
#include <set>

#include "base/atomic_file.h"
#include "linker/backends/direct.h"
#include "linker/backends/ppdev.h"
#include "linker/linker.h"
#include "linker/virtual/cartridges.h"
#include "platform/linker_stack.h"
#include "support/ppdev_emulator.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace veltor::linker::backends {
namespace {

// A kernel with parallel-port devices, as far as the backend can tell.
class FakePpdev : public PpdevSystem {
 public:
  // One record serves three kinds of call: an ioctl keeps its request number, a read is marked by
  // request 0 and value -2, a write by request 1 and its first byte. An ioctl with no value to
  // note keeps -1.
  struct Call {
    int fd;
    unsigned long request;
    int value;
  };
  // The result is a descriptor or a negative errno. A path that was not entered gives -ENOENT, so
  // a new fake has no devices at all.
  int Open(const std::string& path) override {
    const auto it = openResults.find(path);
    return it == openResults.end() ? -ENOENT : it->second;
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    int value = -1;
    // The request decides what the argument points to: an int for PPSETMODE, a single byte for the
    // data and control writes. Reading a byte argument as an int would take in memory beside it.
    if (request == PPSETMODE) value = *static_cast<int*>(argument);
    if (request == PPWDATA || request == PPWCONTROL) value = *static_cast<std::uint8_t*>(argument);
    if (request == PPRSTATUS) *static_cast<std::uint8_t*>(argument) = 0x5A;
    calls.push_back({fd, request, value});
    // A refused call has already been recorded. The busy flag refuses the claim alone, so opening
    // and PPEXCL still succeed and the backend gets as far as PPCLAIM.
    return request == PPCLAIM && busy ? -EBUSY : 0;
  }
  int Read(int fd, std::uint8_t* into, std::size_t n) override {
    calls.push_back({fd, 0, -2});
    std::fill(into, into + n, std::uint8_t{0x42});
    return static_cast<int>(n);
  }
  int Write(int fd, const std::uint8_t* from, std::size_t n) override {
    calls.push_back({fd, 1, from[0]});
    return static_cast<int>(n);
  }
  void Close(int fd) override { closed.push_back(fd); }
  std::optional<unsigned long> ReadNumber(const std::string& path) override {
    const auto it = bases.find(path);
    if (it == bases.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, int> openResults;
  std::map<std::string, unsigned long> bases;
  std::vector<Call> calls;
  std::vector<int> closed;
  bool busy = false;
};

TEST(Ppdev, RegistersAndEppCyclesAtTheRealBaseAddress) {
  FakePpdev sys;
  // The fake needs both entries: the device to open, and the base address that turns a port such
  // as 0x37A into register 2 of that device.
  sys.openResults["/dev/parport0"] = 7;
  sys.bases["/proc/sys/dev/parport/parport0/base-addr"] = 0x378;
  BackendSetup setup = OpenPpdevWith(sys, std::nullopt);
  ASSERT_TRUE(setup.io);
  EXPECT_EQ(setup.logLine, "Parallel port access through ppdev: parport0 at $0378 (unknown).");
  EXPECT_EQ(setup.lptPorts, (std::vector<std::uint16_t>{0x378}));
  ASSERT_GE(sys.calls.size(), 2u);
  EXPECT_EQ(sys.calls[0].request, static_cast<unsigned long>(PPEXCL));  // exclusive, then claim
  EXPECT_EQ(sys.calls[1].request, static_cast<unsigned long>(PPCLAIM));
  // Drops the calls made while opening, so that index 0 below is the first register access.
  sys.calls.clear();
  setup.io->Out(0x378, 0x12);
  setup.io->Out(0x37A, 0x09);
  EXPECT_EQ(setup.io->In(0x379), 0x5A);
  setup.io->Out(0x37B, 3);     // EPP address cycle
  setup.io->Out(0x37C, 0x99);  // EPP data write
  EXPECT_EQ(setup.io->In(0x37C), 0x42);
  EXPECT_EQ(setup.io->In(0x278), 0xFF);  // no device there
  // Six accesses to the device make eight calls: 0x37B and the first use of 0x37C each need a mode
  // change, while the closing read at 0x37C finds data mode already set. The read at 0x278 must
  // leave no record, or there would be nine.
  const std::vector<std::pair<unsigned long, int>> expected = {
      {PPWDATA, 0x12}, {PPWCONTROL, 0x09},
      {PPRSTATUS, -1}, {PPSETMODE, IEEE1284_MODE_EPP | IEEE1284_ADDR},
      {1, 3},          {PPSETMODE, IEEE1284_MODE_EPP | IEEE1284_DATA},
      {1, 0x99},       {0, -2}};  // the mode is set only when it changes
  // The sizes are asserted first because the loop uses one index for both lists.
  ASSERT_EQ(sys.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sys.calls[i].request, expected[i].first) << i;
    EXPECT_EQ(sys.calls[i].value, expected[i].second) << i;
  }
  setup.io.reset();
  // The io object owns the descriptor: dropping it closes 7, and only once.
  EXPECT_EQ(sys.closed, std::vector<int>{7});
}

TEST(Ppdev, ClearMessagesWhenThereIsNoAccess) {
  FakePpdev none;
  EXPECT_FALSE(OpenPpdevWith(none, std::nullopt).io);
  EXPECT_NE(OpenPpdevWith(none, std::nullopt).logLine.find("the kernel has none"),
            std::string::npos);

  FakePpdev denied;
  denied.openResults["/dev/parport0"] = -EACCES;
  denied.bases["/proc/sys/dev/parport/parport0/base-addr"] = 0x378;
  const BackendSetup d = OpenPpdevWith(denied, std::nullopt);
  EXPECT_FALSE(d.io);
  // With position 0, rfind can match only at the start, so this tests the beginning of the message
  // and leaves the rest free.
  EXPECT_EQ(d.logLine.rfind("WARNING: No permission for /dev/parport0.", 0), 0u);
  EXPECT_NE(d.logLine.find("group lp"), std::string::npos);

  FakePpdev busy;
  busy.openResults["/dev/parport0"] = 3;
  busy.bases["/proc/sys/dev/parport/parport0/base-addr"] = 0x378;
  // The open succeeds with 3 and the claim fails with -EBUSY, so the message below comes from the
  // claim and not from the open.
  busy.busy = true;
  EXPECT_EQ(OpenPpdevWith(busy, std::nullopt).logLine,
            "WARNING: /dev/parport0 is in use by another program.");

  // A fixed port opens only the device at that address.
  FakePpdev two;
  two.openResults["/dev/parport0"] = 3;
  two.openResults["/dev/parport1"] = 4;
  two.bases["/proc/sys/dev/parport/parport0/base-addr"] = 0x378;
  two.bases["/proc/sys/dev/parport/parport1/base-addr"] = 0x278;
  const BackendSetup at278 = OpenPpdevWith(two, std::uint16_t{0x278});
  ASSERT_TRUE(at278.io);
  EXPECT_EQ(at278.logLine, "Parallel port access through ppdev: parport1 at $0278 (unknown).");
  // An open parport0 would have answered 0x5A. Reading 0xFF shows that the device at 0x378 was
  // left alone although it could have been opened.
  EXPECT_EQ(at278.io->In(0x379), 0xFF);
}

class FakeDirect : public DirectSystem {
 public:
  // A range is granted by its first port alone. The request is noted before the decision, so
  // refused ranges appear in the list too.
  int Ioperm(unsigned long from, unsigned long count, bool) override {
    requested.emplace_back(from, count);
    return allowed.count(from) ? 0 : refusal;
  }
  // What Ioperm returns for a range outside the allowed set, as a negative errno. A test that
  // wants another reason sets it before opening.
  int refusal = -EPERM;
  void OutByte(std::uint16_t port, std::uint8_t value) override { outs.emplace_back(port, value); }
  std::uint8_t InByte(std::uint16_t) override { return 0x33; }
  std::set<unsigned long> allowed;
  std::vector<std::pair<unsigned long, unsigned long>> requested;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;
};

TEST(Direct, GrantsFivePortsPerBaseAndNeverProbesOthers) {
  FakeDirect sys;
  sys.allowed = {0x378};
  BackendSetup setup = OpenDirectWith(sys, std::nullopt);
  ASSERT_TRUE(setup.io);
  // Five ports reach from the base to base plus 4, here 0x378 to 0x37C: the data, status and
  // control registers and the two EPP ports. The second base is requested even though the first
  // was granted.
  EXPECT_EQ(sys.requested,
            (std::vector<std::pair<unsigned long, unsigned long>>{{0x378, 5}, {0x278, 5}}));
  // A refused base keeps its place in the list as 0 instead of being dropped.
  EXPECT_EQ(setup.lptPorts, (std::vector<std::uint16_t>{0x378, 0}));  // 0x278 is not tried
  setup.io->Out(0x37A, 0x04);
  EXPECT_EQ(setup.io->In(0x379), 0x33);
  EXPECT_EQ(sys.outs, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x37A, 0x04}}));

  FakeDirect none;
  const BackendSetup refused = OpenDirectWith(none, std::nullopt);
  EXPECT_FALSE(refused.io);
  EXPECT_NE(refused.logLine.find("root or CAP_SYS_RAWIO"), std::string::npos);
  // The text in brackets is the system's wording for EPERM, the fake's default refusal.
  EXPECT_NE(refused.logLine.find("(ioperm: Operation not permitted)"), std::string::npos);

  // A kernel that has no ioperm for us (a container, say) is no processor without ports.
  FakeDirect container;
  container.refusal = -ENOSYS;
  const BackendSetup kernel = OpenDirectWith(container, std::nullopt);
  EXPECT_EQ(kernel.logLine.rfind("WARNING: The kernel refused direct port access (ioperm: ", 0),
            0u);
  EXPECT_EQ(kernel.logLine.find("processor"), std::string::npos);
}

TEST(LinkerStack, TheVirtualLinkerAsBothFrontEndsBuildIt) {
  testing::TempDir home;
  base::SimulatedClock clock;
  base::EventPump pump;
  testing::RecordingSink lines;
  base::ActivityLog log(clock, pump, &lines);
  platform::LinkerConfig config;
  config.backend = "virtual";
  config.virtualCart = "flash4";
  config.virtualFaults = {"read-flip=0.25", "unstable-sram-bank=3"};
  {
    // The inner scope ends this stack before its file is checked and before a second stack uses
    // the same home. Log, pump and clock are declared outside, so they outlive it.
    platform::LinkerStack stack(config, home.Path(), log, pump);
    ASSERT_NE(stack.Linker(), nullptr);
    EXPECT_FALSE(stack.SetupError());
    ASSERT_NE(stack.Virtual(), nullptr);
    EXPECT_EQ(stack.Virtual()->faults.readFlipProbability, 0.25);
    stack.Linker()->Session().pollAllowed = true;
    stack.Linker()->PollLinker(false, true, false);
    EXPECT_EQ(stack.Linker()->cartSizeMbit, 4);
    EXPECT_EQ(lines.texts.front(), "Virtual Paravox at $0378 (flash4).");
  }
  EXPECT_TRUE(std::filesystem::exists(home / "virtual" / "flash4.gbc"));  // kept for next time
  config.virtualFaults = {"melt=1"};
  // An unknown fault does not stop construction: the stack is built and the reason is kept in
  // SetupError.
  platform::LinkerStack odd(config, home.Path(), log, pump);
  EXPECT_EQ(odd.SetupError(), "unknown virtual fault melt=1");
}

// The stack writes the virtual cartridge back once more when it ends; a write that fails there
// (a full disk) is logged with the file and the reason instead of ending the program.
TEST(LinkerStack, AFailedWriteBackAtTheEndIsLoggedNotFatal) {
  testing::TempDir home;
  base::SimulatedClock clock;
  base::EventPump pump;
  testing::RecordingSink lines;
  base::ActivityLog log(clock, pump, &lines);
  platform::LinkerConfig config;
  config.backend = "virtual";
  config.virtualCart = "flash4";
  {
    platform::LinkerStack stack(config, home.Path(), log, pump);
    ASSERT_NE(stack.Virtual(), nullptr);
    auto* cart = dynamic_cast<virt::FlashCartridge*>(stack.Virtual()->Cartridge());
    ASSERT_NE(cart, nullptr);
    const std::filesystem::path sram = home / "virtual" / "flash4.sram";
    // The SRAM file has to go first, since create_symlink fails on a path that exists. Writes to
    // /dev/full fail with ENOSPC, which gives a full disk without filling one.
    std::filesystem::remove(sram);
    std::filesystem::create_symlink("/dev/full", sram);
    // The last pair stores 0x55 in the SRAM, after the earlier ones have opened it. Without a
    // change there would be nothing to write back at the end, and so no failure to log.
    for (auto [address, value] : {std::pair<std::uint16_t, std::uint8_t>{0x0000, 0x0A},
                                  {0x0000, 0xC0},
                                  {0xA000, 0xA0},
                                  {0xA100, 0xC0},
                                  {0x0000, 0x0A},
                                  {0xA000, 0x55}}) {
      cart->Write(address, value, 0);
    }
  }
  ASSERT_FALSE(lines.texts.empty());
  // The stack has ended by now, so the last line logged is the one from its final write.
  EXPECT_NE(lines.texts.back().find("flash4.sram"), std::string::npos) << lines.texts.back();
  EXPECT_EQ(lines.texts.back().rfind("ERROR: ", 0), 0u) << lines.texts.back();
}

// A run killed while it wrote a cartridge left its empty temporary file in virtual/: the next
// virtual linker clears it, whichever cartridge it was for, and leaves anything else there.
TEST(LinkerStack, TheVirtualLinkerClearsTheLeftoversOfAKilledRun) {
  testing::TempDir home;
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump, nullptr);
  std::filesystem::create_directories(home / "virtual");
  // The first number after .tmp- is far above the highest process number Linux hands out, so no
  // running process can own these files.
  const std::string dead[] = {".flash16.gbc.tmp-2147483646-12-0",
                              ".flash64.sram.tmp-2147483645-1-3",
                              ".game.gb.sav.tmp-2147483644-9-1"};
  // Each name misses one mark of a leftover: process 1 is always running, .notes.tmp-x has no
  // numbers, the third lacks the leading dot and mine.txt has nothing in common with them.
  const std::string kept[] = {".flash16.gbc.tmp-1-12-0", ".notes.tmp-x",
                              "flash16.gbc.tmp-2147483646-1-0", "mine.txt"};
  // The files must be there before the stack is built, because the clearing is part of its
  // construction.
  for (const auto& name : dead) base::WriteFileAtomically(home / "virtual" / name, "");
  for (const auto& name : kept) base::WriteFileAtomically(home / "virtual" / name, "");
  platform::LinkerConfig config;
  config.backend = "virtual";
  config.virtualCart = "flash4";
  platform::LinkerStack stack(config, home.Path(), log, pump);
  for (const auto& name : dead)
    EXPECT_FALSE(std::filesystem::exists(home / "virtual" / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(std::filesystem::exists(home / "virtual" / name)) << name;
}

// The linker over the ppdev backend over an emulated kernel with a virtual Paravox behind it.
struct OverPpdev {
  explicit OverPpdev(int cartMbit, PortMode mode)
      : device(0x378, true, true, &clock), kernel(device), log(clock, pump, nullptr) {
    device.Insert(std::make_unique<virt::FlashCartridge>(cartMbit));
    setup = OpenPpdevWith(kernel, std::nullopt);
    // The Linker works on the port object that setup owns, so setup must be filled first and must
    // outlive it.
    linker = std::make_unique<Linker>(*setup.io, clock, pump, log);
    // The probe settles port and mode before the chip is asked for its size. These are EXPECTs
    // because an ASSERT returns from the function, which a constructor does not allow.
    EXPECT_TRUE(linker->ProbeLinker(0x378, mode));
    linker->ShowLinkerEnabled();
    EXPECT_EQ(linker->IdentifyFlashCart(), cartMbit);
  }
  // The order of the members matters: they are built from top to bottom and destroyed in reverse.
  // The linker goes before the port it uses, and the port before the kernel through which it
  // closes its descriptor.
  base::SimulatedClock clock;
  base::EventPump pump;
  virt::VirtualParavox device;
  testing::PpdevEmulator kernel;
  base::ActivityLog log;
  BackendSetup setup;
  std::unique_ptr<Linker> linker;
};

TEST(Ppdev, APageIsOneReadOfItsBytesInEppDataMode) {
  OverPpdev p(16, PortMode::kEpp);
  // Leaves out the calls made by the probe and the identification, so that only the bank read is
  // counted: 64 pages of 256 bytes are its 16,384 bytes.
  p.kernel.ResetCounts();
  p.linker->ReadRomBank(3);
  EXPECT_EQ(p.kernel.readSizes, std::vector<std::size_t>(64, 256));  // one read() per page
  // A register select writes control 0x01 twice in a row: the second costs no call.
  p.kernel.ResetCounts();
  p.setup.io->Out(0x37A, 0x01);
  p.setup.io->Out(0x37A, 0x01);
  p.setup.io->Out(0x37A, 0x04);
  // Three writes cost two calls, one for 0x01 and one for 0x04. The first 0x01 counts because the
  // bank read left another value on the control port.
  EXPECT_EQ(p.kernel.ioctls, 2);
}

TEST(Ppdev, FlashAndDumpOverThePortGiveTheSameBytesInBothModes) {
  for (PortMode mode : {PortMode::kEpp, PortMode::kSpp}) {
    for (int size : {4, 16, 64}) {
      OverPpdev p(size, mode);
      // Seeding with the size gives the same image on each run, so a failure can be repeated.
      std::mt19937 random(static_cast<std::uint32_t>(size));
      std::vector<std::uint8_t> image(2 * 16384);
      for (auto& b : image) b = static_cast<std::uint8_t>(random());
      for (std::uint16_t bank = 0; bank < 2; ++bank) {
        // The one bank buffer carries data both ways: ProgramBank takes its input from it and
        // ReadRomBank overwrites it, so each bank is copied in afresh.
        std::copy_n(image.begin() + bank * 16384, 16384, p.linker->bankBuffer.begin());
        ASSERT_EQ(p.linker->ProgramBank(bank), result::kOk) << size;
      }
      for (std::uint16_t bank = 0; bank < 2; ++bank) {
        // Both banks are programmed before either is read, so a write of bank 1 that landed in
        // bank 0 would show here.
        p.linker->ReadRomBank(bank);
        EXPECT_TRUE(std::equal(p.linker->bankBuffer.begin(), p.linker->bankBuffer.begin() + 16384,
                               image.begin() + bank * 16384))
            << size << " bank " << bank;
        EXPECT_EQ(p.linker->VerifyRomBank(bank), result::kOk);
      }
      // SRAM too: a bank written and read back.
      std::fill_n(p.linker->bankBuffer.begin(), 8192, 0x3C);
      EXPECT_EQ(p.linker->WriteSramBankVerified(1), result::kOk);
      // Clears the pattern from the buffer, so that the 0x3C found below can only have come from
      // the cartridge.
      std::fill_n(p.linker->bankBuffer.begin(), 8192, 0x00);
      EXPECT_EQ(p.linker->ReadSramBankVerified(1), result::kOk);
      EXPECT_EQ(p.linker->bankBuffer[100], 0x3C);
    }
  }
}

}  // namespace
}  // namespace veltor::linker::backends
