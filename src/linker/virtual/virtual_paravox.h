#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>

#include "base/clock.h"
#include "linker/port_io.h"
#include "linker/virtual/cartridges.h"

namespace veltor::linker::virt {

// Faults of the linker itself.
struct LinkerFaults {
  double readFlipProbability = 0;  // a cartridge read comes back with one bit flipped
  std::uint64_t vanishAfter = 0;   // the linker stops answering after this many accesses (0: never)
};

// Port accesses by kind, for the protocol's cost.
struct PortCounters {
  std::uint64_t outs = 0;
  std::uint64_t ins = 0;
  std::array<std::uint64_t, 5> byOffset{};  // base + 0 .. base + 4, both directions
  std::uint64_t Total() const { return outs + ins; }
};

// The Paravox at the port level: SPP control-line strobes and nibble reads on the status lines,
// EPP address and data cycles, the four registers and the mode register's auto-increment. It
// answers only at its base port and only in the transfer modes it is built for; every access
// lets `accessMicros` pass on the simulated clock, as the port's own I/O timing would.
class VirtualParavox final : public PortIo {
 public:
  VirtualParavox(std::uint16_t base, bool spp, bool epp, base::SimulatedClock* clock,
                 std::uint64_t accessMicros = 1)
      : base_(base), spp_(spp), epp_(epp), clock_(clock), accessMicros_(accessMicros) {}

  void Out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t port) override;

  void Insert(std::unique_ptr<VirtualCartridge> cart) { cart_ = std::move(cart); }
  VirtualCartridge* Cartridge() { return cart_.get(); }
  std::uint16_t Base() const { return base_; }
  // Writes changed cartridge files back.
  bool Persist() override { return cart_ && cart_->Persist(); }

  PortCounters counters;
  LinkerFaults faults;

 private:
  bool Present();
  std::uint64_t Now() const { return clock_ != nullptr ? clock_->NowMicros() : 0; }
  void WriteSelected(std::uint8_t value);
  std::uint8_t ReadSelected();

  std::uint16_t base_;
  bool spp_;
  bool epp_;
  base::SimulatedClock* clock_;
  std::uint64_t accessMicros_;
  std::unique_ptr<VirtualCartridge> cart_;

  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  std::uint8_t status_ = 0x7F;
  std::uint8_t fetched_ = 0;
  std::uint8_t selected_ = 0;
  std::uint8_t addressLow_ = 0;
  std::uint8_t addressHigh_ = 0;
  std::uint8_t mode_ = 0;
  std::mt19937_64 noise_{0x9E3779B97F4A7C15u};  // fixed seed: a run can be repeated
};

}  // namespace veltor::linker::virt
