#include "rom/rom_header.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace veltor::rom {

RomHeaderSummary ParseRomHeader(std::span<const std::uint8_t> bytes) {
  auto at = [&](std::size_t offset) -> std::uint8_t {
    return offset < bytes.size() ? bytes[offset] : 0;
  };
  RomHeaderSummary s;
  for (std::size_t i = 0; i < kTitleLength; ++i) {
    const std::uint8_t b = at(kTitleOffset + i);
    s.title[i] = b == 0 ? ' ' : static_cast<char>(b);
  }
  s.cgbFlag = at(0x143);
  s.licenseeCode[0] = static_cast<char>(at(0x144));
  s.licenseeCode[1] = static_cast<char>(at(0x145));
  s.sgbFlag = at(0x146);
  for (std::size_t i = 0; i < kLogoSize; ++i) s.logo[i] = at(kLogoOffset + i);
  s.cartType = at(0x147);
  s.romSizeCode = at(0x148);
  s.ramSizeCode = at(0x149);
  s.destinationCode = at(0x14A);
  s.headerChecksum = at(0x14D);
  s.globalChecksum = static_cast<std::uint16_t>((at(0x14E) << 8) | at(0x14F));
  for (std::size_t i = 0; i < kMenuSignatureLength; ++i) {
    const std::uint8_t b = at(kMenuSignatureOffset + i);
    if (b != 0) s.menuSignature += static_cast<char>(b);
  }
  return s;
}

bool IsLogoValid(const RomHeaderSummary& summary) { return summary.logo == kReferenceLogo; }

RomHeaderRead ReadRomHeader(const std::filesystem::path& path) {
  RomHeaderRead result;
  const std::string& native = path.native();
  const std::size_t slash = native.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart >= native.size() || native[nameStart] == '.') {
    result.summary = ParseRomHeader({});
    return result;
  }

  std::array<std::uint8_t, kHeaderBytes> buffer{};
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::is_regular_file(status)) {
    if (std::FILE* file = std::fopen(native.c_str(), "rb")) {
      // Unbuffered: the read goes straight into our buffer as one 336-byte request instead of
      // filling a 4 KiB stdio buffer first.
      std::setvbuf(file, nullptr, _IONBF, 0);
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
      std::uint64_t size = got;
      bool ok = !std::ferror(file);
      if (ok && got == buffer.size()) {
        // Only a file that filled the buffer can be larger than what was read.
        ok = std::fseek(file, 0, SEEK_END) == 0;
        const long end = ok ? std::ftell(file) : -1;
        ok = end >= 0;
        size = ok ? static_cast<std::uint64_t>(end) : 0;
      }
      std::fclose(file);
      if (ok) result.fileSize = size;
      if (!ok || size < kMinValidFileSize) buffer.fill(0);
    }
  }
  result.summary = ParseRomHeader(buffer);
  result.valid = IsLogoValid(result.summary);
  return result;
}

}  // namespace veltor::rom
