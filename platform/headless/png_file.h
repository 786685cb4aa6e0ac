// PNG files of the 16-colour screen, written as 8-bit palette images (the tests read them back as
// palette indices).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture as one palette index (0..15) per pixel, row-major.
struct PngIndices {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
};

// Writes width x height indices (each 0..15) as an 8-bit palette PNG of the 16 colours; false
// when the file cannot be written or libpng cannot be loaded.
bool WritePalettePng(const std::string& path, const uint8_t* indices, int width, int height);
