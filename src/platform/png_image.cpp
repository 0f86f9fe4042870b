/*
 * Converts between 0xRRGGBB pixels and PNG through libpng's simplified png_image interface. Both
 * directions pass through a packed buffer of three bytes per pixel, red first, with no padding
 * between rows. The functions share no state and report libpng's failures as exceptions that carry
 * its message.
 */
#include "platform/png_image.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "base/errors.h"

namespace veltor::platform {

// rgb must hold at least width times height pixels, as the index into it is not checked.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint32_t>& rgb, int width, int height,
                                    int scale) {
  const auto w = static_cast<std::size_t>(width) * scale;
  const auto h = static_cast<std::size_t>(height) * scale;
  std::vector<std::uint8_t> pixels(w * h * 3);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      // Integer division repeats each source pixel: with width 160 and scale 3, the output pixel x
      // 7, y 4 reads index 1 * 160 + 2 = 162.
      const std::uint32_t p = rgb[(y / scale) * width + x / scale];
      std::uint8_t* out = &pixels[(y * w + x) * 3];
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no memory given, this call only works out the size needed; the second call writes the
  // bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  // The second call sets size to the bytes really written, so the vector is trimmed to them.
  png.resize(size);
  return png;
}

PngImage ReadPng(const std::filesystem::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw base::FileError(0, "Cannot read " + path.string() + ": " + image.message + ".");
  }
  // Must be set before PNG_IMAGE_SIZE, which counts bytes by the format. libpng then converts
  // whatever the file holds to 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    throw base::FileError(0, "Cannot read " + path.string() + ": " + image.message + ".");
  }
  PngImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.reserve(pixels.size() / 3);
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    out.rgb.push_back(std::uint32_t{pixels[i]} << 16 | std::uint32_t{pixels[i + 1]} << 8 |
                      pixels[i + 2]);
  }
  return out;
}

}  // namespace veltor::platform
