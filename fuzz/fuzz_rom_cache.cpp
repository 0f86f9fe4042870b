// Any bytes as cache.dat: every entry has fifteen fields, writing it back and reading again gives
// the same entries, and a merge keeps one entry per path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/event_pump.h"
#include "catalogue/rom_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::catalogue;
  RomCache cache;
  cache.ReadCacheText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string text = cache.CacheText();
  RomCache again;
  again.ReadCacheText(text);
  if (again.Count() != cache.Count() || again.CacheText() != text) std::abort();
  RomCatalogue empty;
  veltor::base::EventPump pump;
  again.MergeCatalogueIntoCache(empty, pump);
  for (int i = 1; i < again.Count(); ++i) {
    if (!(again.Entry(i - 1).Get(CacheField::kFile) < again.Entry(i).Get(CacheField::kFile))) {
      std::abort();
    }
  }
  for (int i = 0; i < again.Count() && i < 4; ++i) {
    if (again.LookUpCache(again.Entry(i).Get(CacheField::kFile)) < 0) std::abort();
  }
  return 0;
}
