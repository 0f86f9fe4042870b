#include "linker/virtual/virtual_paravox.h"

namespace veltor::linker::virt {

bool VirtualParavox::Present() {
  if (clock_ != nullptr) clock_->Advance(accessMicros_);
  return faults.vanishAfter == 0 || counters.Total() <= faults.vanishAfter;
}

void VirtualParavox::Out(std::uint16_t port, std::uint8_t value) {
  ++counters.outs;
  if (port < base_ || port > base_ + 4) return;
  ++counters.byOffset[port - base_];
  if (!Present()) return;
  switch (port - base_) {
    case 0:
      data_ = value;
      break;
    case 2: {
      const std::uint8_t previous = control_;
      control_ = value;
      if (!spp_ || value == previous) break;  // the linker acts on line changes only
      if (value == 0x09) {
        if (data_ <= 3) selected_ = data_;
      } else if (value == 0x03) {
        WriteSelected(data_);
      } else if (value == 0x02) {
        fetched_ = ReadSelected();
        status_ = static_cast<std::uint8_t>((fetched_ & 0x0F) << 3);
      } else if (value == 0x06) {
        status_ = static_cast<std::uint8_t>((fetched_ & 0xF0) >> 1);
      }
      break;
    }
    case 3:
      if (epp_ && value <= 3) selected_ = value;
      break;
    case 4:
      if (epp_) WriteSelected(value);
      break;
    default:
      break;  // the status register is read-only
  }
}

std::uint8_t VirtualParavox::In(std::uint16_t port) {
  ++counters.ins;
  if (port < base_ || port > base_ + 4) return 0xFF;
  ++counters.byOffset[port - base_];
  if (!Present()) return 0xFF;
  switch (port - base_) {
    case 1:
      return spp_ ? status_ : 0xFF;
    case 4:
      return epp_ ? ReadSelected() : 0xFF;
    default:
      return 0xFF;
  }
}

void VirtualParavox::WriteSelected(std::uint8_t value) {
  switch (selected_) {
    case 0:
      addressLow_ = value;
      break;
    case 1:
      addressHigh_ = value;
      break;
    case 2:
      mode_ = value;
      break;
    default: {
      if (mode_ < 0x80 || mode_ > 0x83 || !cart_) break;
      const auto address = static_cast<std::uint16_t>(addressHigh_ << 8 | addressLow_);
      if (mode_ == 0x82 || mode_ == 0x83) {
        cart_->FlashWrite(address, value, Now());
      } else {
        cart_->Write(address, value, Now());
      }
      // The counter is the address-low register alone: it wraps within the 256-byte page,
      // which is why every page loads its own address.
      if (mode_ == 0x81 || mode_ == 0x83) ++addressLow_;
      break;
    }
  }
}

std::uint8_t VirtualParavox::ReadSelected() {
  switch (selected_) {
    case 0:
      return addressLow_;
    case 1:
      return addressHigh_;
    case 2:
      return mode_;
    default: {
      if (mode_ < 0x80 || mode_ > 0x83 || !cart_) return 0xFF;
      const auto address = static_cast<std::uint16_t>(addressHigh_ << 8 | addressLow_);
      std::uint8_t v = cart_->Read(address, Now());
      if (faults.readFlipProbability > 0) {
        // Independent draws for whether and which bit: two reads of the same bytes must not
        // come back wrong in the same way, or a verify would pass them.
        if (std::uniform_real_distribution<double>(0.0, 1.0)(noise_) < faults.readFlipProbability) {
          v ^= static_cast<std::uint8_t>(1u << std::uniform_int_distribution<int>(0, 7)(noise_));
        }
      }
      if (mode_ == 0x81 || mode_ == 0x83) ++addressLow_;
      return v;
    }
  }
}

}  // namespace veltor::linker::virt
