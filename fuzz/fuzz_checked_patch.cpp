// Any BPS or UPS body over a source of any size, its CRC32 fields filled in so the actions and
// hunks are walked: nothing is read or written outside the source, the patch or the result
// (AddressSanitizer watches the exact allocations), and a result is only ever the size the
// patch names, within the largest cartridge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "patches/checked_patch.h"

namespace {

std::string Le32(std::uint32_t v) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::patches;
  if (size < 2) return 0;
  const std::size_t sourceSize = std::size_t{data[0]} * 3;
  std::vector<std::uint8_t> source(sourceSize);
  for (std::size_t i = 0; i < sourceSize; ++i) source[i] = static_cast<std::uint8_t>(i * 7);
  std::string patch = (data[1] & 1) != 0 ? "UPS1" : "BPS1";
  patch.append(reinterpret_cast<const char*>(data + 2), size - 2);
  patch += Le32(veltor::base::Crc32(source)) + Le32(data[1]);
  patch += Le32(veltor::base::Crc32(patch));
  const CheckedPatchResult r = ApplyCheckedPatch(source, patch);
  if (r.refusal == PatchRefusal::kNone) {
    if (r.target.size() != r.info.targetSize || r.target.size() > kCheckedPatchTargetLimit ||
        veltor::base::Crc32(r.target) != r.info.targetCrc) {
      std::abort();
    }
  } else if (!r.target.empty()) {
    std::abort();
  }
  return 0;
}
