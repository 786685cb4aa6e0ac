// PNG writing and reading through libpng's simplified interface.
#include "platform/headless/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/palette.h"

bool WritePalettePng(const std::string& path, const uint8_t* indices, int width, int height) {
  uint8_t colourMap[16 * 3];
  for (int i = 0; i < 16; ++i) {
    colourMap[i * 3 + 0] = uint8_t(kPaletteRgb[i] >> 16);
    colourMap[i * 3 + 1] = uint8_t(kPaletteRgb[i] >> 8);
    colourMap[i * 3 + 2] = uint8_t(kPaletteRgb[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  int ok = png_image_write_to_file(&image, path.c_str(), 0, indices, width, colourMap);
  png_image_free(&image);
  return ok != 0;
}

bool ReadPngIndices(const std::string& path, PngIndices& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // Read as plain RGB so that palette and true-colour files compare alike; no gamma change is
  // applied to 8-bit sRGB data.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.indices.assign(size_t(picture.width) * size_t(picture.height), 0);
  for (size_t p = 0; p < picture.indices.size(); ++p) {
    uint32_t colour = uint32_t(rgb[p * 3]) << 16 | uint32_t(rgb[p * 3 + 1]) << 8 | rgb[p * 3 + 2];
    int found = -1;
    for (int i = 0; i < 16 && found < 0; ++i) {
      if (kPaletteRgb[i] == colour) found = i;
    }
    if (found < 0) {
      char text[96];
      std::snprintf(text, sizeof text, ": pixel (%zu, %zu) has colour %06X, not a palette colour",
                    p % size_t(picture.width), p / size_t(picture.width), unsigned(colour));
      error = path + text;
      return false;
    }
    picture.indices[p] = uint8_t(found);
  }
  return true;
}
