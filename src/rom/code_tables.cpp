/*
 * Turns header codes into texts, bank counts and mappers by scanning small constant tables from
 * the top, with a fallback when no row matches. The cartridge-type lookups share one search; the
 * save RAM lookups test the cartridge type before they look at the size code.
 */
#include "rom/code_tables.h"

namespace veltor::rom {

const CartTypeRow* FindCartType(std::uint8_t cartType) {
  for (const auto& row : kCartTypes) {
    // Points into the constant table, so it stays valid for the whole run.
    if (row.code == cartType) return &row;
  }
  return nullptr;
}

std::string_view CartTypeText(std::uint8_t cartType) {
  const CartTypeRow* row = FindCartType(cartType);
  return row != nullptr ? row->text : kUnknownCartText;
}

Mapper MapperOf(std::uint8_t cartType) {
  const CartTypeRow* row = FindCartType(cartType);
  return row != nullptr ? row->mapper : Mapper::kOther;
}

std::string_view RomSizeText(std::uint8_t romSizeCode) {
  for (const auto& row : kRomSizes) {
    if (row.code == romSizeCode) return row.text;
  }
  return kUnknownSizeText;
}

std::uint16_t RomSizeBanks(std::uint8_t romSizeCode) {
  for (const auto& row : kRomSizes) {
    if (row.code == romSizeCode) return row.banks;
  }
  return kUnknownRomSizeBanks;
}

std::string_view SramSizeText(std::uint8_t cartType, std::uint8_t ramSizeCode) {
  // Type 0x05 is not caught here, unlike in SramKbit: its text follows the size code.
  if (cartType == kCartTypeMbc2Battery) return kMbc2BatterySramText;
  for (const auto& row : kSramSizes) {
    if (row.code == ramSizeCode) return row.text;
  }
  return kUnknownSizeText;
}

std::uint16_t SramKbit(std::uint8_t cartType, std::uint8_t ramSizeCode) {
  if (cartType == kCartTypeMbc2 || cartType == kCartTypeMbc2Battery) return kMbc2SramKbit;
  for (const auto& row : kSramSizes) {
    if (row.code == ramSizeCode) return row.kbit;
  }
  return 0;
}

}  // namespace veltor::rom
