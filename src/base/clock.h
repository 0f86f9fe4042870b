#pragma once

#include <cstdint>

namespace veltor::base {

// The program's sense of time. Ticks are milliseconds, as the log's stamps and the linker's
// time-outs count them; the microsecond view serves the short port delays.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t NowMicros() const = 0;
  // Lets the given time pass. A simulated clock advances at once, so time-outs of seconds cost
  // nothing in tests.
  virtual void WaitMicros(std::uint64_t micros) = 0;

  // Milliseconds, wrapping at 2^32 like the system tick counter it stands in for.
  std::uint32_t Ticks() const { return static_cast<std::uint32_t>(NowMicros() / 1000); }
  void WaitMillis(std::uint32_t millis) { WaitMicros(std::uint64_t{millis} * 1000); }
};

// Monotonic wall time.
class SystemClock final : public Clock {
 public:
  SystemClock();
  std::uint64_t NowMicros() const override;
  void WaitMicros(std::uint64_t micros) override;

 private:
  std::int64_t originNanos_;
};

// Time that moves only when told to: by Advance, by a wait, or by a fixed step taken on every
// reading (so a loop that polls the clock always ends, even when nothing else advances it).
class SimulatedClock final : public Clock {
 public:
  explicit SimulatedClock(std::uint64_t startMicros = 0, std::uint64_t stepPerReadMicros = 0)
      : now_(startMicros), stepPerRead_(stepPerReadMicros) {}

  std::uint64_t NowMicros() const override {
    std::uint64_t t = now_;
    now_ += stepPerRead_;
    return t;
  }
  void WaitMicros(std::uint64_t micros) override { now_ += micros; }

  void Advance(std::uint64_t micros) { now_ += micros; }
  void AdvanceMillis(std::uint64_t millis) { now_ += millis * 1000; }
  void Set(std::uint64_t micros) { now_ = micros; }

 private:
  mutable std::uint64_t now_;
  std::uint64_t stepPerRead_;
};

}  // namespace veltor::base
