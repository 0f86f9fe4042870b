#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace veltor::platform {

// An RGB image (0xRRGGBB, row by row) as PNG bytes (libpng), each pixel drawn as a
// scale-by-scale square.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint32_t>& rgb, int width, int height,
                                    int scale);

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
};
// A PNG file read back as RGB; base::FileError when it cannot be read or is no PNG.
PngImage ReadPng(const std::filesystem::path& path);

}  // namespace veltor::platform
