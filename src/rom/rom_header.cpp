#include "rom/rom_header.h"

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

RomHeaderRead ReadRomHeader(const std::filesystem::path& path, const base::FileAccess& files) {
  RomHeaderRead result;
  const std::string& native = path.native();
  const std::size_t slash = native.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::array<std::uint8_t, kHeaderBytes> buffer{};
  if (nameStart < native.size() && native[nameStart] != '.') {
    const base::FileHead head = files.ReadHead(path, buffer, kMinValidFileSize);
    if (head.opened && !head.readError) result.fileSize = head.size;
    if (head.readError || head.bytesRead < buffer.size()) buffer.fill(0);
  }
  result.summary = ParseRomHeader(buffer);
  result.valid = IsLogoValid(result.summary);
  return result;
}

}  // namespace veltor::rom
