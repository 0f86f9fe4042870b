#include "linker/virtual/flash_chips.h"

#include <algorithm>
#include <array>

namespace veltor::linker::virt {

namespace {

// Busy times of real parts (typical values).
constexpr std::uint64_t kPageLoadWindow4M = 200;  // us without a write ends the page load
constexpr std::uint64_t kPageProgram4M = 5000;    // us
constexpr std::uint64_t kPageLoadWindow16M = 100;
constexpr std::uint64_t kPageProgram16M = 1200;
constexpr std::uint64_t kChipErase16M = 1'500'000;
constexpr std::uint64_t kBlockErase64M = 700'000;
constexpr std::uint64_t kBufferProgram64M = 220;

// The unlock cycles of JEDEC command sequences: 0xAA at the first address, 0x55 at the second.
class Unlock {
 public:
  // Feeds one write; answers the command byte once a full "AA 55 C" sequence has been seen.
  int Feed(bool atFirst, bool atSecond, std::uint8_t value) {
    if (step_ == 0 && atFirst && value == 0xAA) {
      step_ = 1;
      return -1;
    }
    if (step_ == 1 && atSecond && value == 0x55) {
      step_ = 2;
      return -1;
    }
    const bool command = step_ == 2 && atFirst;
    step_ = 0;
    return command ? value : -1;
  }

 private:
  int step_ = 0;
};

class Chip4M final : public FlashChip {
 public:
  Chip4M() : FlashChip(512 * 1024) {}

  std::uint8_t Read(std::uint32_t address, std::uint64_t now) override {
    Settle(now, true);
    if (busyUntil_ > now) {
      toggle_ ^= 0x40;  // DQ6 toggles on every read while the page programs
      return static_cast<std::uint8_t>(toggle_ | (~At(address) & 0x80));
    }
    if (idMode_) return (address & 1) == 0 ? 0xDA : 0x46;
    return At(address);
  }

  void Write(std::uint32_t address, std::uint8_t value, std::uint64_t now) override {
    Settle(now, false);
    if (busyUntil_ > now) return;
    const std::uint32_t a15 = address & 0x7FFF;
    if (loading_) {
      if (address / 256 == page_) {
        pageData_[address % 256] = value;
        loaded_[address % 256] = true;
        lastLoad_ = now;
        return;
      }
      StartProgram(now);  // a write outside the page ends the load
    }
    const int command = unlock_.Feed(a15 == 0x5555, a15 == 0x2AAA, value);
    if (command == 0xA0) {
      // The page to load is given by the first data write.
      armed_ = true;
      return;
    }
    if (armed_) {
      armed_ = false;
      loading_ = true;
      page_ = address / 256;
      loaded_.fill(false);
      pageData_.fill(0xFF);
      pageData_[address % 256] = value;
      loaded_[address % 256] = true;
      lastLoad_ = now;
      return;
    }
    if (command == 0x80) {
      eraseUnlocked_ = true;
    } else if (command == 0x60 && eraseUnlocked_) {
      idMode_ = true;
      eraseUnlocked_ = false;
    } else if (command == 0xF0) {
      idMode_ = false;
    } else if (command >= 0) {
      eraseUnlocked_ = false;
    }
  }

 private:
  void Settle(std::uint64_t now, bool reading) {
    if (loading_ && (reading || now - lastLoad_ >= kPageLoadWindow4M)) StartProgram(now);
  }
  void StartProgram(std::uint64_t now) {
    // Programming began when the load window ran out, or at this access if that is sooner.
    now = std::min(now, lastLoad_ + kPageLoadWindow4M);
    loading_ = false;
    // The whole page is erased and written; bytes not loaded read 0xFF afterwards.
    for (std::uint32_t i = 0; i < 256; ++i) Replace(page_ * 256 + i, pageData_[i]);
    busyUntil_ = faults.statusNeverReady ? UINT64_MAX : now + kPageProgram4M;
  }

  Unlock unlock_;
  bool armed_ = false;
  bool loading_ = false;
  bool idMode_ = false;
  bool eraseUnlocked_ = false;
  std::uint32_t page_ = 0;
  std::array<std::uint8_t, 256> pageData_{};
  std::array<bool, 256> loaded_{};
  std::uint64_t lastLoad_ = 0;
  std::uint64_t busyUntil_ = 0;
  std::uint8_t toggle_ = 0;
};

class Chip16M final : public FlashChip {
 public:
  Chip16M() : FlashChip(2 * 1024 * 1024) {}

  std::uint8_t Read(std::uint32_t address, std::uint64_t now) override {
    Settle(now, true);
    if (statusMode_) {
      // While busy bit 7 is clear; a failing program shows its error bit until it ends.
      if (busyUntil_ > now) return faults.programError ? 0x10 : 0x00;
      return status_;
    }
    if (idMode_) {
      const std::uint32_t a = address & 0xFF;
      return a == 0 ? 0xC2 : a == 2 ? 0xF1 : 0x00;
    }
    return At(address);
  }

  void Write(std::uint32_t address, std::uint8_t value, std::uint64_t now) override {
    Settle(now, false);
    if (statusMode_ && busyUntil_ > now) return;
    const std::uint32_t a16 = address & 0xFFFF;
    if (loading_) {
      if (address / 128 == page_) {
        if (!faults.programError) Program(address, value);
        lastLoad_ = now;
        return;
      }
      StartProgram(now);
    }
    const int command = unlock_.Feed(a16 == 0xAAAA, a16 == 0x5554, value);
    if (armed_) {
      armed_ = false;
      loading_ = true;
      page_ = address / 128;
      if (!faults.programError) Program(address, value);
      lastLoad_ = now;
      return;
    }
    switch (command) {
      case 0xA0:
        armed_ = true;
        statusMode_ = false;
        break;
      case 0x90:
        idMode_ = true;
        statusMode_ = false;
        break;
      case 0xF0:
        idMode_ = false;
        statusMode_ = false;
        eraseUnlocked_ = false;
        break;
      case 0x80:
        eraseUnlocked_ = true;
        break;
      case 0x10:
        if (eraseUnlocked_) {
          std::fill(Data().begin(), Data().end(), 0xFF);
          MarkDirty();
          statusMode_ = true;
          status_ = 0x80;
          busyUntil_ = faults.statusNeverReady ? UINT64_MAX : now + kChipErase16M;
        }
        eraseUnlocked_ = false;
        break;
      default:
        if (value == 0xF0) {  // a lone reset also returns to reading
          idMode_ = false;
          statusMode_ = false;
        }
        break;
    }
  }

 private:
  void Settle(std::uint64_t now, bool reading) {
    if (loading_ && (reading || now - lastLoad_ >= kPageLoadWindow16M)) StartProgram(now);
  }
  void StartProgram(std::uint64_t now) {
    now = std::min(now, lastLoad_ + kPageLoadWindow16M);
    loading_ = false;
    statusMode_ = true;
    status_ = 0x80;
    // A failing program runs on through the chip's own retries (longer than the protocol's
    // growing delay ever waits) and leaves the page as it was.
    const std::uint64_t span = faults.programError ? 30000 : kPageProgram16M;
    busyUntil_ = faults.statusNeverReady ? UINT64_MAX : now + span;
  }

  Unlock unlock_;
  bool armed_ = false;
  bool loading_ = false;
  bool idMode_ = false;
  bool statusMode_ = false;
  bool eraseUnlocked_ = false;
  std::uint8_t status_ = 0x80;
  std::uint32_t page_ = 0;
  std::uint64_t lastLoad_ = 0;
  std::uint64_t busyUntil_ = 0;
};

class Chip64M final : public FlashChip {
 public:
  Chip64M() : FlashChip(8 * 1024 * 1024) {}

  std::uint8_t Read(std::uint32_t address, std::uint64_t now) override {
    const bool busy = busyUntil_ > now;
    switch (state_) {
      case State::kQuery: {
        const std::uint32_t word = (address / 2) & 0xFF;
        if (word == 0) return 0x89;
        if (word == 1) return 0x15;
        if (word == 0x10) return 'Q';
        if (word == 0x11) return 'R';
        if (word == 0x12) return 'Y';
        return 0x00;
      }
      case State::kStatus:
        return busy ? static_cast<std::uint8_t>(status_ & 0x7F)
                    : static_cast<std::uint8_t>(status_ | 0x80);
      case State::kBufferAvailable:
        return busy ? 0x00 : 0x80;  // the extended status: bit 7 when a buffer is free
      case State::kBufferCount:
      case State::kBufferData:
      case State::kBufferConfirm:
      case State::kEraseConfirm:
        return static_cast<std::uint8_t>(status_ | (busy ? 0x00 : 0x80));
      case State::kArray:
        break;
    }
    return busy ? static_cast<std::uint8_t>(status_ & 0x7F) : At(address);
  }

  void Write(std::uint32_t address, std::uint8_t value, std::uint64_t now) override {
    const bool busy = busyUntil_ > now;
    switch (state_) {
      case State::kBufferAvailable:
        // After 0xE8 the next write is the count; 0xE8 again asks once more for a buffer.
        if (value == 0xE8 || busy) return;
        state_ = State::kBufferCount;
        [[fallthrough]];
      case State::kBufferCount:
        // The write buffer holds 32 bytes: a larger count is a command sequence error. The
        // bytes and the confirmation that follow are taken and nothing is programmed.
        remaining_ = value + 1u;
        bufferOverrun_ = value > 0x1F;
        buffer_.clear();
        state_ = State::kBufferData;
        return;
      case State::kBufferData:
        buffer_.push_back({address, value});
        if (--remaining_ == 0) state_ = State::kBufferConfirm;
        return;
      case State::kBufferConfirm:
        if (value == 0xD0 && !bufferOverrun_) {
          for (const auto& [a, v] : buffer_) Program(a, v);
          busyUntil_ = faults.statusNeverReady ? UINT64_MAX : now + kBufferProgram64M;
        } else {
          status_ |= 0x30;  // a command sequence error
        }
        state_ = State::kStatus;
        return;
      case State::kEraseConfirm:
        if (value == 0xD0) {
          const std::uint32_t block = address / kBlockSize * kBlockSize;
          std::fill_n(Data().begin() + block, kBlockSize, 0xFF);
          MarkDirty();
          busyUntil_ = faults.statusNeverReady ? UINT64_MAX : now + kBlockErase64M;
        } else {
          status_ |= 0x30;
        }
        state_ = State::kStatus;
        return;
      default:
        break;
    }
    // While busy only the status can be asked for, and a write buffer (the extended status
    // then says whether one is free).
    if (busy && value != 0x70 && value != 0xE8) return;
    switch (value) {
      case 0xFF:
        state_ = State::kArray;
        break;
      case 0x98:
        state_ = State::kQuery;
        break;
      case 0x70:
        state_ = State::kStatus;
        break;
      case 0x50:
        status_ = 0x00;
        break;
      case 0x20:
        state_ = State::kEraseConfirm;
        break;
      case 0xE8:
        state_ = State::kBufferAvailable;
        break;
      default:
        break;
    }
  }

 private:
  enum class State : std::uint8_t {
    kArray,
    kQuery,
    kStatus,
    kEraseConfirm,
    kBufferAvailable,
    kBufferCount,
    kBufferData,
    kBufferConfirm,
  };
  static constexpr std::uint32_t kBlockSize = 128 * 1024;

  State state_ = State::kArray;
  std::uint8_t status_ = 0x00;
  std::uint64_t busyUntil_ = 0;
  std::uint32_t remaining_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> buffer_;
  bool bufferOverrun_ = false;
};

}  // namespace

std::unique_ptr<FlashChip> MakeChip4M() { return std::make_unique<Chip4M>(); }
std::unique_ptr<FlashChip> MakeChip16M() { return std::make_unique<Chip16M>(); }
std::unique_ptr<FlashChip> MakeChip64M() { return std::make_unique<Chip64M>(); }

}  // namespace veltor::linker::virt
