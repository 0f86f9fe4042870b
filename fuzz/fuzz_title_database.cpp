// Any bytes as VELTOR.INI or USER.INI: parsing never fails, and the indexed look-up agrees with
// a first-match scan of the parsed entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/text_compare.h"
#include "catalogue/title_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = catalogue::ParseTitleDatabase(text);
  catalogue::TitleDatabase db;
  db.Add(entries, size % 2 == 0);
  for (int i = 0; i < db.Count() && i < 8; ++i) {
    const auto& e = db.Entry(i);
    if (e.crc.size() > 4 || e.cc.size() > 2) std::abort();
    const int found = db.FindTitleEntry(e.crc, e.cc);
    // Some entry with this CRC is found first, at or before i.
    if (found < 0 || found > i) std::abort();
    if (!base::EqualsIgnoringCase(db.Entry(found).crc, e.crc)) std::abort();
  }
  return 0;
}
