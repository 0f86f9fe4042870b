#include "rom/rom_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace veltor::rom {

RomHeaderSummary ParseRomHeader(std::span<const std::uint8_t> input) {
  RomHeaderSummary s;
  ParseRomHeaderInto(input, s);
  return s;
}

void ParseRomHeaderInto(std::span<const std::uint8_t> input, RomHeaderSummary& s) {
  // A shorter buffer is copied into a whole header first, so every byte below is read plainly
  // (this runs for every file of every scan).
  std::array<std::uint8_t, kHeaderBytes> padded;  // zeroed only when it is used
  std::span<const std::uint8_t> bytes = input;
  if (bytes.size() < kHeaderBytes) {
    padded.fill(0);
    std::copy(input.begin(), input.end(), padded.begin());
    bytes = padded;
  }
  auto at = [&](std::size_t offset) -> std::uint8_t { return bytes[offset]; };
  // The texts written where they are kept (a summary parsed into again has them at their sizes).
  if (s.title.size() != kTitleLength) s.title.resize(kTitleLength);
  // Eight title bytes at a time, each zero byte turned into a space.
  static_assert(kTitleLength == 16);
  for (std::size_t half = 0; half < 2; ++half) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + kTitleOffset + 8 * half, 8);
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // 0x80 in every byte that is zero, exactly: no carry crosses a byte.
    const std::uint64_t zero = ~(((word & kLow7) + kLow7) | word | kLow7);
    word |= (zero >> 7) * 0x20;
    std::memcpy(s.title.data() + 8 * half, &word, 8);
  }
  s.cgbFlag = at(0x143);
  if (s.licenseeCode.size() != 2) s.licenseeCode.resize(2);
  s.licenseeCode[0] = static_cast<char>(at(0x144));
  s.licenseeCode[1] = static_cast<char>(at(0x145));
  s.sgbFlag = at(0x146);
  std::copy_n(bytes.begin() + kLogoOffset, kLogoSize, s.logo.begin());
  s.cartType = at(0x147);
  s.romSizeCode = at(0x148);
  s.ramSizeCode = at(0x149);
  s.destinationCode = at(0x14A);
  s.headerChecksum = at(0x14D);
  s.globalChecksum = static_cast<std::uint16_t>((at(0x14E) << 8) | at(0x14F));
  char signature[kMenuSignatureLength];
  std::size_t length = 0;
  for (std::size_t i = 0; i < kMenuSignatureLength; ++i) {
    const std::uint8_t b = at(kMenuSignatureOffset + i);
    if (b != 0) signature[length++] = static_cast<char>(b);
  }
  if (s.menuSignature.size() != length) s.menuSignature.resize(length);
  if (length != 0) std::memcpy(s.menuSignature.data(), signature, length);
}

bool IsLogoValid(const RomHeaderSummary& summary) { return summary.logo == kReferenceLogo; }

namespace {

// The rules around the read: a name that is empty or starts with "." is not opened, a file under
// 32 KiB is not read, a short or failed read counts as an all-zero header.
template <typename Read>
void JudgeHeader(bool nameAllowed, Read&& read, RomHeaderRead& result) {
  result.fileSize.reset();
  std::array<std::uint8_t, kHeaderBytes> buffer;  // zeroed below unless wholly read
  bool whole = false;
  if (nameAllowed) {
    const base::FileHead head = read(std::span<std::uint8_t>(buffer));
    if (head.opened && !head.readError) result.fileSize = head.size;
    whole = !head.readError && head.bytesRead >= buffer.size();
  }
  if (!whole) buffer.fill(0);
  ParseRomHeaderInto(buffer, result.summary);
  result.valid = IsLogoValid(result.summary);
}

template <typename Read>
RomHeaderRead JudgeHeader(bool nameAllowed, Read&& read) {
  RomHeaderRead result;
  JudgeHeader(nameAllowed, std::forward<Read>(read), result);
  return result;
}

}  // namespace

bool IsGameBoyImage(std::span<const std::uint8_t> image) {
  return image.size() >= kMinValidFileSize && IsLogoValid(ParseRomHeader(image));
}

RomHeaderRead ReadRomHeader(const std::filesystem::path& path, const base::FileAccess& files) {
  const std::string& native = path.native();
  const std::size_t slash = native.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return JudgeHeader(
      nameStart < native.size() && native[nameStart] != '.',
      [&](std::span<std::uint8_t> into) { return files.ReadHead(path, into, kMinValidFileSize); });
}

void ReadRomHeaderIn(base::FolderReader& folder, const std::string& name, RomHeaderRead& read) {
  JudgeHeader(
      !name.empty() && name[0] != '.',
      [&](std::span<std::uint8_t> into) { return folder.ReadHead(name, into, kMinValidFileSize); },
      read);
}

}  // namespace veltor::rom
