// The plan as SVG: whole-pixel rectangles in the 16 colours, the grid as its lines' pixels and
// the walls as the runs of pixels that a map load draws.
#include "editor/map_svg.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "editor/map_picture.h"
#include "platform/palette.h"

namespace {

std::string Colour(int colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(kPaletteRgb[colour & 15]));
  return text;
}

// Text for XML character data and attributes; control characters and bytes that are not part
// of a UTF-8 sequence become '?'.
std::string XmlText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c < 0x20 || c == 0x7F || c >= 0x80) {
      out += '?';  // names are file names: plain ASCII is all the map list shows anyway
    } else {
      out += char(c);
    }
  }
  return out;
}

// One rectangle of whole pixels as a path piece, clockwise so that overlaps stay filled.
void AddRect(std::string& path, int x, int y, int width, int height) {
  path += "M" + std::to_string(x) + " " + std::to_string(y) + "h" + std::to_string(width) + "v" +
          std::to_string(height) + "h-" + std::to_string(width) + "z";
}

// The pixels of one colour in the layer as rectangles: runs of a row, and runs that repeat in
// the rows below at the same place joined into one taller rectangle.
std::string ColourPath(const std::vector<uint8_t>& layer, uint8_t colour) {
  struct Rect {
    int x, y, width, height;
  };
  std::vector<Rect> rects;
  std::map<int64_t, size_t> open;  // x * 1024 + width -> the rectangle reaching the row above
  for (int y = 0; y < kCanvasHeight; ++y) {
    std::map<int64_t, size_t> next;
    const uint8_t* row = layer.data() + size_t(y) * kCanvasWidth;
    for (int x = 0; x < kCanvasWidth;) {
      if (row[x] != colour) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kCanvasWidth && row[end] == colour) ++end;
      const int64_t key = int64_t(x) * 1024 + (end - x);
      const auto above = open.find(key);
      if (above != open.end()) {
        ++rects[above->second].height;
        next[key] = above->second;
      } else {
        next[key] = rects.size();
        rects.push_back(Rect{x, y, end - x, 1});
      }
      x = end;
    }
    open = std::move(next);
  }
  std::string path;
  for (const Rect& r : rects) AddRect(path, r.x, r.y, r.width, r.height);
  return path;
}

}  // namespace

std::string MapSvg(std::string_view name, bool grid) {
  // The walls drawn on the plain ground: every pixel that is not colour 7 belongs to them, and
  // they cover the grid wherever they lie, as on the canvas.
  const std::vector<uint8_t> layer = MapCanvas(false);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" "
      "viewBox=\"0 0 640 480\">\n<title>" +
      XmlText(name) + "</title>\n<rect width=\"640\" height=\"480\" fill=\"" + Colour(kLightGrey) +
      "\"/>\n";
  if (grid) {
    std::string path;
    for (int x = 0; x < kCanvasWidth; x += 10) AddRect(path, x, 0, 1, kCanvasHeight);
    for (int y = 0; y < kCanvasHeight; y += 10) AddRect(path, 0, y, kCanvasWidth, 1);
    svg += "<path fill=\"" + Colour(kDarkGrey) + "\" d=\"" + path + "\"/>\n";
  }
  for (int colour = 0; colour < 16; ++colour) {
    if (colour == kLightGrey) continue;
    const std::string path = ColourPath(layer, uint8_t(colour));
    if (!path.empty()) svg += "<path fill=\"" + Colour(colour) + "\" d=\"" + path + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}
