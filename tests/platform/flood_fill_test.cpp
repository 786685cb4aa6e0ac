// The flood fill: 4-connected fills that reach every pocket, against a plain search.
#include "platform/flood_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/graphics_surface.h"
#include "support/fixtures.h"

namespace {

constexpr int kW = kScreenWidth;
using Screen = std::vector<uint8_t>;

class FloodFillTest : public SurfaceTest {};

TEST_F(FloodFillTest, OfTheClearedScreenPaintsEveryPixel) {
  ClearScreen();
  FloodFill(10, 10, 7);
  EXPECT_EQ(CountColour(7), kW * kMode12Height);
  ExpectPen(10, 10);
}

TEST_F(FloodFillTest, FollowsAMazeOfOneColumnCorridors) {
  // Walls in every odd column, open alternately at the top and the bottom: one corridor that
  // snakes through 320 columns, the most runs a screen can hold.
  for (int x = 1; x < kW; x += 2) {
    DrawLine(x, x % 4 == 1 ? 1 : 0, x, x % 4 == 1 ? 479 : 478, 6);
  }
  const int walls = CountColour(6);
  FloodFill(0, 479, 6);
  EXPECT_EQ(CountColour(6), kW * kMode12Height);
  EXPECT_EQ(walls, 320 * 479);
  // Pixel rows: one pixel walls in every odd row, open at alternate ends.
  SetScreenMode(12);
  for (int y = 1; y < 480; y += 2) DrawLine(y % 4 == 1 ? 1 : 0, y, y % 4 == 1 ? 639 : 638, y, 6);
  FloodFill(639, 478, 6);
  EXPECT_EQ(CountColour(6), kW * kMode12Height);
}

TEST_F(FloodFillTest, ReachesEveryPocketOfAComb) {
  // One-pixel pockets in row 100, open only upwards, between teeth in every odd column.
  DrawLine(0, 101, 639, 101, 4);
  for (int x = 1; x < kW; x += 2) SetPixel(static_cast<int16_t>(x), 100, 4);
  FloodFill(5, 5, 9, 4);
  for (int x = 0; x < kW; x += 2) EXPECT_EQ(Px(x, 100), 9) << x;
  EXPECT_EQ(CountColour(9), kW * 100 + 320);
  EXPECT_EQ(Px(0, 102), 0);
}

// The active page after filling from a seed that is not of the border colour, by a plain
// breadth-first search over 4-neighbours; `reached` pixels.
Screen SearchFill(int sx, int sy, uint8_t paint, uint8_t border, int& reached) {
  const int height = surface.height;
  const uint8_t* page = surface.pixels[surface.activePage];
  Screen result = Snapshot();
  std::vector<uint8_t> seen(kW * height, 0);
  std::vector<int> queue{sy * kW + sx};
  seen[queue[0]] = 1;
  for (size_t q = 0; q < queue.size(); ++q) {
    const int i = queue[q], x = i % kW, y = i / kW;
    result[i] = paint;
    const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (auto [nx, ny] : around) {
      const int j = ny * kW + nx;
      if (nx < 0 || nx >= kW || ny < 0 || ny >= height || seen[j] || page[j] == border) continue;
      seen[j] = 1;
      queue.push_back(j);
    }
  }
  reached = static_cast<int>(queue.size());
  return result;
}

// Fills of random screens against a plain breadth-first search over 4-neighbours.
TEST_F(FloodFillTest, MatchesASearchOverRandomScreens) {
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  struct Round {
    int percentBorder;
    uint8_t paint, border;
  };
  for (const Round& r : {Round{30, 4, 4}, Round{37, 4, 4}, Round{30, 9, 4}, Round{37, 9, 4}}) {
    uint8_t* page = surface.pixels[surface.activePage];
    for (int i = 0; i < kW * 480; ++i) {
      // The border colour, else now and then the paint colour, else 0, 1 or 2.
      const bool border = static_cast<int>(next(100)) < r.percentBorder;
      const bool paint = next(4) == 0 && r.paint != r.border;
      page[i] = border ? r.border : paint ? r.paint : static_cast<uint8_t>(next(3));
    }
    // A seed inside a large region, so that the fill winds through most of the screen.
    int sx = 0, sy = 0, reached = 0;
    Screen expected;
    for (int tries = 0; reached < 20000; ++tries) {
      ASSERT_LT(tries, 100) << "no large region";
      sx = static_cast<int>(next(kW));
      sy = static_cast<int>(next(480));
      if (page[sy * kW + sx] != r.border) expected = SearchFill(sx, sy, r.paint, r.border, reached);
    }
    FloodFill(static_cast<int16_t>(sx), static_cast<int16_t>(sy), r.paint, r.border);
    EXPECT_TRUE(Snapshot() == expected)
        << r.percentBorder << "% border, paint " << int(r.paint) << ", " << reached << " reached";
  }
}

// Shapes where the fill turns back on itself: a U filled from the tip of one arm climbs the
// other arm from a run wider than its parent, and open rows are crossed as whole-row blocks
// that end at a row with a stop. Each against the search, with the border as paint colour and
// with another paint colour (the 9 patches are then painted over as well).
TEST_F(FloodFillTest, MatchesASearchAroundTurningShapes) {
  struct Box {
    int x1, y1, x2, y2, colour;
  };
  struct Shape {
    const char* name;
    int mode;
    std::vector<Box> boxes;
    int sx, sy;
  };
  const std::vector<Box> wall = {
      {0, 200, 299, 200, 4}, {301, 200, 639, 200, 4}, {50, 50, 80, 50, 9}};
  const std::vector<Box> u = {{0, 0, 639, 479, 4},
                              {100, 100, 120, 300, 0},
                              {100, 300, 300, 320, 0},
                              {280, 100, 300, 300, 0}};
  const std::vector<Box> n = {{0, 0, 639, 479, 4},
                              {100, 100, 300, 120, 0},
                              {100, 120, 120, 300, 0},
                              {280, 120, 300, 300, 0}};
  const Shape shapes[] = {
      {"wall with a gap, from above", 12, wall, 10, 10},
      {"wall with a gap, from the bottom corner", 12, wall, 639, 479},
      {"one stop pixel mid-screen", 12, {{320, 240, 320, 240, 4}, {0, 100, 639, 100, 9}}, 0, 0},
      {"U from the tip of its left arm", 12, u, 110, 100},
      {"U from the tip of its right arm", 12, u, 290, 100},
      {"upside-down U from the foot of its left arm", 12, n, 110, 300},
      {"upside-down U from the foot of its right arm", 12, n, 290, 300},
      {"wall with a gap in mode 9, page 1", 9, wall, 10, 340},
      // Whole rows end at a row whose first stop is at either end of the row or of a block of
      // 128 pixels, seen from above and from below.
      {"stop at the row's start, from above", 12, {{0, 300, 0, 300, 4}}, 5, 5},
      {"stop at the row's start, from below", 12, {{0, 300, 0, 300, 4}}, 5, 470},
      {"stop at the row's end, from above", 12, {{639, 300, 639, 300, 4}}, 5, 5},
      {"stop at the row's end, from below", 12, {{639, 300, 639, 300, 4}}, 5, 470},
      {"stops at a block's ends, from above", 12, {{127, 300, 128, 300, 4}}, 5, 5},
      {"stops at a block's ends, from below", 12, {{127, 300, 128, 300, 4}}, 5, 470},
      {"stops in two blocks, from below",
       12,
       {{200, 300, 200, 300, 4}, {500, 300, 520, 300, 4}},
       5,
       470},
      {"stops in the rows beside the seed", 12, {{3, 9, 3, 9, 4}, {600, 11, 600, 11, 4}}, 10, 10},
      {"stops in the first and last rows",
       12,
       {{10, 0, 10, 0, 4}, {630, 479, 630, 479, 4}},
       0,
       240},
  };
  for (const Shape& shape : shapes) {
    for (const uint8_t paint : {4, 9}) {
      SetScreenMode(static_cast<int16_t>(shape.mode));
      if (shape.mode == 9) SetPages(1, 1);
      for (const Box& b : shape.boxes) {
        FillBox(static_cast<int16_t>(b.x1), static_cast<int16_t>(b.y1), static_cast<int16_t>(b.x2),
                static_cast<int16_t>(b.y2), static_cast<int16_t>(b.colour));
      }
      int reached = 0;
      const Screen expected = SearchFill(shape.sx, shape.sy, paint, 4, reached);
      FloodFill(static_cast<int16_t>(shape.sx), static_cast<int16_t>(shape.sy), paint, 4);
      EXPECT_TRUE(Snapshot() == expected) << shape.name << ", paint " << int(paint);
      if (shape.mode == 9) {  // rows past the mode's height and the other page stay as they were
        const uint8_t* page1 = surface.pixels[1];
        EXPECT_EQ(std::count(page1 + kW * kMode9Height, page1 + kW * 480, 0), kW * 130);
        EXPECT_EQ(std::count(surface.pixels[0], surface.pixels[0] + kW * 480, 0), kW * 480);
      }
    }
  }
}

TEST_F(FloodFillTest, IsFourConnected) {
  DrawLine(0, 0, 479, 479, 7);  // a diagonal: touching only at corners
  FloodFill(300, 10, 7);
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < kW; x += 3) EXPECT_EQ(Px(x, y), x >= y ? 7 : 0) << x << "," << y;
  }
}

TEST_F(FloodFillTest, SeededOnTheBorderOrOffTheScreenChangesNothing) {
  DrawBox(10, 10, 20, 20, 5);
  const Screen before = Snapshot();
  FloodFill(10, 15, 5);     // on the ring, border = paint
  FloodFill(15, 10, 3, 5);  // on the ring, other paint
  FloodFill(-1, 15, 3);
  FloodFill(640, 15, 3);
  FloodFill(15, 480, 3);
  EXPECT_EQ(Snapshot(), before);
  ExpectPen(15, 480);
}

TEST_F(FloodFillTest, ToAnotherBorderPassesThroughThePaintColour) {
  DrawBox(100, 100, 200, 150, 4);
  DrawLine(150, 101, 150, 149, 9);  // splits the inside with the paint colour
  SetPixel(120, 120, 2);
  FloodFill(110, 110, 9, 4);
  for (int y = 95; y <= 155; ++y) {
    for (int x = 95; x <= 205; ++x) {
      const bool ring = (x == 100 || x == 200) && y >= 100 && y <= 150;
      const bool ringRow = (y == 100 || y == 150) && x >= 100 && x <= 200;
      const bool inside = x > 100 && x < 200 && y > 100 && y < 150;
      EXPECT_EQ(Px(x, y), ring || ringRow ? 4 : inside ? 9 : 0) << x << "," << y;
    }
  }
}

}  // namespace
