// Raw images of any length: the fast scan must agree with the literal one and stay inside the
// image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "rom/stripping.h"
#include "support/literal_strip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  const std::uint16_t units = veltor::rom::StrippedUnits(image);
  if (units != veltor::testing::LiteralStrippedUnits(image)) std::abort();
  if (units > veltor::rom::UnitsOf(size)) std::abort();
  return 0;
}
