// Any patch over an image of any size: nothing is written outside the image (AddressSanitizer
// watches the exact allocation), the image never grows, and scanning finds the same highest
// offset as applying.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "patches/ips.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor::patches;
  if (size < 2) return 0;
  const std::size_t imageSize = (std::size_t{data[0]} << 8 | data[1]) * 7;
  const std::string_view patch(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::uint8_t> image(imageSize, 0xA5);
  IpsResult applied;
  IpsResult scanned;
  bool appliedThrew = false;
  bool scannedThrew = false;
  try {
    applied = ApplyIpsBytes(image, patch, "f.ips", image.size(), false, nullptr);
  } catch (const veltor::base::FileError&) {
    appliedThrew = true;
  }
  try {
    scanned = ApplyIpsBytes({}, patch, "f.ips", image.size(), true, nullptr);
  } catch (const veltor::base::FileError&) {
    scannedThrew = true;
  }
  if (appliedThrew != scannedThrew) std::abort();
  if (!appliedThrew) {
    if (applied.newSize > imageSize || applied.highestOffset != scanned.highestOffset ||
        applied.newSize != scanned.newSize) {
      std::abort();
    }
  }
  if (image.size() != imageSize) std::abort();
  return 0;
}
