/*
 * Checks the register protocol of Paravox from two sides. With a scripted port object, the exact
 * order and value of port accesses is compared for SPP and EPP mode. On a virtual flash cartridge,
 * only the bytes read back count. The port tests set the mode first and clear the log between
 * steps, so a comparison covers just the calls since the last clear. The last test runs the delay
 * helpers on a simulated clock, so elapsed time can be compared to the microsecond.
 */
#include "linker/paravox.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/linker_fixture.h"

namespace veltor::linker {
namespace {

// Records every access; answers reads from a script.
class Recorder : public PortIo {
 public:
  struct Access {
    bool out;
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const Access&) const = default;
  };
  void Out(std::uint16_t port, std::uint8_t value) override { log.push_back({true, port, value}); }
  // Answers are used up in order, one per read. Once they run out a read returns 0xFF, and the
  // value handed back is logged either way.
  std::uint8_t In(std::uint16_t port) override {
    const std::uint8_t v = answers.empty() ? 0xFF : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    log.push_back({false, port, v});
    return v;
  }
  std::vector<Access> log;
  std::vector<std::uint8_t> answers;
};

constexpr std::uint16_t D = 0x378, S = 0x379, C = 0x37A, EA = 0x37B, ED = 0x37C;
using A = Recorder::Access;

TEST(Paravox, SppAndEppSequences) {
  Recorder io;
  Paravox p(io);
  p.SetPorts(0x378, PortMode::kSpp);
  p.SelectRegister(3);
  // The register number is on the data port before control bit 3 goes up (0x09) and down again
  // (0x01).
  EXPECT_EQ(io.log,
            (std::vector<A>{
                {true, C, 0x01}, {true, C, 0x01}, {true, D, 3}, {true, C, 0x09}, {true, C, 0x01}}));
  io.log.clear();
  p.WriteRegister(1, 0xAB);
  // The select comes first, then the data byte is put out and control bit 1 is pulsed (0x03,
  // 0x01).
  EXPECT_EQ(io.log, (std::vector<A>{{true, C, 0x01},
                                    {true, D, 1},
                                    {true, C, 0x09},
                                    {true, C, 0x01},
                                    {true, D, 0xAB},
                                    {true, C, 0x03},
                                    {true, C, 0x01}}));
  io.log.clear();
  io.answers = {0x78, 0x78};  // status bits 3..6 set in both reads
  EXPECT_EQ(p.ReadData(), 0xFF);
  // A byte arrives as two halves: control bit 2 is raised (0x06) between the two status reads to
  // get the second.
  EXPECT_EQ(io.log, (std::vector<A>{{true, C, 0x00},
                                    {true, C, 0x02},
                                    {false, S, 0x78},
                                    {true, C, 0x06},
                                    {false, S, 0x78},
                                    {true, C, 0x00}}));
  io.answers = {0x08, 0x40};  // bit 3 in the first, bit 6 in the second
  // The first read gives the low half, the second the high half, each shifted down by 3: 0x08
  // becomes 1, 0x40 becomes 8, together 0x81.
  EXPECT_EQ(p.ReadData(), 0x81);
  io.answers = {0x87, 0x87};  // bit 7 and bits 0..2 carry nothing
  EXPECT_EQ(p.ReadData(), 0x00);

  p.SetPorts(0x378, PortMode::kEpp);
  io.log.clear();
  p.SelectRegister(2);
  p.WriteRegister(0, 0x55);
  p.WriteData(0x66);
  io.answers = {0x42};
  EXPECT_EQ(p.ReadData(), 0x42);
  // In EPP mode register numbers go to EA and data to ED. Plain data reads and writes are a single
  // access with no control write.
  EXPECT_EQ(io.log, (std::vector<A>{{true, C, 0x01},
                                    {true, C, 0x01},
                                    {true, EA, 2},
                                    {true, C, 0x01},
                                    {true, EA, 0},
                                    {true, C, 0x01},
                                    {true, ED, 0x55},
                                    {true, ED, 0x66},
                                    {false, ED, 0x42}}));
}

TEST(Paravox, CompositeOperations) {
  Recorder io;
  Paravox p(io);
  p.SetPorts(0x378, PortMode::kEpp);
  p.CartWrite(0xA000, 0x0A);
  // Mode 0x80, address low 0x00, address high 0x20 (bit 15 cleared), data, control 0x00.
  const std::vector<A> expected = {
      {true, C, 0x01},  {true, EA, 2},    {true, C, 0x01},  {true, ED, 0x80}, {true, C, 0x01},
      {true, EA, 0},    {true, C, 0x01},  {true, ED, 0x00}, {true, C, 0x01},  {true, EA, 1},
      {true, C, 0x01},  {true, ED, 0x20}, {true, C, 0x01},  {true, EA, 3},    {true, C, 0x01},
      {true, ED, 0x0A}, {true, C, 0x00}};
  EXPECT_EQ(io.log, expected);
  io.log.clear();
  p.LinkerReset();
  EXPECT_EQ(io.log.front(), (A{true, S, 0x01}));
  io.log.clear();
  p.LinkerRelease();
  EXPECT_EQ(io.log.back(), (A{true, C, 0x04}));
}

// On the virtual linker: after SetCartAddress a plain ReadData reads the cartridge.
TEST(Paravox, SetCartAddressLeavesTheCartridgeSelected) {
  for (PortMode mode : {PortMode::kSpp, PortMode::kEpp}) {
    LinkerFixture f;
    virt::FlashCartridge& cart = f.InsertFlash(16, mode);
    cart.Chip().Data()[0x0123] = 0x5A;
    Paravox& p = f.linker.Protocol();
    p.WriteRegister(reg::kMode, mode::kNormal);
    p.SetCartAddress(0x0123);
    EXPECT_EQ(p.ReadData(), 0x5A);
    // In normal mode the read above did not move the address, so the same byte comes again.
    EXPECT_EQ(p.CartReadHere(), 0x5A);
    // Sequential mode moves on after each read.
    cart.Chip().Data()[0x0124] = 0x6B;
    p.WriteRegister(reg::kMode, mode::kSequential);
    // Sets the address again so that both reads below start from a known place.
    p.SetCartAddress(0x0123);
    EXPECT_EQ(p.ReadData(), 0x5A);
    EXPECT_EQ(p.ReadData(), 0x6B);
  }
}

TEST(LinkerTiming, DelaysRunOnTheClock) {
  base::SimulatedClock clock;
  int pumps = 0;
  base::CallbackEventPump pump([&] { ++pumps; });
  LinkerTiming t(clock, pump);
  t.DelayPumping(10);
  EXPECT_EQ(clock.NowMicros(), 10000u);
  // A lower bound only: at least one pump per millisecond waited.
  EXPECT_GE(pumps, 10);
  t.DelayBusy(5);
  EXPECT_EQ(clock.NowMicros(), 15000u);
  t.calibrationCount = 450000;
  t.CalibratedDelay(10000);  // 10,000 of 450,000 per 100 ms: 2.2 ms
  // 10,000 / 450,000 of 100,000 microseconds is 2222.2, and the fraction is dropped.
  EXPECT_EQ(clock.NowMicros(), 15000u + 2222u);
}

}  // namespace
}  // namespace veltor::linker
