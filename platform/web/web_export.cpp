// The page's "Export": the current map as SVG, OBJ or glTF text, and its canvas picture for the
// page to make a PNG of, by the same code as korvane-export's.
#include <emscripten.h>

#include <string>
#include <vector>

#include "editor/map_gltf.h"
#include "editor/map_obj.h"
#include "editor/map_picture.h"
#include "editor/map_svg.h"
#include "platform/palette.h"
#include "shell/startup_and_main_loop.h"

namespace {

std::string exported;          // kept for the page between two calls
std::vector<uint8_t> picture;  // likewise

// The current map's name without ".M3D"; "MAP" before it has one.
std::string CurrentMapName() {
  const std::string name = currentFileName.substr(0, currentFileName.find('.'));
  return name.empty() ? "MAP" : name;
}

}  // namespace

// The map's name, for the downloaded file.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvane_export_name() {
  exported = CurrentMapName();
  return exported.c_str();
}

// format 0: the SVG plan with the grid; 1: OBJ; 2: glTF (lines only, as korvane-export without
// --extrude).
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvane_export_text(int format) {
  const std::string name = CurrentMapName();
  if (format == 0) {
    exported = MapSvg(name, true);
  } else if (format == 1) {
    exported = MapObj(name, 0);
  } else {
    exported = MapGltf(name, 0, "Korvane " KORVANE_VERSION);
  }
  return exported.c_str();
}

// The canvas with the map as korvane-export's PNG holds it: 640 x 480 RGBA pixels.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* korvane_export_canvas() {
  const std::vector<uint8_t> canvas = MapCanvas(true);
  picture.resize(canvas.size() * 4);
  for (size_t i = 0; i < canvas.size(); ++i) {
    const uint32_t rgb = kPaletteRgb[canvas[i] & 15];
    picture[i * 4] = uint8_t(rgb >> 16);
    picture[i * 4 + 1] = uint8_t(rgb >> 8);
    picture[i * 4 + 2] = uint8_t(rgb);
    picture[i * 4 + 3] = 255;
  }
  return picture.data();
}
