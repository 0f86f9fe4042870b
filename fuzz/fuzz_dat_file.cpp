// Any text as a DAT (XML or clrmamepro): read or refused with a reason, never outside the text;
// look-ups before and after the index is built give the same answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dumper/dat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::dumper;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto dat = DatFile::Parse(text, "fuzz", why);
  if (!dat) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (dat->RomCount() == 0) std::abort();
  const std::uint32_t crcs[] = {0, 1, 0xFFFFFFFFu, 0x12345678u};
  std::string first[4];
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 4; ++k) {
      const std::string line = DatCheckLine(dat->Check(crcs[k], 32768, ""));
      if (round == 0) first[k] = line;
      if (line != first[k]) std::abort();
    }
  }
  return 0;
}
