#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linker/linker.h"
#include "multirom/multirom_list.h"
#include "rom/save_kinds.h"

namespace veltor::multirom {

// One game's place in the cartridge's SRAM.
struct SramAllocation {
  rom::SaveKind type = rom::SaveKind::kNone;
  int bank = 0;
  std::uint8_t slotCode = 0;  // 0x20 + slot (2 kbit), 0x40 + slot (16 kbit), 0 when shared
};

struct SramLayout {
  std::vector<SramAllocation> entries;  // one per list entry
  int banks = 0;                        // 8 KiB banks used
};

// Shared games in one area at the top (one bank, four with a shared 256-kbit game), small games
// packed into 256-byte slots from below it downward, 64- and 256-kbit games from bank 0 upward.
// `cartSramBanks` 0 counts as 16.
SramLayout AllocateSram(const std::vector<MultiRomEntry>& entries, int cartSramBanks);

enum class GaugeColour : std::uint8_t {
  kBelow,  // olive and green
  kFull,   // yellow and orange (#FF8040)
  kAbove,  // red and maroon
};

// What the capacity display shows for a list against the inserted cartridge.
struct Capacity {
  std::string romLine;  // "ROM: 0.25 Mbit used." and, with a cartridge, the free or too-much part
  std::string ramLine;  // "RAM: 0 kbit SRAM used." and, when over, the too-much part
  bool romRed = false;
  bool ramRed = false;
  int gauge = 0;  // percent, at most 100
  GaugeColour gaugeColour = GaugeColour::kBelow;
  int cartSramBanks = 16;
  int sramBanks = 0;  // what the list needs
  bool fits = true;   // the ROM fits the inserted cartridge (true without one)
  int rememberedCartMbit = 64;
  bool resetFlashProgress = false;  // no cartridge: the flash gauge goes back to its start
  int count = 0;
};

// cartMbit: 0 (none), 4, 16 or 64; rememberedCartMbit: the last size seen (0 for never).
Capacity RefreshCapacity(const std::vector<MultiRomEntry>& entries, int cartMbit,
                         int rememberedCartMbit);
// With no flash cartridge in, the flash gauge goes back to its start, its caption and status line
// away (never during a flash). Answers whether the indicators changed.
bool ResetFlashGauge(const Capacity& capacity, bool flashInProgress,
                     linker::LinkerIndicators& indicators);

}  // namespace veltor::multirom
