// Real ports on today's machines: every parallel port the kernel has (a board port and PCIe or
// ExpressCard cards at any address), reached through the emulated kernel interface.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "linker/backends/direct.h"
#include "linker/linker.h"
#include "linker/virtual/cartridges.h"
#include "platform/linker_options.h"
#include "platform/linker_stack.h"
#include "support/ppdev_emulator.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace veltor::linker {
namespace {

using testing::EmulatedPort;
using testing::PpdevEmulator;

// A machine with an unused board port (parport0 at $378, nothing on it) and a PCIe card
// (parport2 at $D010) with the linker and a flash cartridge on it.
struct CardMachine {
  explicit CardMachine(std::string cardModes = "PCSPP,TRISTATE,COMPAT,EPP,ECP",
                       std::uint64_t accessMicros = 1, int cartMbit = 16)
      : paravox(0xD010, true, true, &clock, accessMicros),
        kernel(std::vector<EmulatedPort>{Board(), Card(std::move(cardModes), paravox)}),
        log(clock, pump, &lines) {
    paravox.Insert(std::make_unique<virt::FlashCartridge>(cartMbit));
  }
  static EmulatedPort Board() {
    EmulatedPort p;
    p.number = 0;
    p.base = 0x378;
    return p;
  }
  static EmulatedPort Card(std::string modes, virt::VirtualParavox& on) {
    EmulatedPort p;
    p.number = 2;
    p.base = 0xD010;
    p.modes = std::move(modes);
    p.linker = &on;
    return p;
  }
  // The stack as a front end builds it without --linker, over the emulated kernel; `port` is
  // what --port was given, if anything.
  std::unique_ptr<platform::LinkerStack> Stack(const std::string& port = {}) {
    platform::LinkerConfig config;
    if (!port.empty()) {
      EXPECT_FALSE(platform::ApplyLinkerOption("--port", port, config)) << port;
    }
    platform::ResolveLinkerChoice(config, base::SettingsState{});
    EXPECT_EQ(config.backend, "ppdev");
    config.ppdevSystem = &kernel;
    auto stack = std::make_unique<platform::LinkerStack>(config, home.Path(), log, pump);
    if (Linker* l = stack->Linker()) {
      l->Session().pollAllowed = true;
      for (int i = 0; i < 2; ++i) l->PollLinker(false, true, false);
    }
    return stack;
  }
  bool Logged(const std::string& text) const {
    return std::find(lines.texts.begin(), lines.texts.end(), text) != lines.texts.end();
  }

  testing::TempDir home;
  base::SimulatedClock clock;
  base::EventPump pump;
  virt::VirtualParavox paravox;
  PpdevEmulator kernel;
  testing::RecordingSink lines;
  base::ActivityLog log;
};

TEST(Ports, TheLinkerOnACardBesideAnIdleBoardPortIsFoundInEpp) {
  CardMachine m;
  auto stack = m.Stack();
  ASSERT_NE(stack->Linker(), nullptr) << m.lines.texts.front();
  const Linker& l = *stack->Linker();
  EXPECT_TRUE(
      m.Logged("Parallel port access through ppdev: parport0 at $0378 "
               "(PCSPP,TRISTATE,COMPAT,EPP,ECP), parport2 at $D010 "
               "(PCSPP,TRISTATE,COMPAT,EPP,ECP)."));
  EXPECT_TRUE(l.flags.linkerUsable);
  EXPECT_FALSE(l.isVirtual);
  EXPECT_EQ(l.indicators.portText, "$D010/EPP");  // a real port says nothing of "virtual"
  EXPECT_TRUE(m.Logged("Paravox detected at $D010. Using EPP-mode."));
  EXPECT_EQ(l.cartSizeMbit, 16);
}

TEST(Ports, ACardWithoutEppWorksInSpp) {
  CardMachine m("PCSPP,TRISTATE,COMPAT");
  auto stack = m.Stack();
  ASSERT_NE(stack->Linker(), nullptr);
  EXPECT_EQ(stack->Linker()->indicators.portText, "$D010/SPP");
  EXPECT_TRUE(m.Logged("Paravox detected at $D010. Using SPP-mode."));
  EXPECT_EQ(stack->Linker()->cartSizeMbit, 16);
  // No EPP cycle made up on the SPP lines ever reached the card.
  EXPECT_EQ(m.paravox.counters.byOffset[3] + m.paravox.counters.byOffset[4], 0u);
}

TEST(Ports, APortGivenByDeviceOrByAddressIsTheOneUsed) {
  for (const std::string port : {"/dev/parport2", "0xD010", "$D010", "53264"}) {
    CardMachine m;
    auto stack = m.Stack(port);
    ASSERT_NE(stack->Linker(), nullptr) << port;
    const Linker& l = *stack->Linker();
    EXPECT_EQ(l.scanMethod, ScanMethod::kUserPort) << port;
    EXPECT_EQ(l.basePort, 0xD010) << port;
    EXPECT_TRUE(l.flags.linkerUsable) << port;
    EXPECT_EQ(l.indicators.portText, "$D010/EPP") << port;
    // Only that port is opened: the board port stays free for its printer.
    EXPECT_TRUE(
        m.Logged("Parallel port access through ppdev: parport2 at $D010 "
                 "(PCSPP,TRISTATE,COMPAT,EPP,ECP)."))
        << port;
  }
  // A device or an address the kernel does not have is said so.
  for (const std::string port : {"/dev/parport5", "0xE800"}) {
    CardMachine m;
    auto stack = m.Stack(port);
    EXPECT_EQ(stack->Linker(), nullptr) << port;
    ASSERT_TRUE(stack->SetupError()) << port;
    EXPECT_NE(stack->SetupError()->find("linker doctor"), std::string::npos) << port;
  }
  platform::LinkerConfig config;
  for (const std::string bad : {"/dev/parport", "/dev/lp0", "0", "0x10000", "zz"}) {
    EXPECT_TRUE(platform::ApplyLinkerOption("--port", bad, config)) << bad;
  }
}

TEST(Ports, TheAutomaticChoiceTriesTheStoredPortThenTheBoardPortsThenTheCards) {
  struct Case {
    std::vector<std::uint16_t> found;
    std::uint16_t stored;
    std::vector<std::uint16_t> order;
  };
  const Case cases[] = {
      {{0x378, 0xD010, 0x278, 0xE800}, 0, {0x378, 0x278, 0xD010, 0xE800}},
      {{0x378, 0xD010, 0x278, 0xE800}, 0xE800, {0xE800, 0x378, 0x278, 0xD010}},
      {{0xD010, 0xE800}, 0x3BC, {0xD010, 0xE800}},  // a stored port that is gone is skipped
      {{0xD010, 0x278}, 0x278, {0x278, 0xD010}},
      {{0x378, 0, 0x378}, 0, {0x378}},
      {{}, 0x378, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AutoScanOrder(c.found, c.stored), c.order);

  // The stored port (portaddr) with the automatic choice is tried first.
  base::SettingsState stored;
  stored.portAddr = 0xD010;
  platform::LinkerConfig config;
  platform::ResolveLinkerChoice(config, stored);
  EXPECT_EQ(config.scanMethod, ScanMethod::kAutomatic);
  EXPECT_EQ(config.choiceBase, 0xD010);
}

// The first poll that finds no linker says why, once a run, and names linker doctor.
TEST(Ports, NoLinkerIsExplainedOnceWithTheBrokenLink) {
  CardMachine m;
  m.kernel.ports[1].linker = nullptr;
  auto stack = m.Stack();
  ASSERT_NE(stack->Linker(), nullptr);
  for (int i = 0; i < 3; ++i) stack->Linker()->PollLinker(false, true, false);
  const auto said = std::count_if(m.lines.texts.begin(), m.lines.texts.end(), [](const auto& t) {
    return t.rfind("No Paravox found. ", 0) == 0;
  });
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(m.Logged(
      "No Paravox found. The Paravox does not answer on $0378, $D010 (EPP or SPP). Is it powered "
      "(its own supply), is the cable plugged in firmly at both ends, is a cartridge seated, and "
      "is the port set to EPP or bidirectional in the BIOS setup (a card: its jumpers or its own "
      "setup)? (veltor-cli linker doctor tells more.)"));

  // No port to be had at all: the diagnosis's broken link, from the start.
  CardMachine none;
  none.kernel.modulePortPc = false;
  auto nothing = none.Stack();
  EXPECT_EQ(nothing->Linker(), nullptr);
  ASSERT_GE(none.lines.texts.size(), 2u);
  EXPECT_EQ(none.lines.texts[1].rfind("No Paravox found. The kernel has no parallel port: the "
                                      "module parport_pc is not loaded.",
                                      0),
            0u)
      << none.lines.texts[1];
}

// A card behind a bridge or a port in a virtual machine takes longer per access: every wait of
// the protocol is on the clock, so flash and dump still come out right.
TEST(Ports, ASlowPortFlashesAndDumpsTheThreeChips) {
  for (PortMode mode : {PortMode::kEpp, PortMode::kSpp}) {
    for (int size : {4, 16, 64}) {
      CardMachine m("PCSPP,TRISTATE,COMPAT,EPP,ECP", 4, size);
      auto stack = m.Stack("/dev/parport2");
      ASSERT_NE(stack->Linker(), nullptr);
      Linker& l = *stack->Linker();
      ASSERT_TRUE(l.ProbeLinker(0xD010, mode));
      ASSERT_EQ(l.IdentifyFlashCart(), size);
      std::mt19937 random(static_cast<std::uint32_t>(size));
      const int banks = 3;
      std::vector<std::uint8_t> image(banks * 16384);
      for (auto& b : image) b = static_cast<std::uint8_t>(random());
      const std::uint64_t start = m.clock.NowMicros();
      for (std::uint16_t bank = 0; bank < banks; ++bank) {
        std::copy_n(image.begin() + bank * 16384, 16384, l.bankBuffer.begin());
        ASSERT_EQ(l.ProgramBank(bank), result::kOk) << size << " bank " << bank;
      }
      for (std::uint16_t bank = 0; bank < banks; ++bank) {
        l.ReadRomBank(bank);
        EXPECT_TRUE(std::equal(l.bankBuffer.begin(), l.bankBuffer.begin() + 16384,
                               image.begin() + bank * 16384))
            << size << " bank " << bank;
        EXPECT_EQ(l.VerifyRomBank(bank), result::kOk);
      }
      // At 4 us an access the work took at least 4 us for each of its accesses.
      EXPECT_GE(m.clock.NowMicros() - start, 4 * m.paravox.counters.Total() / 2);
    }
  }
}

class FakeDirect final : public backends::DirectSystem {
 public:
  int Ioperm(unsigned long from, unsigned long, bool) override {
    ioperms.push_back(from);
    return 0;
  }
  int Iopl(int level) override {
    iopls.push_back(level);
    return iplAllowed ? 0 : -EPERM;
  }
  void OutByte(std::uint16_t, std::uint8_t) override {}
  std::uint8_t InByte(std::uint16_t) override { return 0xFF; }
  std::vector<unsigned long> ioperms;
  std::vector<int> iopls;
  bool iplAllowed = true;
};

TEST(Ports, DirectAccessTakesAnyBaseAndSaysWhenItLacksThePrivilege) {
  FakeDirect sys;
  backends::BackendSetup card = backends::OpenDirectWith(sys, std::uint16_t{0xD010});
  ASSERT_TRUE(card.io);
  EXPECT_TRUE(sys.ioperms.empty());  // ioperm's map ends at $3FF
  EXPECT_EQ(sys.iopls, std::vector<int>{3});
  EXPECT_EQ(card.lptPorts, std::vector<std::uint16_t>{0xD010});
  EXPECT_EQ(card.logLine, "Direct port access to $D010-$D014.");

  FakeDirect refused;
  refused.iplAllowed = false;
  const backends::BackendSetup none = backends::OpenDirectWith(refused, std::uint16_t{0xE800});
  EXPECT_FALSE(none.io);
  EXPECT_EQ(none.logLine.rfind("WARNING: No permission for direct port access (iopl: ", 0), 0u)
      << none.logLine;
  EXPECT_NE(none.logLine.find("root or CAP_SYS_RAWIO"), std::string::npos);

  FakeDirect board;
  ASSERT_TRUE(backends::OpenDirectWith(board, std::uint16_t{0x3BC}).io);
  EXPECT_EQ(board.ioperms, std::vector<unsigned long>{0x3BC});
  EXPECT_TRUE(board.iopls.empty());
}

}  // namespace
}  // namespace veltor::linker
