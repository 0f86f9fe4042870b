// `linker doctor`: the chain from the kernel to the linker, over the emulated kernel interface,
// in text and in the console's JSON.
#include <gtest/gtest.h>

#include <functional>

#include "cli/doctor_json.h"
#include "linker/backends/port_doctor.h"
#include "linker/linker.h"
#include "linker/virtual/cartridges.h"
#include "support/ppdev_emulator.h"

namespace {

using veltor::linker::PortMode;
using veltor::linker::backends::DiagnosePorts;
using veltor::linker::backends::DoctorReport;
using veltor::linker::backends::DoctorText;
using veltor::testing::EmulatedPort;
using veltor::testing::PpdevEmulator;

// A test builds one of these, changes fields of `kernel` to break or limit one thing, then calls
// Diagnose, which runs DiagnosePorts over the kernel, clock and pump held here. The kernel keeps a
// pointer to the `paravox` member, so a Machine has to stay where it was built: a copy would still
// point at the linker of the first one.
struct Machine {
  // A board port at $378 and a card at $D010; the linker (4 us an access) on the card.
  Machine() : paravox(0xD010, true, true, &clock, 4), kernel(Ports()) {
    paravox.Insert(std::make_unique<veltor::linker::virt::FlashCartridge>(16));
    // Just the card gets a linker here, so a diagnosis that succeeds has to get past parport0 and
    // end on parport2.
    kernel.ports[1].linker = &paravox;
  }
  static std::vector<EmulatedPort> Ports() {
    // The board port keeps the defaults of EmulatedPort, which the expected texts below show as
    // parport0 at $0378.
    EmulatedPort board;
    EmulatedPort card;
    card.number = 2;
    card.base = 0xD010;
    return {board, card};
  }
  DoctorReport Diagnose() { return DiagnosePorts(kernel, clock, pump); }
  veltor::base::SimulatedClock clock;
  veltor::base::EventPump pump;
  veltor::linker::virt::VirtualParavox paravox;
  PpdevEmulator kernel;
};

std::string Json(const DoctorReport& r) {
  veltor::cli::JsonWriter j;
  veltor::cli::WriteDoctorJson(j, r);
  return j.Text();
}

TEST(LinkerDoctor, EachBrokenLinkIsNamedWithWhatToDo) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> breakIt;
    const char* lastStep;  // where the diagnosis stops
    bool lastOk;
    const char* says;
  };
  // The broken cases follow the order of the chain: modules, devices, permission, busy, linker.
  // Faults are set on both ports where one usable port would let the diagnosis go on, as the last
  // case shows: there the printer holds parport0 alone and the card still answers.
  const Case cases[] = {
      {"no parport_pc", [](Machine& m) { m.kernel.modulePortPc = false; }, "modules", false,
       "the module parport_pc is not loaded. Load it: sudo modprobe -a parport_pc ppdev"},
      {"no ppdev", [](Machine& m) { m.kernel.modulePpdev = false; }, "modules", false,
       "The kernel has parport0 at $0378 (PCSPP,TRISTATE,COMPAT,EPP,ECP), parport2 at $D010 "
       "(PCSPP,TRISTATE,COMPAT,EPP,ECP), but the module ppdev is not loaded. Load it: sudo "
       "modprobe ppdev"},
      {"no device",
       [](Machine& m) {
         for (auto& p : m.kernel.ports) p.deviceNode = false;
       },
       "devices", false, "No device /dev/parport0, /dev/parport2: ppdev is loaded but made no"},
      {"no permission",
       [](Machine& m) {
         for (auto& p : m.kernel.ports) {
           p.permitted = false;
           p.group = "uucp";
         }
         // The user must be outside the group uucp, because the expected advice is to join it.
         m.kernel.userGroups = {"users"};
       },
       "permission", false,
       "No permission for /dev/parport0: it belongs to the group uucp, which you are not in. "
       "Join it: sudo usermod -aG uucp $USER, then log out and in again."},
      {"printer driver",
       [](Machine& m) {
         // The holder's name decides the advice: "lp0" leads to unloading the printer driver,
         // while "ppdev0" in the next case means another program has the device open.
         for (auto& p : m.kernel.ports) p.heldBy = "lp0";
       },
       "busy", false, "/dev/parport0 is held by the printer driver lp. Unload it: sudo rmmod lp"},
      {"spooler",
       [](Machine& m) {
         for (auto& p : m.kernel.ports) p.heldBy = "ppdev0";
       },
       "busy", false, "/dev/parport2 is open in another program (a print spooler such as CUPS"},
      {"no answer", [](Machine& m) { m.kernel.ports[1].linker = nullptr; }, "linker", false,
       "The Paravox does not answer on parport0 at $0378, parport2 at $D010 (EPP or SPP). Is it "
       "powered"},
      {"answered", [](Machine&) {}, "linker", true,
       "The Paravox answers on /dev/parport2 at $D010 in EPP: 4.00 us per port access, so a 16 "
       "Mbit flash takes about 43.8 s and a verified 16 Mbit dump about 17.9 s."},
      {"board port held by the printer, linker on the card",
       [](Machine& m) { m.kernel.ports[0].heldBy = "lp0"; }, "linker", true,
       "The Paravox answers on /dev/parport2 at $D010 in EPP"},
  };
  for (const Case& c : cases) {
    // Each case breaks its own machine, so no fault carries over into the next one.
    Machine m;
    c.breakIt(m);
    const DoctorReport r = m.Diagnose();
    // back() on an empty vector is undefined, so the test has to stop here rather than go on.
    ASSERT_FALSE(r.steps.empty()) << c.name;
    const auto& last = r.steps.back();
    EXPECT_EQ(last.step, c.lastStep) << c.name;
    EXPECT_EQ(last.ok, c.lastOk) << c.name;
    // A substring is enough, since several expected texts are just the start or the middle of a
    // longer message.
    EXPECT_NE(last.text.find(c.says), std::string::npos) << c.name << ": " << last.text;
    // Every step before the last passed: the diagnosis stops at the first broken link.
    for (std::size_t i = 0; i + 1 < r.steps.size(); ++i) EXPECT_TRUE(r.steps[i].ok) << c.name;
    EXPECT_EQ(r.answered, c.lastOk) << c.name;
    const std::string text = DoctorText(r);
    // Both marks are padded to five characters, so a passing linker step reads "ok   linker: " and
    // a failing one "FAIL linker: ".
    const std::string lastLine = std::string(c.lastOk ? "ok   " : "FAIL ") + c.lastStep + ": ";
    const std::size_t at = text.rfind(lastLine);
    EXPECT_NE(at, std::string::npos) << c.name << ":\n" << text;
    // The search starts at the line of the last step, so the same words in an earlier line would
    // not count.
    EXPECT_NE(text.find(c.says, at), std::string::npos) << c.name << ":\n" << text;
    const std::string json = Json(r);
    EXPECT_NE(json.find(std::string("{\"step\":\"") + c.lastStep +
                        "\",\"ok\":" + (c.lastOk ? "true" : "false") + ",\"text\":\""),
              std::string::npos)
        << c.name << ": " << json;
    // rfind with position 0 can match at the very start alone, which makes this a prefix test:
    // "answered" has to be the first key.
    EXPECT_EQ(json.rfind(std::string("{\"answered\":") + (c.lastOk ? "true" : "false"), 0), 0u)
        << json;
  }
}

TEST(LinkerDoctor, APortWithoutEppIsNoFaultAndTheAnswerSaysSpp) {
  Machine m;
  // Takes EPP and ECP away from the card's port, the one with the linker, so the diagnosis has to
  // fall back to SPP.
  m.kernel.ports[1].modes = "PCSPP,TRISTATE,COMPAT";
  const DoctorReport r = m.Diagnose();
  ASSERT_TRUE(r.answered) << DoctorText(r);
  EXPECT_EQ(r.mode, PortMode::kSpp);
  const auto modes =
      std::find_if(r.steps.begin(), r.steps.end(), [](const auto& s) { return s.step == "modes"; });
  // The iterator is dereferenced below, so a missing step must end the test here.
  ASSERT_NE(modes, r.steps.end());
  EXPECT_TRUE(modes->ok);
  // The factor is the quotient of the two costs: 12.21 / 2.13 is about 5.73, printed as 5.7.
  EXPECT_EQ(modes->text,
            "parport2 at $D010 has no EPP (modes PCSPP,TRISTATE,COMPAT): SPP is used, and a "
            "verified dump takes 12.21 port accesses per byte instead of 2.13, so about 5.7 "
            "times as long. That is no fault (the BIOS setup may offer EPP for the port).");
  EXPECT_NE(r.steps.back().text.find("in SPP: "), std::string::npos) << r.steps.back().text;
  // SPP at 4 us an access on the wire; the same control value twice in a row costs no call,
  // so the protocol's accesses take a little less each.
  EXPECT_GT(r.microsPerAccess, 3.0);
  EXPECT_LE(r.microsPerAccess, 4.0);
  // 2097152 bytes are 16 Mbit, and 1e6 turns microseconds into seconds. At a full 4 us an access
  // this would be 4 * 12.21 * 2.097152, about 102.4 s.
  EXPECT_DOUBLE_EQ(r.dumpSeconds16M, r.microsPerAccess * 12.21 * 2097152 / 1e6);
  EXPECT_NE(Json(r).find("\"linker\":{\"device\":\"/dev/parport2\",\"port\":\"$D010\","
                         "\"mode\":\"SPP\",\"microsPerAccess\":3."),
            std::string::npos)
      << Json(r);
  // The diagnosis gives the ports back: the program can claim them next.
  Machine again;
  again.kernel.ports[1].modes = "PCSPP";
  // Both runs use the same machine, because a claim left behind by the first would go unnoticed on
  // a fresh one.
  again.Diagnose();
  EXPECT_TRUE(again.Diagnose().answered);
}

// The estimates rest on the protocol's costs as the virtual linker counts them.
TEST(LinkerDoctor, TheAccessCostsAreWhatTheProtocolSpends) {
  for (PortMode mode : {PortMode::kEpp, PortMode::kSpp}) {
    veltor::base::SimulatedClock clock;
    veltor::base::EventPump pump;
    veltor::base::ActivityLog log(clock, pump);
    veltor::linker::virt::VirtualParavox device(0x378, true, true, &clock);
    device.Insert(std::make_unique<veltor::linker::virt::FlashCartridge>(16));
    veltor::linker::Linker l(device, clock, pump, log);
    ASSERT_TRUE(l.ProbeLinker(0x378, mode));
    ASSERT_EQ(l.IdentifyFlashCart(), 16);
    const auto& cost = mode == PortMode::kEpp ? veltor::linker::backends::kEppCost
                                              : veltor::linker::backends::kSppCost;
    // A whole 16 Mbit image: the chip erase and its status polls are part of the cost.
    const int banks = 128;
    // Taken after the probe and the identification, so their accesses do not count towards the
    // flash cost.
    std::uint64_t before = device.counters.Total();
    for (std::uint16_t b = 0; b < banks; ++b) {
      // The fill byte differs from bank to bank, since 37 is odd: bank 0 holds 1, bank 1 holds 38,
      // and bank 7 holds 260 mod 256 = 4. None of the 128 banks gets 0xFF, the value of erased
      // flash.
      std::fill_n(l.bankBuffer.begin(), 16384, static_cast<std::uint8_t>(b * 37 + 1));
      ASSERT_EQ(l.ProgramBank(b), veltor::linker::result::kOk);
    }
    const double flash = static_cast<double>(device.counters.Total() - before) / (banks * 16384);
    before = device.counters.Total();
    // Eight banks (131072 bytes) are enough here, as reading has no single large cost like the
    // chip erase to spread over the image.
    for (std::uint16_t b = 0; b < 8; ++b) {
      l.ReadRomBank(b);
      // The accesses of the read and of the verification both count, because the cost compared
      // below is that of a verified dump.
      ASSERT_EQ(l.VerifyRomBank(b), veltor::linker::result::kOk);
    }
    const double dump = static_cast<double>(device.counters.Total() - before) / (8 * 16384);
    // The margin is relative, so it suits both modes: 1% of 12.21 allows 12.09 to 12.33. Flashing
    // gets 3%.
    EXPECT_NEAR(dump, cost.dumpVerified, 0.01 * cost.dumpVerified) << static_cast<int>(mode);
    EXPECT_NEAR(flash, cost.flash16M, 0.03 * cost.flash16M) << static_cast<int>(mode);
  }
}

}  // namespace
