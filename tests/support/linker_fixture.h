#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "linker/linker.h"
#include "linker/virtual/virtual_paravox.h"
#include "support/recording_sink.h"

namespace veltor::linker {

// A linker on the virtual Paravox (at 0x378 unless told otherwise), with a simulated clock the
// device moves on by one microsecond per port access.
struct LinkerFixture {
  explicit LinkerFixture(bool spp = true, bool epp = true, std::uint16_t base = 0x378)
      : pump([this] {
          ++pumps;
          if (onPump) onPump();
        }),
        log(clock, pump, &lines),
        device(base, spp, epp, &clock),
        linker(device, clock, pump, log) {}

  // Inserts a flash cartridge and finds the linker and the cartridge as a poll does.
  virt::FlashCartridge& InsertFlash(int sizeMbit, PortMode mode) {
    auto cart = std::make_unique<virt::FlashCartridge>(sizeMbit);
    virt::FlashCartridge& ref = *cart;
    device.Insert(std::move(cart));
    EXPECT_TRUE(linker.ProbeLinker(0x378, mode));
    linker.ShowLinkerEnabled();
    EXPECT_EQ(linker.IdentifyFlashCart(), sizeMbit);
    return ref;
  }

  base::SimulatedClock clock;
  int pumps = 0;
  std::function<void()> onPump;
  base::CallbackEventPump pump;
  testing::RecordingSink lines;
  base::ActivityLog log;
  virt::VirtualParavox device;
  Linker linker;
};

}  // namespace veltor::linker
