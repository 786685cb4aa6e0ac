// Pixels as tests expect them: on the in-memory surface, in shots, and against golden pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/png_file.h"

// One pixel a test expects: where, and its palette colour.
struct PixelAt {
  int16_t x, y, colour;
};

// Each pixel of the active page, or of a shot, has the colour given; failures name the place.
void ExpectPixels(const std::vector<PixelAt>& pixels);
void ExpectPixels(const PngIndices& shot, const std::vector<PixelAt>& pixels);

// The active page's rows of the current mode, and how many of its pixels have the colour.
std::vector<uint8_t> Snapshot();
int CountColour(int colour);

// Reads any PNG (palette or true colour) and maps every pixel to its colour number.
// False with a reason in error when the file cannot be read or a pixel is not a palette colour.
bool ReadPngIndices(const std::string& path, PngIndices& picture, std::string& error);

// A shot as palette indices; an empty picture (width 0) with the reason on stderr on failure.
PngIndices LoadShot(const std::string& path);
// The colour of one pixel of a shot (which must hold it).
uint8_t Pixel(const PngIndices& shot, int x, int y);

// Compares width x height pixels with the golden picture at path. A missing golden is written
// and the test fails, so goldens are only ever made on purpose; on a difference this run's
// picture is written beside the build as NAME.actual.png. The first difference is reported at
// its place in the picture plus (originX, originY).
void ExpectGolden(const uint8_t* pixels, int width, int height, const std::string& path,
                  int originX = 0, int originY = 0);
