/*
 * Finds the Paravox on a parallel port, recognises the flash cartridge in it and arbitrates who
 * may use them. PollLinker is the recurring path: it probes the port, has IdentifyFlashCart set
 * the cartridge size, and turns both results into flags, indicators and a PollOutcome for its
 * caller. The FlashWrite routines map chip addresses onto a mapper bank and a CPU address, for the
 * identification here as for the programming of banks. Cartridge operations take turns through
 * ClaimLinker and ReleaseLinker, and while one holds the linker a poll returns the current panel
 * without touching the hardware.
 */
#include "linker/linker.h"

#include <algorithm>

#include "linker/flash_chip_table.h"
#include "rom/code_tables.h"
#include "rom/hex.h"

namespace veltor::linker {

std::uint8_t MapperTypeFor(std::uint8_t type) {
  return static_cast<std::uint8_t>(rom::MapperOf(type));
}

// The article belongs to the name because LinkerInUseText puts it straight into a sentence:
// "Paravox busy: a dump is running."
std::string_view OperationName(CartOperation op) {
  switch (op) {
    case CartOperation::kFlash:
      return "a flash";
    case CartOperation::kDump:
      return "a dump";
    case CartOperation::kSramTransfer:
      return "an SRAM transfer";
    case CartOperation::kSramBackup:
      return "an SRAM backup";
    case CartOperation::kSramRestore:
      return "an SRAM restore";
    case CartOperation::kSramAnalysis:
      return "the SRAM analysis";
    case CartOperation::kNone:
      break;
  }
  return "nothing";
}

std::string LinkerInUseText(CartOperation holder) {
  return "Paravox busy: " + std::string(OperationName(holder)) + " is running.";
}

Linker::Linker(PortIo& io, base::Clock& clock, base::EventPump& pump, base::ActivityLog& log)
    : protocol_(io), timing_(clock, pump), pump_(pump), log_(log) {}

bool Linker::Elapsed(std::uint64_t startMicros, std::uint32_t ms) const {
  // Widened before multiplying: in 32 bits, ms * 1000 would overflow beyond about 4.29 million ms.
  return timing_.Clock().NowMicros() - startMicros >= std::uint64_t{ms} * 1000;
}

// Writes 0x12 and 0x34 to the two address registers and expects both back. Two different values
// are used so that a port which reads as one constant byte cannot pass. The port and mode stay set
// in protocol_ afterwards, which is how a successful scan is remembered.
bool Linker::ProbeLinker(std::uint16_t base, PortMode mode) {
  Paravox& p = protocol_;
  p.SetPorts(base, mode);
  p.LinkerReset();
  p.WriteRegister(reg::kAddressHigh, 0x12);
  p.WriteRegister(reg::kAddressLow, 0x34);
  p.SelectRegister(reg::kAddressHigh);
  p.Control(control::kIdle);
  if (p.ReadData() != 0x12) return false;
  p.SelectRegister(reg::kAddressLow);
  p.Control(control::kIdle);
  if (p.ReadData() != 0x34) return false;
  p.LinkerRelease();
  return true;
}

// On a virtual linker the note goes in before a closing full stop: "Flash-process aborted by
// user." becomes "Flash-process aborted by user (virtual cartridge)." For a real one the text is
// returned unchanged.
std::string Linker::OutcomeText(std::string_view text) const {
  std::string out(text);
  if (!isVirtual) return out;
  const bool stop = !out.empty() && out.back() == '.';
  if (stop) out.pop_back();
  out += " (virtual cartridge)";
  if (stop) out += '.';
  return out;
}

// Tries just the port and mode protocol_ already holds, so it makes sense only after an earlier
// probe has set them.
bool Linker::ReprobeLinker() { return ProbeLinker(protocol_.DataPort(), protocol_.Mode()); }

// Puts the stored port first, then 0x378 and 0x278, then the rest in the order found. With 0x3BC,
// 0x278 and 0x378 found and 0x278 stored, the order is 0x278, 0x378, 0x3BC.
std::vector<std::uint16_t> AutoScanOrder(const std::vector<std::uint16_t>& found,
                                         std::uint16_t stored) {
  std::vector<std::uint16_t> order;
  const auto take = [&](std::uint16_t base) {
    // A stored or standard port that the system does not have is dropped, as is zero; the next
    // line drops repeats.
    if (base == 0 || std::find(found.begin(), found.end(), base) == found.end()) return;
    if (std::find(order.begin(), order.end(), base) == order.end()) order.push_back(base);
  };
  take(stored);
  take(0x378);
  take(0x278);
  for (std::uint16_t base : found) take(base);
  return order;
}

// Stops at the first port that answers and leaves protocol_ set to it.
bool Linker::AutoScanPorts() {
  // Every port the system has, in the scan's order (a missing one is simply not tried); EPP
  // first, and SPP where the linker does not answer in EPP (or the port has none).
  for (std::uint16_t base : lptPorts) {
    if (base == 0) continue;
    if (ProbeLinker(base, PortMode::kEpp)) return true;
    if (ProbeLinker(base, PortMode::kSpp)) return true;
  }
  return false;
}

std::uint8_t Linker::ReadCartByte(std::uint16_t address) {
  protocol_.SetCartAddress(address);
  return protocol_.CartReadHere();
}

// Writes through whichever bank is currently mapped, unlike the FlashWrite routines below, which
// select the bank themselves.
void Linker::FlashWriteCpu(std::uint16_t address, std::uint8_t value) {
  protocol_.SetCartAddress(address);
  protocol_.FlashWriteCycle(value);
}

namespace {

// A cartridge write of a value to an address: in mode 0x80 a write to the mapper.
void CartridgeWrite(Paravox& p, std::uint16_t address, std::uint8_t value) {
  p.SetCartAddress(address);
  p.Control(control::kWrite);
  p.WriteData(value);
}

}  // namespace

// hi, mid and lo are the three bytes of a chip address. Bits 14 to 18 become the bank and the low
// 14 bits the offset: 00 55 55 gives bank 1 and offset 0x1555, written at CPU 0x5555.
void Linker::FlashWrite4M(std::uint8_t hi, std::uint8_t mid, std::uint8_t lo, std::uint8_t value) {
  const auto bank = static_cast<std::uint8_t>(((hi << 2) | (mid >> 6)) & 0x1F);
  auto h = static_cast<std::uint8_t>(mid & 0x3F);
  // Banks other than 0 are seen at 0x4000-0x7FFF; bank 0 is addressed in the fixed area below.
  if (bank != 0) h |= 0x40;
  CartridgeWrite(protocol_, 0x2000, bank);
  protocol_.WriteRegister(reg::kAddressHigh, h);
  protocol_.WriteRegister(reg::kAddressLow, lo);
  protocol_.FlashWriteCycle(value);
}

// Takes a word address and doubles it to a byte address. Word 0x5555 is byte 0xAAAA, so bank 2 and
// CPU address 0x6AAA; word 0x2AAA is byte 0x5554, so bank 1 and CPU address 0x5554.
void Linker::FlashWrite16M(std::uint32_t wordAddress, std::uint8_t value) {
  // A preceding burst or read-back may have left a sequential mode on, and the single writes below
  // need the normal one.
  protocol_.WriteRegister(reg::kMode, mode::kNormal);
  const std::uint32_t b = 2 * wordAddress;
  const auto bank = static_cast<std::uint8_t>((b >> 14) & 0xFF);
  auto h = static_cast<std::uint8_t>((b >> 8) & 0x3F);
  if (bank != 0) h |= 0x40;
  CartridgeWrite(protocol_, 0x2000, bank);
  protocol_.WriteRegister(reg::kAddressHigh, h);
  protocol_.WriteRegister(reg::kAddressLow, static_cast<std::uint8_t>(b & 0xFF));
  protocol_.FlashWriteCycle(value);
}

// Takes a byte address. The bank number needs more than eight bits, so its upper part goes to
// 0x3000 and its low byte to 0x2000: 0x404020 is bank 257, sent as 1 and 1, at CPU address 0x4020.
void Linker::FlashWrite64M(std::uint32_t a, std::uint8_t value) {
  protocol_.WriteRegister(reg::kMode, mode::kNormal);
  const auto bank = static_cast<std::uint8_t>((a >> 14) & 0xFF);
  const auto top = static_cast<std::uint8_t>((a >> 22) & 0x07);
  auto h = static_cast<std::uint8_t>((a >> 8) & 0x3F);
  // Both parts are tested because bank 256 has a low byte of 0 and still belongs in the switchable
  // window.
  if (bank != 0 || top != 0) h |= 0x40;
  CartridgeWrite(protocol_, 0x3000, top);
  CartridgeWrite(protocol_, 0x2000, bank);
  protocol_.WriteRegister(reg::kAddressHigh, h);
  protocol_.WriteRegister(reg::kAddressLow, static_cast<std::uint8_t>(a & 0xFF));
  protocol_.FlashWriteCycle(value);
}

// Tries the 4, 16 and 64 Mbit commands in turn; the first match wins and its chip is put back to
// reading data. The result goes to cartSizeMbit and cartBankCount, both 0 when nothing matches,
// while mapperType changes only on a match. The 64 Mbit attempt overwrites the start of
// bankBuffer, so this must not run while a bank waits there.
int Linker::IdentifyFlashCart() {
  int size = 0;
  // 4 Mbit: software identification entry, two bytes, exit. The chip sees CPU address 0x5555
  // through the switchable window, so it reaches chip address 0x5555 only with bank 1 there:
  // after a read of any other bank the commands would miss and the cartridge seem gone.
  protocol_.CartWrite(0x2000, 0x01);
  for (auto [a, v] : {std::pair<std::uint16_t, std::uint8_t>{0x5555, 0xAA},
                      {0x2AAA, 0x55},
                      {0x5555, 0x80},
                      {0x5555, 0xAA},
                      {0x2AAA, 0x55},
                      {0x5555, 0x60}}) {
    FlashWriteCpu(a, v);
  }
  timing_.DelayPumping(10);
  // Relies on the chip table having an entry for 4, as the lookups below do for 16 and 64.
  const FlashChipInfo& chip4 = *FlashChipOf(4);
  if (ReadCartByte(0x0000) == chip4.id0 && ReadCartByte(0x0001) == chip4.id1) {
    FlashWriteCpu(0x5555, 0xAA);
    FlashWriteCpu(0x2AAA, 0x55);
    FlashWriteCpu(0x5555, 0xF0);
    size = 4;
  }
  if (size == 0) {
    FlashWrite16M(0x5555, 0xAA);
    FlashWrite16M(0x2AAA, 0x55);
    FlashWrite16M(0x5555, 0x90);
    const FlashChipInfo& chip16 = *FlashChipOf(16);
    // The second byte is read at 2, not 1, because this chip counts in words.
    const bool match = ReadCartByte(0x0000) == chip16.id0 && ReadCartByte(0x0002) == chip16.id1;
    // Left before the result is looked at, so a chip that took the command but has other
    // identification bytes does not stay in that mode.
    FlashWrite16M(0x5555, 0xAA);
    FlashWrite16M(0x2AAA, 0x55);
    FlashWrite16M(0x5555, 0xF0);
    if (match) size = 16;
  }
  if (size == 0) {
    protocol_.LinkerReset();
    // 0x98 asks for the chip's CFI query table.
    FlashWrite64M(0, 0x98);
    for (std::uint16_t i = 0; i <= 64; ++i) {
      // Table entries are a word apart, so entry i sits at CPU address 2 * i: the "QRY" at entries
      // 0x10 to 0x12 is read from 0x20, 0x22 and 0x24.
      bankBuffer[i] = ReadCartByte(static_cast<std::uint16_t>(2 * i));
    }
    const FlashChipInfo& chip64 = *FlashChipOf(64);
    // Its identification bytes, then "QRY" where the query table starts.
    if (bankBuffer[0] == chip64.id0 && bankBuffer[1] == chip64.id1 && bankBuffer[0x10] == 0x51 &&
        bankBuffer[0x11] == 0x52 && bankBuffer[0x12] == 0x59) {
      FlashWrite64M(0, 0xFF);
      size = 64;
    }
  }
  cartSizeMbit = size;
  const FlashChipInfo* chip = FlashChipOf(size);
  cartBankCount = chip != nullptr ? chip->bankCount : 0;
  if (size != 0) mapperType = mapper::kFlash;
  return size;
}

// Called on each poll that finds the linker. The two armed flags work as a latch: logging one
// message disarms it and arms the other, so the log gets a line per change and not per poll.
void Linker::ShowLinkerEnabled() {
  if (flags.enabledLogArmed) {
    log_.LogActivity("Paravox enabled.");
    flags.enabledLogArmed = false;
    flags.disabledLogArmed = true;
  }
  indicators.linkerAbsentShown = false;
  indicators.linkerPresentShown = true;
  // Appended piece by piece: g++ 12 misreads `"literal" + std::string` as an overlapping copy.
  indicators.portName.assign(1, '$');
  indicators.portName += rom::WordToHex(protocol_.DataPort());
  indicators.portName += protocol_.Mode() == PortMode::kSpp ? "/SPP" : "/EPP";
  indicators.portText = isVirtual ? "Virtual Paravox " : "";
  indicators.portText += indicators.portName;
  flags.linkerUsable = true;
}

void Linker::ShowLinkerDisabled() {
  if (flags.disabledLogArmed) {
    log_.LogActivity("Paravox disabled.");
    flags.disabledLogArmed = false;
    flags.enabledLogArmed = true;
  }
  indicators.linkerAbsentShown = true;
  indicators.linkerPresentShown = false;
  indicators.cart64Shown = indicators.cart16Shown = indicators.cart4Shown = false;
  indicators.gaugeProgress = 1;
  indicators.gaugeCaption.clear();
  // A failed flash's outcome is what the user is to read, above all when the linker went away
  // during it.
  if (!indicators.outcomeHeld) indicators.statusVisible = false;
  flags.linkerUsable = false;
  // Lets the next flash cartridge that is recognised be announced in the log again.
  flags.cartMessagePending = true;
}

// Copies the indicators into what a front end draws. A flash cartridge's picture takes precedence
// over the plain one, and the status text is passed on only while it is visible.
CartPanel Linker::Panel() const {
  CartPanel p;
  p.linkerFound = indicators.linkerPresentShown;
  p.portText = indicators.portText;
  p.picture = indicators.cart4Shown       ? CartPicture::kFlash4
              : indicators.cart16Shown    ? CartPicture::kFlash16
              : indicators.cart64Shown    ? CartPicture::kFlash64
              : indicators.plainCartShown ? CartPicture::kPlain
                                          : CartPicture::kNone;
  if (indicators.statusVisible) p.statusText = indicators.statusText;
  return p;
}

// Does one refresh and tells the caller which pages to redraw. linkerBusy is set for its whole
// length, which is what ClaimLinker waits on before an operation starts. If the session does not
// allow polling, the hardware is left alone but the dumper and capacity requests are still made.
PollOutcome Linker::PollLinker(bool sramPageActive, bool loadComplete, bool dumperVisible) {
  PollOutcome out;
  // Never between the banks of a flash, whatever timer a front end forgot to stop: a poll's
  // probe and identification would land in the middle of the chip's programming.
  // Nor inside any other cartridge operation's pump (a dump between its banks).
  if (flags.flashInProgress || flags.operation != CartOperation::kNone) {
    out.panel = Panel();
    return out;
  }
  log_.LogDebug("Refresh.");
  flags.linkerBusy = true;
  if (session_->pollAllowed) {
    switch (scanMethod) {
      case ScanMethod::kAutomatic:
        // Once a port is settled the search is not repeated. A linker that goes quiet is shown as
        // disabled, and later polls keep asking at that same port until it answers.
        if (flags.portSettled) {
          ReprobeLinker() ? ShowLinkerEnabled() : ShowLinkerDisabled();
        } else if (AutoScanPorts()) {
          log_.LogActivity(
              "Paravox detected at $" + rom::WordToHex(protocol_.DataPort()) +
              (protocol_.Mode() == PortMode::kSpp ? ". Using SPP-mode." : ". Using EPP-mode."));
          ShowLinkerEnabled();
          flags.portSettled = true;
        } else {
          ShowLinkerDisabled();
        }
        break;
      case ScanMethod::kLpt1:
      case ScanMethod::kLpt2:
      case ScanMethod::kUserPort:
        if (flags.portSettled) {
          ReprobeLinker() ? ShowLinkerEnabled() : ShowLinkerDisabled();
        } else if (ProbeLinker(basePort, PortMode::kEpp) || ProbeLinker(basePort, PortMode::kSpp)) {
          flags.portSettled = true;
          ShowLinkerEnabled();
        }
        break;
      default:
        // Forgets the port, so choosing a scan method again starts with a fresh search.
        flags.portSettled = false;
        ShowLinkerDisabled();
        break;
    }
    // The first poll of a run that finds no linker says why, once.
    if (!flags.portSettled && scanMethod != ScanMethod::kNone && !noLinkerDiagnosed &&
        noLinkerDiagnosis) {
      noLinkerDiagnosed = true;
      log_.LogActivity(noLinkerDiagnosis());
    }
    // Without a settled port there is nothing to ask, and the size and bank count both go to 0.
    cartSizeMbit = flags.portSettled ? IdentifyFlashCart() : 0;
    if (!flags.portSettled) cartBankCount = 0;
    auto sizeMessage = [&](const char* text) {
      // Keeps the same cartridge from being logged on every poll; ShowLinkerDisabled sets the flag
      // again.
      if (flags.cartMessagePending) {
        log_.LogActivity(text);
        flags.cartMessagePending = false;
      }
    };
    // Exactly one cartridge picture: the flash cartridge's own, or the plain one.
    indicators.cart4Shown = cartSizeMbit == 4;
    indicators.cart16Shown = cartSizeMbit == 16;
    indicators.cart64Shown = cartSizeMbit == 64;
    if (const FlashChipInfo* chip = FlashChipOf(cartSizeMbit)) {
      sizeMessage(std::string(chip->detectedLine).c_str());
      indicators.plainCartShown = false;
    } else {
      // Without a flash chip, a valid logo in the cartridge header is what tells an ordinary
      // cartridge from an empty slot.
      if (scanMethod != ScanMethod::kNone)
        indicators.plainCartShown = rom::IsLogoValid(ReadCartHeader(0));
      // With no flash cartridge recognised, an earlier SRAM analysis is no longer relied on.
      sramAnalysed = false;
      if (sramAnalysisStale) sramAnalysisStale();
    }
    if (sramPageActive && loadComplete) {
      // Asked for on each poll until sramAnalysed is set.
      if (flags.linkerUsable && !sramAnalysed) out.refreshSramPage = true;
      if (!flags.linkerUsable) {
        out.clearSramPage = true;
        sramAnalysed = false;
      }
    }
  }
  if (scanMethod != ScanMethod::kNone && dumperVisible) out.refreshDumper = true;
  if (loadComplete) out.refreshCapacity = true;
  flags.linkerBusy = false;
  out.panel = Panel();
  return out;
}

// Waits at most 10 seconds and returns either way, without saying which. Messages are handled in
// between, so other work can start during the wait and callers must check the state again.
void Linker::WaitWhileLinkerBusy() {
  const std::uint64_t start = timing_.Clock().NowMicros();
  while (flags.linkerBusy && !Elapsed(start, 10000)) {
    pump_.ProcessMessages();
    // Gives up the processor for 1 ms per round; skipped when handling the messages has already
    // cleared the flag.
    if (flags.linkerBusy) timing_.Clock().WaitMicros(1000);
  }
}

// On true the caller holds the linker until ReleaseLinker; on false nothing has been taken and
// nothing may be released. An operation already running is refused at once, whereas a poll is
// waited for.
bool Linker::ClaimLinker(CartOperation op) {
  if (flags.operation != CartOperation::kNone) return false;
  WaitWhileLinkerBusy();
  // An operation started from a click handled while the poll was waited for, and still running.
  if (flags.operation != CartOperation::kNone) return false;
  // Set before the hook runs, so that operationChanged sees the new holder.
  flags.operation = op;
  indicators.outcomeHeld = false;  // the next operation is what the panel follows now
  if (operationChanged) operationChanged();
  return true;
}

// The operation is cleared first, so both hooks find the linker free. That is why the one that
// ended is kept aside and passed to operationEnded.
void Linker::ReleaseLinker() {
  const CartOperation ended = flags.operation;
  flags.operation = CartOperation::kNone;
  if (operationEnded) operationEnded(ended);
  if (operationChanged) operationChanged();
}

}  // namespace veltor::linker
