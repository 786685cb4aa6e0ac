// The export formats from the wall list: the canvas picture drawn off screen, its scaling, the
// 3D geometry and its coordinates, and what the OBJ, glTF and SVG texts hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/map_gltf.h"
#include "editor/map_mesh.h"
#include "editor/map_obj.h"
#include "editor/map_picture.h"
#include "editor/map_svg.h"
#include "editor/wall_list.h"
#include "platform/graphics_surface.h"
#include "platform/palette.h"
#include "support/fixtures.h"
#include "support/map_file_fixture.h"

namespace {

class MapExportTest : public ProgramTest {};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(MapExportTest, TheCanvasIsDrawnOffScreenAndTheScreenKept) {
  SetWalls({{100, 100, -10, 200, 100, -10}});
  // The viewer's mode, drawing on page 1: nothing of it may change.
  SetScreenMode(9);
  SetPages(1, 0);
  SetPixel(5, 5, kYellow);
  SetPen(17, 23);
  auto before = std::make_unique<GraphicsSurface>(surface);
  const std::vector<uint8_t> canvas = MapCanvas(true);
  EXPECT_EQ(std::memcmp(&surface, before.get(), sizeof surface), 0);
  ASSERT_EQ(canvas.size(), size_t(640 * 480));
  EXPECT_EQ(canvas[5 * 640 + 5], kLightGrey);
  EXPECT_EQ(canvas[0], kDarkGrey);                 // the grid
  EXPECT_EQ(canvas[100 * 640 + 150], kLightBlue);  // the wall's centre line
  EXPECT_EQ(canvas[99 * 640 + 150], kBlue);        // and its side
  EXPECT_EQ(MapCanvas(false)[0], kLightGrey);
}

// Paints the SVG's rectangles ("M x y h w v h h-w z" in paths of one fill) in document order,
// as a renderer draws whole-pixel rectangles, into colour numbers.
std::vector<uint8_t> PaintSvg(const std::string& svg) {
  std::vector<uint8_t> pixels(640 * 480, 255);
  for (size_t at = svg.find("fill=\"#"); at != std::string::npos;
       at = svg.find("fill=\"#", at + 1)) {
    const uint32_t rgb = uint32_t(std::stoul(svg.substr(at + 7, 6), nullptr, 16));
    int colour = 0;
    while (colour < 16 && kPaletteRgb[colour] != rgb) ++colour;
    const size_t end = svg.find('>', at);
    const size_t d = svg.find(" d=\"", at);
    if (d == std::string::npos || d > end) {  // the ground: the whole canvas
      std::fill(pixels.begin(), pixels.end(), uint8_t(colour));
      continue;
    }
    std::istringstream path(svg.substr(d + 4, svg.find('"', d + 4) - d - 4));
    char m, h, v, back, z;
    int x, y, width, height, minus;
    while (path >> m >> x >> y >> h >> width >> v >> height >> back >> minus >> z) {
      EXPECT_EQ(-minus, width);
      for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column)
          pixels[size_t(row) * 640 + size_t(column)] = uint8_t(colour);
      }
    }
  }
  return pixels;
}

TEST_F(MapExportTest, TheSvgsRectanglesAreTheCanvasPixelForPixel) {
  // Walls in every direction, crossing, meeting and past the edges, markers overlapping.
  std::mt19937 random(3);
  std::vector<WallRow> rows = {{0, 0, -10, 639, 479, -10},
                               {-20, 240, -10, 660, 250, -10},
                               {100, 100, -10, 100, 100, -10},
                               {101, 102, -10, 104, 100, -10}};
  for (int i = 0; i < 60; ++i) {
    rows.push_back({int16_t(random() % 700 - 30), int16_t(random() % 540 - 30), -10,
                    int16_t(random() % 700 - 30), int16_t(random() % 540 - 30), -10});
  }
  SetWalls(rows);
  EXPECT_EQ(PaintSvg(MapSvg("T", true)), MapCanvas(true));
  EXPECT_EQ(PaintSvg(MapSvg("T", false)), MapCanvas(false));
}

TEST(MapPicture, ThumbnailsAreFourThirdsToTheNearestRow) {
  const std::vector<std::pair<int, int>> cases = {{128, 96}, {256, 192}, {1, 1},     {2, 2},
                                                  {3, 2},    {5, 4},     {640, 480}, {4096, 3072}};
  for (const auto& [side, height] : cases) EXPECT_EQ(ThumbnailHeight(side), height) << side;
}

TEST(MapPicture, ScalingAveragesTheAreaEachPixelCovers) {
  std::vector<uint8_t> canvas(640 * 480, kLightGrey);
  // A column of white every other pixel: at half the size each pixel is half white.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; x += 2) canvas[size_t(y) * 640 + size_t(x)] = kWhite;
  }
  const std::vector<uint8_t> half = ScaledCanvas(canvas, 320, 240);
  ASSERT_EQ(half.size(), size_t(320 * 240 * 3));
  for (uint8_t channel : {half[0], half[1], half[2], half[half.size() - 1]}) {
    EXPECT_EQ(channel, (0xFF + 0xAA + 1) / 2);  // 212.5 rounds up
  }
  // At the canvas's own size the colours are the palette's; a size of 3 x 2 weighs a pixel
  // that straddles two cells by the share in each.
  const std::vector<uint8_t> same = ScaledCanvas(canvas, 640, 480);
  EXPECT_EQ(same[0], 0xFF);
  EXPECT_EQ(same[3], 0xAA);
  std::vector<uint8_t> leftWhite(640 * 480, kBlack);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 320; ++x) leftWhite[size_t(y) * 640 + size_t(x)] = kWhite;
  }
  const std::vector<uint8_t> three = ScaledCanvas(leftWhite, 3, 2);
  EXPECT_EQ(three[0], 0xFF);
  EXPECT_EQ(three[3], 0x80);  // the middle cell is half white: 127.5 rounds up
  EXPECT_EQ(three[6], 0x00);
}

TEST_F(MapExportTest, GeometryKeepsTheFilesNumbersAndSharesEnds) {
  SetWalls({{320, 240, -10, 320, 240, -10},  // a chain's start: left out
            {320, 240, -10, 370, 260, 25},   // file (0, 0, -10) to (50, 20, 25)
            {370, 260, 25, 320, 240, -10},   // back again: both ends shared
            {370, 260, 25, 370, 260, 99},    // upright: a line, but no quad
            {-32768, 0, 0, 32767, 0, 0}});   // file x wraps as the file writes it
  const MapMesh mesh = BuildMapMesh(40);
  EXPECT_EQ(mesh.zeroLength, 1);
  const std::vector<MeshPoint> points = {
      {0, -10, 0}, {50, 25, 20}, {50, 99, 20}, {32448, 0, -240}, {32447, 0, -240}};
  EXPECT_EQ(mesh.points, points);
  const std::vector<std::array<uint32_t, 2>> lines = {{0, 1}, {1, 0}, {1, 2}, {3, 4}};
  EXPECT_EQ(mesh.lines, lines);
  ASSERT_EQ(mesh.quads.size(), 3u);
  const std::array<MeshPoint, 4> quad = {MeshPoint{0, -10, 0}, MeshPoint{50, 25, 20},
                                         MeshPoint{50, 65, 20}, MeshPoint{0, 30, 0}};
  EXPECT_EQ(mesh.quads[0], quad);
  EXPECT_TRUE(BuildMapMesh(0).quads.empty());
}

TEST_F(MapExportTest, TheFilesAreNamedAfterTheMapAndHoldEachWall) {
  SetWalls({{320, 240, -10, 320, 240, -10}, {320, 240, -10, 370, 260, -10}});
  const std::string obj = MapObj("ROOM", 0);
  EXPECT_NE(obj.find("\no ROOM\n"), std::string::npos);
  EXPECT_NE(obj.find("\nv 0 -10 0\nv 50 -10 20\nl 1 2\n"), std::string::npos) << obj;
  EXPECT_EQ(Count(obj, "\nl "), 1u);
  EXPECT_EQ(Count(MapObj("ROOM", 5), "\nf "), 1u);
  // A name that would end the line or the JSON string is made harmless.
  EXPECT_NE(MapObj("a b\nc", 0).find("\no a_b_c\n"), std::string::npos);
  const std::string gltf = MapGltf("R\"1\\", 0, "test");
  EXPECT_NE(gltf.find("\"name\":\"R\\\"1\\\\\""), std::string::npos) << gltf;
  EXPECT_NE(gltf.find("\"mode\":1"), std::string::npos);
  EXPECT_NE(gltf.find("\"min\":[0,-10,0],\"max\":[50,-10,20]"), std::string::npos) << gltf;
  const std::string svg = MapSvg("a<b&c", true);
  EXPECT_NE(svg.find("<title>a&lt;b&amp;c</title>"), std::string::npos);
  SetWalls({});
  EXPECT_EQ(MapGltf("E", 0, "test").find("\"meshes\""), std::string::npos);
  EXPECT_EQ(Count(MapSvg("E", false), "<path"), 0u);
}

}  // namespace
