// Any bytes as the start of an image: parsing, the validity test and every text made from a
// header must hold for all of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "rom/code_tables.h"
#include "rom/header_texts.h"
#include "rom/rom_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::rom;
  const RomHeaderSummary s = ParseRomHeader(std::span(data, size));
  if (s.title.size() != kTitleLength || s.licenseeCode.size() != 2 ||
      s.menuSignature.size() > kMenuSignatureLength) {
    std::abort();
  }
  const bool valid = IsLogoValid(s);
  if (valid && size < kLogoOffset + kLogoSize) std::abort();  // a short buffer reads as zero
  const DumperHeaderLabels l = MakeDumperHeaderLabels(s, std::nullopt);
  if (l.logoValid != valid || RomKey(s).size() != 6) std::abort();
  (void)CartTypeText(s.cartType);
  (void)RomSizeText(s.romSizeCode);
  (void)SramSizeText(s.cartType, s.ramSizeCode);
  (void)SramKbit(s.cartType, s.ramSizeCode);
  return 0;
}
