/*
 * Builds the display texts for a parsed ROM header and for file sizes. The small formatters feed
 * the larger ones: the checksum texts make up both the key and the dumper's checksum label, and
 * the MBit text goes through the float formatter. The label set depends first on the logo check.
 */
#include "rom/header_texts.h"

#include <charconv>

#include "rom/code_tables.h"
#include "rom/hex.h"

namespace veltor::rom {

std::string CrcText(const RomHeaderSummary& s) { return WordToHex(s.globalChecksum); }
std::string CcText(const RomHeaderSummary& s) { return ByteToHex(s.headerChecksum); }
// Both parts have fixed widths, so no separator is needed: checksums 0x12AB and 0x0F give 12AB0F.
std::string RomKey(const RomHeaderSummary& s) { return CrcText(s) + CcText(s); }

std::string_view CgbText(const RomHeaderSummary& s) {
  return s.cgbFlag == 0x80 || s.cgbFlag == 0xC0 ? "Yes" : "No";
}
std::string_view SgbText(const RomHeaderSummary& s) { return s.sgbFlag == 0x03 ? "Yes" : "No"; }

float BytesToMBit(std::uint64_t bytes) { return static_cast<float>(bytes) * 8.0f / 1048576.0f; }

std::string FormatFloat(double value) {
  // to_chars, not printf: the text must not follow the user's locale (no "0,25").
  char buffer[32];
  // Fifteen digits with sign, point and exponent take at most 22 characters, so the buffer always
  // suffices and the error code is not looked at.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

std::string MBitText(std::uint64_t bytes) {
  // Scans meet the same few sizes again and again; the last one is kept (per thread).
  thread_local std::uint64_t lastBytes = ~std::uint64_t{0};
  thread_local std::string lastText;
  if (bytes != lastBytes) {
    lastText = FormatFloat(BytesToMBit(bytes));
    // Stored after the text, so a throw while formatting cannot pair the new size with the old
    // text.
    lastBytes = bytes;
  }
  return lastText;
}

std::string CompatibilityText(const RomHeaderSummary& s) {
  // Returns before the SGB test, so 0xC0 never gets the /SGB ending, while 0x80 with SGB flag 0x03
  // gives CGB/SGB.
  if (s.cgbFlag == 0xC0) return "Compatible with: CGB only";
  std::string text = "Compatible with: ";
  text += s.cgbFlag == 0x80 ? "CGB" : "GB";
  if (s.sgbFlag == 0x03) text += "/SGB";
  return text;
}

DumperHeaderLabels MakeDumperHeaderLabels(const RomHeaderSummary& s,
                                          const std::optional<std::string>& databaseTitle) {
  DumperHeaderLabels l;
  l.logoValid = IsLogoValid(s);
  // Without a valid logo no other header field is shown, and the two size labels stay empty.
  if (!l.logoValid) {
    l.logo = "Nintendo Logo invalid";
    l.title = "Title: not available";
    l.compatibility = "Compatible with: -";
    l.cartType = "Cart type: -";
    l.country = "Country code: -";
    l.checksums = "CRC/CC: -/-";
    l.iniTitle = "INI Title: -";  // no hyphen after INI on this one
    return l;
  }
  l.logo = "Nintendo Logo valid";
  l.title = "Title: " + s.title;
  l.iniTitle = databaseTitle ? "INI-Title: " + *databaseTitle : "INI-Title: -";
  l.compatibility = CompatibilityText(s);
  l.cartType = "Cart type: " + std::string(CartTypeText(s.cartType));
  l.romSize = "ROM-sizebyte indicates " + std::string(RomSizeText(s.romSizeCode));
  l.sramSize = "SRAM-sizebyte indicates " + std::string(SramSizeText(s.cartType, s.ramSizeCode));
  l.country = s.destinationCode != 0 ? "Country code: International" : "Country code: Japan";
  l.checksums = "CRC/CC: 0x" + CrcText(s) + "/0x" + CcText(s);
  return l;
}

}  // namespace veltor::rom
