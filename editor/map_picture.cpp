// The canvas of the wall list drawn off screen, and its area-averaged scaling.
#include "editor/map_picture.h"

#include <algorithm>
#include <memory>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/graphics_surface.h"
#include "platform/palette.h"

namespace {

// For each output cell along one axis, the source cells it covers with their overlaps, counted
// in units of 1/outputs of a source cell (so each output cell's overlaps add up to sources).
struct Span {
  int first;
  std::vector<int> weights;
};
std::vector<Span> Spans(int sources, int outputs) {
  std::vector<Span> spans(static_cast<size_t>(outputs));
  for (int o = 0; o < outputs; ++o) {
    // Output cell o covers [o * sources, (o + 1) * sources) in these units; source cell s
    // covers [s * outputs, (s + 1) * outputs).
    const int64_t low = int64_t(o) * sources, high = int64_t(o + 1) * sources;
    const int first = int(low / outputs);
    spans[size_t(o)].first = first;
    for (int s = first; s < sources && int64_t(s) * outputs < high; ++s) {
      const int64_t from = std::max<int64_t>(low, int64_t(s) * outputs);
      const int64_t to = std::min<int64_t>(high, int64_t(s + 1) * outputs);
      spans[size_t(o)].weights.push_back(int(to - from));
    }
  }
  return spans;
}

}  // namespace

std::vector<uint8_t> MapCanvas(bool grid) {
  // The whole surface is kept aside and put back, so that the editor's screen never shows this.
  auto kept = std::make_unique<GraphicsSurface>(surface);
  surface.mode = 12;
  surface.height = kMode12Height;
  surface.pageCount = 1;
  surface.activePage = 0;
  surface.visiblePage = 0;
  FillBox(0, 0, kScreenWidth, kMode12Height, kLightGrey);
  if (grid) DrawGrid(10, 10);
  const int count = std::min<int>(walls.nextWall - 1, kMaxWalls);
  for (int i = 1; i <= count; ++i) DrawMapWall(int16_t(i));
  std::vector<uint8_t> picture(surface.pixels[0], surface.pixels[0] + kCanvasWidth * kCanvasHeight);
  surface = *kept;
  return picture;
}

int ThumbnailHeight(int side) {
  // side * 3 / 4 to the nearest whole row; a quarter is never a tie.
  return std::max(1, (side * 3 + 2) / 4);
}

std::vector<uint8_t> ScaledCanvas(const std::vector<uint8_t>& canvas, int width, int height) {
  const std::vector<Span> columns = Spans(kCanvasWidth, width);
  const std::vector<Span> rows = Spans(kCanvasHeight, height);
  // Every output pixel's weights add up to kCanvasWidth * kCanvasHeight.
  const int64_t total = int64_t(kCanvasWidth) * kCanvasHeight;
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    const Span& row = rows[size_t(y)];
    for (int x = 0; x < width; ++x) {
      const Span& column = columns[size_t(x)];
      int64_t sum[3] = {0, 0, 0};
      for (size_t j = 0; j < row.weights.size(); ++j) {
        const uint8_t* line = canvas.data() + size_t(row.first + int(j)) * kCanvasWidth;
        for (size_t i = 0; i < column.weights.size(); ++i) {
          const uint32_t rgb = kPaletteRgb[line[size_t(column.first) + i] & 15];
          const int64_t weight = int64_t(row.weights[j]) * column.weights[i];
          sum[0] += weight * ((rgb >> 16) & 0xFF);
          sum[1] += weight * ((rgb >> 8) & 0xFF);
          sum[2] += weight * (rgb & 0xFF);
        }
      }
      uint8_t* pixel = out.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
      for (int c = 0; c < 3; ++c) pixel[c] = uint8_t((sum[c] + total / 2) / total);
    }
  }
  return out;
}
