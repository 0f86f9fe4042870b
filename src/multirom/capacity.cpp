/*
 * Works out where each game's save data goes in the cartridge's SRAM and what the capacity display
 * says about the list. RefreshCapacity settles which cartridge size counts, asks AllocateSram for
 * the bank demand and gathers texts, colours and gauge in a Capacity, whose resetFlashProgress
 * flag ResetFlashGauge reads afterwards. AllocateSram refuses nothing: its bank count may exceed
 * what the cartridge has, and comparing the two is left to the caller.
 */
#include "multirom/capacity.h"

#include <algorithm>
#include <cstdlib>

#include "base/text_compare.h"
#include "linker/flash_chip_table.h"
#include "rom/header_texts.h"

namespace veltor::multirom {

namespace {

bool IsShared(const MultiRomEntry& e) {
  return base::AsciiUpperCopy(e.Cell(catalogue::Column::kShare)) == "YES";
}

}  // namespace

// Three passes: look for shared games, pack the small ones downward, then place the rest and
// count. The bank numbers depend on cartSramBanks, but the count does not, as it is built from
// differences.
SramLayout AllocateSram(const std::vector<MultiRomEntry>& entries, int cartSramBanks) {
  SramLayout layout;
  layout.entries.resize(entries.size());
  const int top = cartSramBanks == 0 ? 15 : cartSramBanks - 1;
  bool anyShared = false;
  bool sharedFour = false;
  for (const auto& e : entries) {
    if (!IsShared(e)) continue;
    anyShared = true;
    if (e.sramKbit == "256") sharedFour = true;
  }
  // With 16 banks the shared area is bank 15, or banks 12 to 15 for a shared 256-kbit game; small
  // games then start at bank 14 or 11.
  const int sharedBank = sharedFour ? top - 3 : top;
  int next = anyShared ? sharedBank - 1 : top;

  std::vector<std::size_t> small2;
  std::vector<std::size_t> small16;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (IsShared(entries[i])) continue;
    if (entries[i].sramKbit == "2") small2.push_back(i);
    if (entries[i].sramKbit == "16") small16.push_back(i);
  }
  const bool anySmall = !small2.empty() || !small16.empty();
  std::size_t a = 0;
  std::size_t b = 0;
  int slot = 2;
  while (a < small2.size() || b < small16.size()) {
    if (b < small16.size()) {
      slot = 8;
      // Up to two 16-kbit games go in first, at slots 8 and 16 (codes 0x48 and 0x50), which leaves
      // slot at 16 or 24 for the 2-kbit games.
      for (int k = 0; k < 2 && b < small16.size(); ++k, ++b) {
        layout.entries[small16[b]] = {rom::SaveKind::kSlots16Kbit, next,
                                      static_cast<std::uint8_t>(0x40 + slot)};
        slot += 8;
      }
    }
    if (a < small2.size()) {
      // Slots 2 to 30 hold 29 games in a bank without 16-kbit games, 15 beside one of those and 7
      // beside two.
      for (; a < small2.size() && slot < 31; ++a) {
        layout.entries[small2[a]] = {rom::SaveKind::kSlots2Kbit, next,
                                     static_cast<std::uint8_t>(0x20 + slot)};
        ++slot;
      }
    }
    // Steps down only while games remain, so next ends as the lowest bank used; the count below
    // relies on that.
    if (a < small2.size() || b < small16.size()) {
      --next;
      slot = 2;
    }
  }

  int bigNext = 0;
  int total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MultiRomEntry& e = entries[i];
    SramAllocation& s = layout.entries[i];
    const bool shared = IsShared(e);
    if (shared) {
      s.bank = sharedBank;
      s.slotCode = 0;
      if (e.sramKbit == "2") s.type = rom::SaveKind::kSlots2Kbit;
      if (e.sramKbit == "16") s.type = rom::SaveKind::kSlots16Kbit;
    } else if (e.sramKbit == "64" || e.sramKbit == "256") {
      s.bank = bigNext;
    }
    if (e.sramKbit == "64") s.type = rom::SaveKind::kBank64Kbit;
    if (e.sramKbit == "256") s.type = rom::SaveKind::kBanks256Kbit;
    if (!shared) {
      if (e.sramKbit == "64") {
        bigNext += 1;
        total += 1;
      } else if (e.sramKbit == "256") {
        bigNext += 4;
        total += 4;
      }
    }
    if (s.type == rom::SaveKind::kNone) s.bank = 0;
  }
  if (anyShared) total += sharedFour ? 4 : 1;
  // Three unshared 16-kbit games on 16 banks fill bank 15 and half-fill bank 14: 15 + 1 - 14 = 2
  // banks.
  if (anySmall) total += anyShared ? sharedBank - next : top + 1 - next;
  layout.banks = total;
  return layout;
}

Capacity RefreshCapacity(const std::vector<MultiRomEntry>& entries, int cartMbit,
                         int rememberedCartMbit) {
  Capacity c;
  c.count = static_cast<int>(entries.size());
  // The menu's own 32 KiB unit, so an empty list already uses 0.25 Mbit.
  std::uint64_t used = 32768;
  for (const auto& e : entries) used += e.Size();
  const float usedMbit = rom::BytesToMBit(used);
  c.romLine = "ROM: " + rom::FormatFloat(usedMbit) + " Mbit used.";
  const bool inserted = linker::FlashChipOf(cartMbit) != nullptr;
  float freeMbit = 0;
  c.rememberedCartMbit = rememberedCartMbit == 0 ? 64 : rememberedCartMbit;
  if (!inserted) {
    c.resetFlashProgress = true;
    c.cartSramBanks = 16;
  } else {
    c.rememberedCartMbit = cartMbit;
    freeMbit = static_cast<float>(cartMbit) - usedMbit;
    c.fits = freeMbit >= 0;
    c.cartSramBanks = linker::SramBanksOf(cartMbit);
  }
  c.sramBanks = AllocateSram(entries, c.cartSramBanks).banks;
  c.ramLine = "RAM: " + std::to_string(c.sramBanks * 64) + " kbit SRAM used.";
  if (inserted && c.sramBanks > c.cartSramBanks) {
    c.ramLine += ' ';
    // 18 banks on a 16-bank cartridge read as 1152 kbit used and 128 kbit too much.
    c.ramLine += std::to_string(std::abs(c.cartSramBanks * 64 - c.sramBanks * 64));
    c.ramLine += " kbit too much";
    c.ramRed = true;
  }
  if (inserted) {
    if (freeMbit >= 0) {
      c.romLine += ' ';
      c.romLine += rom::FormatFloat(freeMbit);
      c.romLine += " MBit free.";
    } else {
      c.romLine += ' ';
      c.romLine += rom::FormatFloat(-freeMbit);
      c.romLine += " MBit too much.";
    }
    c.romRed = !c.fits;
  }
  // Measured against the last size seen, so the gauge keeps its scale when the cartridge is taken
  // out.
  const linker::FlashChipInfo* remembered = linker::FlashChipOf(c.rememberedCartMbit);
  const std::uint64_t capacityBytes =
      remembered != nullptr ? remembered->Bytes() : linker::FlashChipOf(64)->Bytes();
  // Rounded down: 3 MiB of 8 MiB gives 37. Above capacity it stays at 100, and only the colour
  // differs from an exact fit.
  c.gauge = used > capacityBytes ? 100 : static_cast<int>(used * 100 / capacityBytes);
  c.gaugeColour = used < capacityBytes    ? GaugeColour::kBelow
                  : used == capacityBytes ? GaugeColour::kFull
                                          : GaugeColour::kAbove;
  return c;
}

bool ResetFlashGauge(const Capacity& capacity, bool flashInProgress,
                     linker::LinkerIndicators& indicators) {
  if (!capacity.resetFlashProgress || flashInProgress) return false;
  indicators.gaugeProgress = 1;
  indicators.gaugeCaption.clear();
  if (!indicators.outcomeHeld) indicators.statusVisible = false;  // a failed flash stays said
  return true;
}

}  // namespace veltor::multirom
