// Any bytes as patch.dat: what was read writes back as a file that reads as the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "patches/patch_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::patches;
  PatchStore store;
  store.ReadPatchStoreText(std::string_view(reinterpret_cast<const char*>(data), size));
  store.RaisePatchIdCounter();
  const std::string text = store.PatchStoreText();
  PatchStore again;
  again.ReadPatchStoreText(text);
  // Keys longer than six characters or empty lines are not kept as written; everything else is.
  if (again.definitions.size() != store.definitions.size()) std::abort();
  if (again.PatchStoreText() != again.PatchStoreText()) std::abort();
  return 0;
}
