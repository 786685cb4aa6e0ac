// PNG encoding into memory through libpng's simplified interface.
#include "platform/export/png_bytes.h"

#include <png.h>

#include <cstring>

#include "platform/palette.h"

namespace {

// Encodes raw pixels as PNG bytes through a png_image descriptor: the public functions fill one
// with Image, pass it to Encode and then free it. Encode returns an empty string when either
// libpng call fails, which callers must check.
std::string Encode(png_image& image, const void* pixels, const void* colourMap) {
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap)) return "";
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colourMap)) return "";
  // The second call stores the count really written in size, so the string is cut to it.
  bytes.resize(size);
  return bytes;
}

png_image Image(int width, int height, png_uint_32 format) {
  png_image image;
  // libpng needs the fields not set here, its opaque pointer among them, to start at zero.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  return image;
}

}  // namespace

std::string PalettePngBytes(const std::vector<uint8_t>& indices, int width, int height) {
  png_image image = Image(width, height, PNG_FORMAT_RGB_COLORMAP);
  image.colormap_entries = 16;
  std::string bytes = Encode(image, indices.data(), kPaletteBytes.rgb);
  png_image_free(&image);
  return bytes;
}

std::string RgbPngBytes(const std::vector<uint8_t>& rgb, int width, int height) {
  png_image image = Image(width, height, PNG_FORMAT_RGB);
  std::string bytes = Encode(image, rgb.data(), nullptr);
  png_image_free(&image);
  return bytes;
}
