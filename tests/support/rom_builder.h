#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltor::testing {

// Everything a test image can be asked for. Unset checksums are computed; set ones are written
// as given (deliberately wrong ones included).
struct RomSpec {
  std::size_t size = 32768;
  std::string title = "TEST ROM";  // up to 16 bytes at 0x134; a CGB flag overrides the 16th
  std::uint8_t cartType = 0x00;
  std::optional<std::uint8_t> romSizeCode;  // unset: the smallest code that holds `size`
  std::uint8_t ramSizeCode = 0x00;
  std::uint8_t cgbFlag = 0x00;
  std::uint8_t sgbFlag = 0x00;
  std::uint8_t destinationCode = 0x01;
  std::string licensee = "00";
  std::string menuSignature;  // up to 9 bytes at 0x30
  // Bytes 0x150 up to this offset are program-like data; everything after it is filler.
  std::size_t contentEnd = 0x150 + 512;
  std::uint8_t filler = 0xFF;
  std::uint32_t seed = 1;
  bool validLogo = true;
  std::optional<std::uint8_t> headerChecksum;
  std::optional<std::uint16_t> globalChecksum;
};

std::vector<std::uint8_t> BuildRom(const RomSpec& spec);

// A Colour Game Boy game (the CGB flag becomes 0x80) that shows which one it is: its program at
// 0x150 clears the screen, switches ROM bank `bank` in through the bank registers at 0x3000 and
// 0x2000 (high byte first, so MBC1 and MBC5 both end on it; no mapper ignores them), takes the
// two bytes at the start of that bank as its paper colour (15-bit, little-endian: `colour`,
// written there), writes `mark` to 0xC000 and the colour's low byte to 0xC001, and waits.
std::vector<std::uint8_t> BuildShowingGame(RomSpec spec, std::uint16_t colour, std::uint8_t mark,
                                           std::uint16_t bank = 1);
void WriteRom(const std::filesystem::path& path, const RomSpec& spec);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The header complement check over 0x134..0x14C and the 16-bit sum of every byte but
// 0x14E/0x14F, as the console and its tools compute them.
std::uint8_t ComputeHeaderChecksum(const std::vector<std::uint8_t>& image);
std::uint16_t ComputeGlobalChecksum(const std::vector<std::uint8_t>& image);

// A dozen small homebrew-style images of different types and save sizes, and one with a broken
// logo, for demonstrations and end-to-end tests.
struct DemoRom {
  std::string fileName;
  RomSpec spec;
};
std::vector<DemoRom> DemoRomSet();
void WriteDemoRomSet(const std::filesystem::path& dir);

}  // namespace veltor::testing
