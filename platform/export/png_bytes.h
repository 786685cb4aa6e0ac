// PNG files in memory, for korvane-export's pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An 8-bit palette PNG of the 16 colours, width x height colour numbers (0..15).
std::string PalettePngBytes(const std::vector<uint8_t>& indices, int width, int height);
// An 8-bit RGB PNG, width x height pixels of three bytes.
std::string RgbPngBytes(const std::vector<uint8_t>& rgb, int width, int height);
