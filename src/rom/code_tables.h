#pragma once

#include <cstdint>
#include <string_view>

namespace veltor::rom {

// The names the program shows for header codes. Every code not in a table has the table's
// fallback ("unknown cart", "unknown size").

std::string_view CartTypeText(std::uint8_t cartType);
std::string_view RomSizeText(std::uint8_t romSizeCode);
// Banks of 16 KiB; an unknown code counts as the smallest image, 2 banks.
std::uint16_t RomSizeBanks(std::uint8_t romSizeCode);
// MBC2 with battery (0x06) names its controller's own 512 x 4 bits whatever the size byte says.
std::string_view SramSizeText(std::uint8_t cartType, std::uint8_t ramSizeCode);
// Save RAM in kbit (1 kbit = 128 bytes): 2 for either MBC2 type, else by the size code.
std::uint16_t SramKbit(std::uint8_t cartType, std::uint8_t ramSizeCode);

// How the linker selects a cartridge's ROM and RAM banks. The values are the ones the bank
// selection has always used (kFlash for our flash cartridges, kOther for any controller it does
// not know, reached like MBC5).
enum class Mapper : std::uint8_t { kMbc1, kMbc2, kMbc3, kMbc5, kNone, kFlash, kOther };

struct CartTypeRow {
  std::uint8_t code;
  std::string_view text;
  Mapper mapper;
  bool ram;      // external save RAM (MBC2's own 512 x 4 bits counts)
  bool battery;  // the RAM keeps its contents: a save to back up
};
inline constexpr CartTypeRow kCartTypes[] = {
    //  code  shown as                           mapper          ram    battery
    {0x00, "ROM only", Mapper::kNone, false, false},
    {0x01, "MBC1", Mapper::kMbc1, false, false},
    {0x02, "MBC1 + RAM", Mapper::kMbc1, true, false},
    {0x03, "MBC1 + RAM + Battery", Mapper::kMbc1, true, true},
    {0x05, "MBC2", Mapper::kMbc2, true, false},
    {0x06, "MBC2 + Battery", Mapper::kMbc2, true, true},
    {0x0B, "MMM01", Mapper::kOther, false, false},
    {0x0C, "MMM01 + SRAM", Mapper::kOther, true, false},
    {0x0D, "MMM01 + SRAM + Battery", Mapper::kOther, true, true},
    {0x0F, "MBC3 + Timer + Battery", Mapper::kMbc3, false, true},
    {0x10, "MBC3 + Timer + RAM + Battery", Mapper::kMbc3, true, true},
    {0x11, "MBC3", Mapper::kMbc3, false, false},
    {0x12, "MBC3 + RAM", Mapper::kMbc3, true, false},
    {0x13, "MBC3 + RAM + Battery", Mapper::kMbc3, true, true},
    {0x19, "MBC5", Mapper::kMbc5, false, false},
    {0x1A, "MBC5 + RAM", Mapper::kMbc5, true, false},
    {0x1B, "MBC5 + RAM + Battery", Mapper::kMbc5, true, true},
    {0x1C, "MBC5 + Rumble", Mapper::kMbc5, false, false},
    {0x1D, "MBC5 + RAM + Rumble", Mapper::kMbc5, true, false},
    {0x1E, "MBC5 + RAM + Rumble + Battery", Mapper::kMbc5, true, true},
    {0x1F, "Pocket Camera", Mapper::kOther, true, true},
    {0xFD, "Bandai TAMA5", Mapper::kOther, false, false},
    {0xFE, "Hudson HuC-3", Mapper::kOther, true, true},
    {0xFF, "Hudson HuC-1", Mapper::kMbc1, true, true},  // bank registers as MBC1's
};
// The row for a cartridge-type byte, or none.
const CartTypeRow* FindCartType(std::uint8_t cartType);
// How the banks of a cartridge of that type are selected (kOther when the byte is unknown).
Mapper MapperOf(std::uint8_t cartType);
inline constexpr std::string_view kUnknownCartText = "unknown cart";

struct RomSizeRow {
  std::uint8_t code;
  std::string_view text;
  std::uint16_t banks;
};
inline constexpr RomSizeRow kRomSizes[] = {
    {0x00, "0.25 MBit (2 banks) ROM", 2},   {0x01, "0.5 MBit (4 banks) ROM", 4},
    {0x02, "1 MBit (8 banks) ROM", 8},      {0x03, "2 MBit (16 banks) ROM", 16},
    {0x04, "4 MBit (32 banks) ROM", 32},    {0x05, "8 MBit (64 banks) ROM", 64},
    {0x06, "16 MBit (128 banks) ROM", 128}, {0x07, "32 MBit (256 banks) ROM", 256},
    {0x08, "64 MBit (512 banks) ROM", 512}, {0x52, "9 MBit (72 banks) ROM", 72},
    {0x53, "10 MBit (80 banks) ROM", 80},   {0x54, "12 MBit (96 banks) ROM", 96},
};
inline constexpr std::string_view kUnknownSizeText = "unknown size";
inline constexpr std::uint16_t kUnknownRomSizeBanks = 2;

struct SramSizeRow {
  std::uint8_t code;
  std::string_view text;
  std::uint16_t kbit;
};
inline constexpr SramSizeRow kSramSizes[] = {
    {0x00, "no SRAM", 0},
    {0x01, "16 kbit (1 bank) SRAM", 16},
    {0x02, "64 kbit (1 bank) SRAM", 64},
    {0x03, "256 kbit (1 bank) SRAM", 256},
    {0x04, "1024 kbit (1 bank) SRAM", 1024},
};
inline constexpr std::uint8_t kCartTypeMbc2 = 0x05;
inline constexpr std::uint8_t kCartTypeMbc2Battery = 0x06;
inline constexpr std::string_view kMbc2BatterySramText = "2048 byte SRAM";
inline constexpr std::uint16_t kMbc2SramKbit = 2;

}  // namespace veltor::rom
