// veltor-mkrom: writes Game Boy test images with chosen header fields, or the demo set.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "support/rom_builder.h"

namespace {

constexpr const char* kUsage =
    "usage: veltor-mkrom --demo DIR\n"
    "       veltor-mkrom [--size BYTES] [--title TEXT] [--type CODE] [--rom-size CODE]\n"
    "                    [--ram-size CODE] [--cgb FLAG] [--sgb FLAG] [--dest CODE]\n"
    "                    [--signature TEXT] [--content-end OFFSET] [--filler BYTE] [--seed N]\n"
    "                    [--bad-logo] [--header-checksum BYTE] [--global-checksum WORD] OUT\n"
    "numbers are decimal or 0x-prefixed hexadecimal\n";

// Base 0 lets strtoul take the radix from the prefix, so "0x10" and "16" both give 16. Bad text
// ends the process here, so callers need no error path.
unsigned long Number(std::string_view option, const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  // `end == text` catches text with no digits, the empty string included; the second test catches
  // a tail, as in "64k", where parsing stops at the k.
  if (end == text || *end != '\0') {
    // A string_view need not end in a zero byte, so the length goes along as the precision, which
    // printf wants as an int.
    std::fprintf(stderr, "veltor-mkrom: %.*s needs a number, not \"%s\"\n",
                 static_cast<int>(option.size()), option.data(), text);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  using veltor::testing::RomSpec;
  RomSpec spec;
  std::string out;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      // Advances the loop's own `i`, so the value is not read again as an option. Call it once per
      // option: a second call would swallow the next argument.
      auto value = [&]() -> const char* {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "veltor-mkrom: %s needs a value\n%s", argv[i], kUsage);
          std::exit(2);
        }
        return argv[++i];
      };
      // Keeps the low eight bits: 0x1FF is stored as 0xFF rather than refused.
      auto byte = [&]() { return static_cast<std::uint8_t>(Number(a, value()) & 0xFF); };
      if (a == "--demo") {
        const char* dir = value();
        // Returns straight after writing, so options before --demo have no effect and arguments
        // after the directory are not looked at.
        veltor::testing::WriteDemoRomSet(dir);
        std::printf("%zu demo images written to %s\n", veltor::testing::DemoRomSet().size(), dir);
        return 0;
      } else if (a == "--size") {
        spec.size = Number(a, value());
      } else if (a == "--title") {
        spec.title = value();
      } else if (a == "--type") {
        spec.cartType = byte();
      } else if (a == "--rom-size") {
        spec.romSizeCode = byte();
      } else if (a == "--ram-size") {
        spec.ramSizeCode = byte();
      } else if (a == "--cgb") {
        spec.cgbFlag = byte();
      } else if (a == "--sgb") {
        spec.sgbFlag = byte();
      } else if (a == "--dest") {
        spec.destinationCode = byte();
      } else if (a == "--signature") {
        spec.menuSignature = value();
      } else if (a == "--content-end") {
        spec.contentEnd = Number(a, value());
      } else if (a == "--filler") {
        spec.filler = byte();
      } else if (a == "--seed") {
        spec.seed = static_cast<std::uint32_t>(Number(a, value()));
      } else if (a == "--bad-logo") {
        spec.validLogo = false;
      } else if (a == "--header-checksum") {
        // Setting the optional is what turns the computation off, so an explicit 0 is written as
        // 0.
        spec.headerChecksum = byte();
      } else if (a == "--global-checksum") {
        spec.globalChecksum = static_cast<std::uint16_t>(Number(a, value()) & 0xFFFF);
      } else if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (!a.empty() && a[0] == '-') {
        // A lone "-" lands here too; it does not stand for standard output.
        std::fprintf(stderr, "veltor-mkrom: unknown option %s\n%s", argv[i], kUsage);
        return 2;
      } else if (out.empty()) {
        out = argv[i];
      } else {
        std::fputs(kUsage, stderr);
        return 2;
      }
    }
    // Also reached when the output name was given as an empty string.
    if (out.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    veltor::testing::WriteRom(out, spec);
  } catch (const std::exception& e) {
    // Exit status 1 means the work failed, such as an unwritable file or a size too large to
    // allocate; 2 is kept for a wrong command line.
    std::fprintf(stderr, "veltor-mkrom: %s\n", e.what());
    return 1;
  }
  return 0;
}
