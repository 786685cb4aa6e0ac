// The wall list's canvas as a picture: drawn as a map load draws it, without touching the
// screen, and scaled down (or up) for thumbnails.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 480;

// The 640 x 480 colour numbers of the canvas as LoadMap leaves it for the wall list: colour 7,
// the grid when grid is true, then every wall with its markers. The screen (both pages, the
// mode, the pen) is put back as it was.
std::vector<uint8_t> MapCanvas(bool grid);

// The size a picture of the canvas takes to fit side x side: side wide and three quarters of it
// high (to the nearest row, at least one).
int ThumbnailHeight(int side);
// The canvas's colours as 8-bit RGB, width x height, each pixel the average of the canvas area
// it covers (each canvas pixel counted by the share of it that falls in), rounded to nearest.
std::vector<uint8_t> ScaledCanvas(const std::vector<uint8_t>& canvas, int width, int height);
