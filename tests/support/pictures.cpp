// Pixel expectations on the surface and in shots, and the comparison with golden pictures.
#include "support/pictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/graphics_surface.h"
#include "platform/palette.h"

// Checks pictures held as one palette number per byte, row after row from the top left. They come
// from the surface's active page or from PNG files, which ReadPngIndices decodes to RGB and maps
// back to palette numbers. LoadShot turns a failed read into a picture of width 0, and the checks
// that take a picture test its size before they index it. ExpectGolden compares a raw buffer of
// palette numbers with a picture loaded that way.
void ExpectPixels(const std::vector<PixelAt>& pixels) {
  for (const PixelAt& p : pixels) {
    EXPECT_EQ(GetPixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
  }
}

void ExpectPixels(const PngIndices& shot, const std::vector<PixelAt>& pixels) {
  // Stops before Pixel would index the empty vector of a shot that could not be loaded.
  ASSERT_GT(shot.width, 0) << "no shot";
  for (const PixelAt& p : pixels) {
    EXPECT_EQ(Pixel(shot, p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
  }
}

std::vector<uint8_t> Snapshot() {
  const uint8_t* p = surface.pixels[surface.activePage];
  // A copy, so drawing after this call does not change a snapshot already taken.
  return std::vector<uint8_t>(p, p + kScreenWidth * surface.height);
}

int CountColour(int colour) {
  int n = 0;
  for (uint8_t p : Snapshot()) n += p == colour;
  return n;
}

bool ReadPngIndices(const std::string& path, PngIndices& picture, std::string& error) {
  png_image image;
  // libpng's simplified reader wants the structure zeroed and its version set before the first
  // call.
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
  // The size follows from the format set just above: three bytes a pixel, so a 2 x 2 picture needs
  // 12.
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
    // Packs the three bytes as RRGGBB to match the palette table: 255, 85, 85 becomes FF5555.
    uint32_t colour = uint32_t(rgb[p * 3]) << 16 | uint32_t(rgb[p * 3 + 1]) << 8 | rgb[p * 3 + 2];
    int found = -1;
    // The search stops at the first match, so a colour that stood twice in the palette would give
    // the lower number.
    for (int i = 0; i < 16 && found < 0; ++i) {
      if (kPaletteRgb[i] == colour) found = i;
    }
    if (found < 0) {
      char text[96];
      // The index is turned back into a place: in a picture 640 wide, p = 645 is reported as (5,
      // 1).
      std::snprintf(text, sizeof text, ": pixel (%zu, %zu) has colour %06X, not a palette colour",
                    p % size_t(picture.width), p / size_t(picture.width), unsigned(colour));
      error = path + text;
      return false;
    }
    picture.indices[p] = uint8_t(found);
  }
  return true;
}

PngIndices LoadShot(const std::string& path) {
  PngIndices picture;
  std::string error;
  if (!ReadPngIndices(path, picture, error)) {
    std::fprintf(stderr, "LoadShot: %s\n", error.c_str());
    // A stray colour is found only after the size and some indices are filled in, so the half-read
    // picture is dropped to give callers width 0.
    picture = PngIndices{};
  }
  return picture;
}

uint8_t Pixel(const PngIndices& shot, int x, int y) {
  // There is no range check. With a width of 640, (3, 2) reads index 1283; an x past the width
  // would read from a later row.
  return shot.indices[static_cast<size_t>(y) * shot.width + x];
}

void ExpectGolden(const uint8_t* pixels, int width, int height, const std::string& path,
                  int originX, int originY) {
  if (!std::filesystem::exists(path)) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WritePalettePng(path, pixels, width, height));
    FAIL() << "no golden picture: wrote " << path << "; look at it, then run the test again";
  }
  PngIndices golden = LoadShot(path);
  // Also catches a golden that could not be read, since its width is 0. Both sizes must match
  // before the loop below may index the two buffers alike.
  ASSERT_EQ(golden.width, width) << path;
  ASSERT_EQ(golden.height, height) << path;
  const size_t size = static_cast<size_t>(width) * height;
  int count = 0;
  std::ostringstream first;
  for (size_t i = 0; i < size; ++i) {
    // The count goes up only for a differing pixel, and just the first of them sees 0 and writes
    // its place. With width 640 and origin (100, 50), i = 645 is reported as (105, 51).
    if (pixels[i] != golden.indices[i] && count++ == 0) {
      first << ", the first at (" << originX + int(i % width) << ", " << originY + int(i / width)
            << ")";
    }
  }
  if (count != 0) {
    const std::string actual = std::string(KORVANE_BINARY_DIR) + "/" +
                               std::filesystem::path(path).stem().string() + ".actual.png";
    WritePalettePng(actual, pixels, width, height);
    ADD_FAILURE() << count << " pixels differ from " << path << first.str()
                  << "; this run's picture is " << actual
                  << "; delete the golden file to write a new one";
  }
}
