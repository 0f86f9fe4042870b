/*
 * Builds Game Boy images in memory from a spec and writes them to disk. BuildRom starts from a
 * buffer of filler, lays header fields and program bytes over it, and fills in the checksums last
 * because they sum what is already there. BuildShowingGame takes that result, patches in its own
 * program and bank data, and renews the global checksum. Noise bytes come from one seeded
 * generator per image, so equal specs give equal images. The demo set is a table of specs sent
 * through the same path.
 */
#include "support/rom_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "rom/rom_header.h"

namespace veltor::testing {

namespace {

// Doubles from 32 KiB until the size fits: 100000 bytes pass 32768 and 65536 and stop at 131072,
// code 2. The code ends at 8 (8 MiB), which larger sizes get as well.
std::uint8_t RomSizeCodeFor(std::size_t size) {
  std::uint8_t code = 0;
  while (code < 8 && (std::size_t{32768} << code) < size) ++code;
  return code;
}

// A small xorshift: reproducible "program" bytes for a given seed.
class Noise {
 public:
  // Xorshift never leaves a zero state, so seed 0 would yield nothing but zeros; a fixed nonzero
  // state replaces it.
  explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  std::uint8_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::uint8_t>(state_ >> 24);
  }

 private:
  std::uint32_t state_;
};

}  // namespace

// Subtracts each byte and one more, modulo 256: 25 zero bytes give 256 - 25 = 0xE7. The header
// fields must be final before this is called; an image that ends early is summed as far as it
// goes.
std::uint8_t ComputeHeaderChecksum(const std::vector<std::uint8_t>& image) {
  std::uint8_t x = 0;
  for (std::size_t i = 0x134; i <= 0x14C && i < image.size(); ++i) {
    x = static_cast<std::uint8_t>(x - image[i] - 1);
  }
  return x;
}

// Wraps modulo 65536. The header checksum at 0x14D is part of the sum, so it has to be stored
// first.
std::uint16_t ComputeGlobalChecksum(const std::vector<std::uint8_t>& image) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i != 0x14E && i != 0x14F) sum = static_cast<std::uint16_t>(sum + image[i]);
  }
  return sum;
}

std::vector<std::uint8_t> BuildRom(const RomSpec& spec) {
  // Never shorter than the header, so the fixed offsets below stay inside the buffer even for a
  // tiny `size`; the cut to the wanted size comes at the end.
  std::vector<std::uint8_t> rom(std::max(spec.size, rom::kHeaderBytes), spec.filler);
  Noise noise(spec.seed);
  // Interrupt vectors and restart area: program-like bytes.
  for (std::size_t i = 0; i < 0x100; ++i) rom[i] = noise.Next();
  for (std::size_t i = 0; i < rom::kMenuSignatureLength; ++i) {
    rom[rom::kMenuSignatureOffset + i] =
        i < spec.menuSignature.size() ? static_cast<std::uint8_t>(spec.menuSignature[i]) : 0;
  }
  // Entry point: nop; jp $0150.
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  if (spec.validLogo) {
    std::copy(rom::kReferenceLogo.begin(), rom::kReferenceLogo.end(),
              rom.begin() + rom::kLogoOffset);
  } else {
    // These draws advance the generator, so with the same seed a broken logo also changes the data
    // bytes after the program.
    for (std::size_t i = 0; i < rom::kLogoSize; ++i) rom[rom::kLogoOffset + i] = noise.Next();
  }
  for (std::size_t i = 0; i < rom::kTitleLength; ++i) {
    rom[rom::kTitleOffset + i] =
        i < spec.title.size() ? static_cast<std::uint8_t>(spec.title[i]) : 0;
  }
  // Must follow the title, whose 16th byte shares this address. A zero flag is not written, so
  // that a 16-character title keeps its last letter.
  if (spec.cgbFlag != 0) rom[0x143] = spec.cgbFlag;
  rom[0x144] = spec.licensee.size() > 0 ? static_cast<std::uint8_t>(spec.licensee[0]) : 0;
  rom[0x145] = spec.licensee.size() > 1 ? static_cast<std::uint8_t>(spec.licensee[1]) : 0;
  rom[0x146] = spec.sgbFlag;
  rom[0x147] = spec.cartType;
  // Derived from the requested size, not from the buffer, which may have been padded.
  rom[0x148] = spec.romSizeCode.value_or(RomSizeCodeFor(spec.size));
  rom[0x149] = spec.ramSizeCode;
  rom[0x14A] = spec.destinationCode;
  rom[0x14B] = 0x33;  // "see new licensee code"
  rom[0x14C] = 0x00;
  // At $0150: di; ld sp,$FFFE; then a tight loop (jr -2), followed by data.
  const std::uint8_t program[] = {0xF3, 0x31, 0xFE, 0xFF, 0x18, 0xFE};
  const std::size_t contentEnd = std::min(spec.contentEnd, rom.size());
  // With `contentEnd` at 0x150 or below the loop does not run, and the area after the header stays
  // filler without even the small program.
  for (std::size_t i = 0x150; i < contentEnd; ++i) {
    rom[i] = i - 0x150 < sizeof program ? program[i - 0x150] : noise.Next();
  }
  rom[0x14D] = spec.headerChecksum.value_or(ComputeHeaderChecksum(rom));
  // Taken before the resize, so for an image shorter than the header it covers bytes that are then
  // cut off.
  const std::uint16_t global = spec.globalChecksum.value_or(ComputeGlobalChecksum(rom));
  // Stored high byte first, unlike the console's usual little-endian words.
  rom[0x14E] = static_cast<std::uint8_t>(global >> 8);
  rom[0x14F] = static_cast<std::uint8_t>(global & 0xFF);
  rom.resize(spec.size);  // a deliberately tiny image keeps only its first bytes
  return rom;
}

std::vector<std::uint8_t> BuildShowingGame(RomSpec spec, std::uint16_t colour, std::uint8_t mark,
                                           std::uint16_t bank) {
  spec.cgbFlag = 0x80;
  // Banks are 16 KiB: bank 1 starts at 0x4000, bank 3 at 0xC000.
  const std::size_t colourAt = static_cast<std::size_t>(bank) * 0x4000;
  // Keeps BuildRom from writing program or noise past the header, so that filler surrounds what is
  // patched in below.
  spec.contentEnd = 0x150;
  std::vector<std::uint8_t> rom = BuildRom(spec);
  // Six is the length of `data` below. Bank 3 needs 0xC006 bytes, so a 32 KiB image is refused.
  if (colourAt + 6 > rom.size()) throw std::runtime_error("the bank lies beyond the image");
  const auto lo = static_cast<std::uint8_t>(colour & 0xFF);
  const auto hi = static_cast<std::uint8_t>(colour >> 8);
  const auto bankLo = static_cast<std::uint8_t>(bank & 0xFF);
  const auto bankHi = static_cast<std::uint8_t>(bank >> 8);
  // The jumps are relative, so inserting bytes inside a loop means changing its offset. The
  // clearing loop goes back seven bytes (0xF9) to `xor a`, because testing bc for zero overwrites
  // a. Video memory is cleared with the screen off, and the zeroed tiles then select colour 0, the
  // one loaded from the bank. Those reads go through 0x4000, where the chosen bank is visible only
  // after both bank writes.
  const std::uint8_t program[] = {
      0xF3,                                        // di
      0x31, 0x00,   0xE0,                          // ld sp,$E000
      0xF0, 0x44,   0xFE, 0x90, 0x38, 0xFA,        // wait for LY >= 144
      0xAF, 0xE0,   0x40,                          // screen off
      0x21, 0x00,   0x80, 0x01, 0x00, 0x20,        // hl := $8000, bc := $2000
      0xAF, 0x22,   0x0B, 0x78, 0xB1, 0x20, 0xF9,  // clear video memory
      0x3E, bankHi, 0xEA, 0x00, 0x30,              // bank, high byte
      0x3E, bankLo, 0xEA, 0x00, 0x20,              // bank, low byte
      0x3E, 0x80,   0xE0, 0x68,                    // palette 0, colour 0, counting up
      0xFA, 0x00,   0x40, 0xE0, 0x69,              // paper colour from the bank
      0xFA, 0x01,   0x40, 0xE0, 0x69,              //
      0x3E, mark,   0xEA, 0x00, 0xC0,              // $C000 := mark
      0xFA, 0x00,   0x40, 0xEA, 0x01, 0xC0,        // $C001 := the colour's low byte
      0x3E, 0x91,   0xE0, 0x40,                    // screen on
      0x18, 0xFE};                                 // wait
  std::copy(std::begin(program), std::end(program), rom.begin() + 0x150);
  // The colour, then a few bytes more so that stripping takes the bank for content.
  const std::uint8_t data[] = {lo, hi, mark, 0x5A, 0xA5, 0x00};
  std::copy(std::begin(data), std::end(data), rom.begin() + static_cast<std::ptrdiff_t>(colourAt));
  // The program and data went in after BuildRom had summed the image, so the sum is renewed,
  // replacing even one set in the spec. The header checksum still holds, since nothing in 0x134 to
  // 0x14C has changed.
  const std::uint16_t global = ComputeGlobalChecksum(rom);
  rom[0x14E] = static_cast<std::uint8_t>(global >> 8);
  rom[0x14F] = static_cast<std::uint8_t>(global & 0xFF);
  return rom;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state that the write does not clear, so this test
  // reports it too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteRom(const std::filesystem::path& path, const RomSpec& spec) {
  WriteBytes(path, BuildRom(spec));
}

std::vector<DemoRom> DemoRomSet() {
  // Both sizes are in KiB: 64 with content 40 leaves the last 24 KiB as filler.
  auto rom = [](std::string file, std::string title, std::size_t kib, std::uint8_t type,
                std::uint8_t ram, std::size_t contentKib, std::uint32_t seed) {
    DemoRom d{std::move(file), {}};
    d.spec.title = std::move(title);
    d.spec.size = kib * 1024;
    d.spec.cartType = type;
    d.spec.ramSizeCode = ram;
    d.spec.contentEnd = contentKib * 1024;
    d.spec.seed = seed;
    return d;
  };
  std::vector<DemoRom> set = {
      rom("pixel_garden.gb", "PIXEL GARDEN", 32, 0x00, 0x00, 20, 11),
      rom("tetro_drop.gb", "TETRO DROP", 64, 0x01, 0x00, 40, 12),
      rom("cave_runner.gb", "CAVE RUNNER", 128, 0x03, 0x02, 70, 13),
      rom("star_courier.gb", "STAR COURIER", 256, 0x06, 0x00, 200, 14),
      rom("moon_farm.gbc", "MOON FARM", 512, 0x13, 0x03, 300, 15),
      rom("deep_reef.gb", "DEEP REEF", 1024, 0x10, 0x03, 1000, 16),
      rom("neon_racer.gbc", "NEON RACER", 1024, 0x1B, 0x04, 640, 17),
      rom("rumble_golf.gb", "RUMBLE GOLF", 256, 0x1C, 0x00, 96, 18),
      rom("byte_quest.gb", "BYTE QUEST", 2048, 0x1B, 0x02, 1100, 19),
      rom("snap_cam.gb", "SNAP CAM", 1024, 0x1F, 0x04, 512, 20),
      rom("tiny_chess.gb", "TINY CHESS", 64, 0x02, 0x01, 33, 21),
      rom("hollow_tower.gb", "HOLLOW TOWER", 4096, 0x19, 0x00, 150, 22),
      rom("broken_logo.gb", "BROKEN LOGO", 32, 0x00, 0x00, 16, 23),
  };
  // These indices follow the order of the table above; an entry inserted in the middle would move
  // the settings to other games.
  set[4].spec.cgbFlag = 0x80;  // works on both
  set[5].spec.sgbFlag = 0x03;  // Super Game Boy borders
  set[6].spec.cgbFlag = 0xC0;  // Color only
  set[8].spec.destinationCode = 0x00;
  set[11].spec.filler = 0x00;  // padded with zeros rather than 0xFF
  set[12].spec.validLogo = false;
  return set;
}

void WriteDemoRomSet(const std::filesystem::path& dir) {
  // An existing directory is no error, and files of the same names are overwritten.
  std::filesystem::create_directories(dir);
  for (const auto& d : DemoRomSet()) WriteRom(dir / d.fileName, d.spec);
}

}  // namespace veltor::testing
