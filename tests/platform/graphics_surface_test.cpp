// The in-memory surface: exact pixels of every primitive, clipping, pages and the DRAW language.
#include "platform/graphics_surface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/map_file.h"
#include "platform/failures.h"

namespace {

constexpr int kW = kScreenWidth;
using Screen = std::vector<uint8_t>;

Screen Snapshot() {
  const uint8_t* p = surface.pixels[surface.activePage];
  return Screen(p, p + kW * surface.height);
}

int CountColour(int colour) {
  int n = 0;
  for (uint8_t p : Snapshot()) n += p == colour;
  return n;
}

// The unclipped trace from its closed form, on an unbounded canvas of which only the screen is
// kept: pixel k of the major axis at minor offset floor(k * minor / major + 3/4).
void ReferenceLine(Screen& screen, int height, int x1, int y1, int x2, int y2, uint8_t colour,
                   uint16_t style) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = x2 - x1, dy = y2 - y1, s = dy < 0 ? -1 : 1, ady = dy < 0 ? -dy : dy;
  const bool flat = ady < dx;
  const int64_t major = flat ? dx : ady, minor = flat ? ady : dx;
  for (int64_t k = 0; k <= major; ++k) {
    const int64_t q = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
    const int64_t x = flat ? x1 + k : x1 + q;
    const int64_t y = flat ? y1 + s * q : y1 + s * k;
    const bool bit = (style >> (15 - k % 16)) & 1;
    if (bit && x >= 0 && x < kW && y >= 0 && y < height) screen[y * kW + x] = colour;
  }
}

class GraphicsSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenMode(12);
    ASSERT_TRUE(DrawMacro("S4 C15 TA0"));
  }
  static int Px(int x, int y) { return GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
  static void ExpectPen(int x, int y) {
    EXPECT_EQ(surface.penX, x);
    EXPECT_EQ(surface.penY, y);
  }
};

// Failures are observed with the error handler armed, in a folder of their own since the
// handler logs to ERROR.LOG there.
class GraphicsSurfaceFailureTest : public GraphicsSurfaceTest {
 protected:
  void SetUp() override {
    GraphicsSurfaceTest::SetUp();
    oldDir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("korvane_gfx_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    errorHandlerArmed = true;
    failures_ = failureCount;
  }
  // Exactly one more failure since the last check, and it was "Illegal function call".
  void ExpectOneFailure(const std::string& what) {
    EXPECT_EQ(failureCount, failures_ + 1) << what;
    EXPECT_EQ(lastFailureCode, kIllegalFunctionCall) << what;
    failures_ = failureCount;
  }
  void TearDown() override {
    errorHandlerArmed = false;
    std::filesystem::current_path(oldDir_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path oldDir_, dir_;
  int32_t failures_ = 0;
};

TEST_F(GraphicsSurfaceTest, FillBoxClipsToTheScreenAndTakesCornersInEitherOrder) {
  FillBox(0, 0, 640, 480, 7);
  EXPECT_EQ(CountColour(7), kW * kMode12Height);
  ExpectPen(640, 480);

  FillBox(3, 2, -5, -30000, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(x, y), y <= 2 && x <= 3 ? 4 : 7) << x << "," << y;
  }
  ExpectPen(-5, -30000);
  FillBox(700, 10, 32767, 20, 1);  // wholly off the screen
  EXPECT_EQ(CountColour(4), 4 * 3);
}

TEST_F(GraphicsSurfaceTest, GridLineSetsTheWholeRow) {
  DrawLine(0, 30, 640, 30, 8);
  for (int x = 0; x < kW; ++x) EXPECT_EQ(Px(x, 30), 8);
  EXPECT_EQ(CountColour(8), kW);
  ExpectPen(640, 30);
}

TEST_F(GraphicsSurfaceTest, ShallowLineIsTracedFromTheLeftEnd) {
  const int expected[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
  for (bool reversed : {false, true}) {
    SetScreenMode(12);
    if (reversed) {
      DrawLine(4, 1, 0, 0, 9);
    } else {
      DrawLine(0, 0, 4, 1, 9);
    }
    for (auto [x, y] : expected) EXPECT_EQ(Px(x, y), 9) << x << "," << y;
    EXPECT_EQ(CountColour(9), 5);
  }
  ExpectPen(0, 0);
}

TEST_F(GraphicsSurfaceTest, StyledLineSetsOnlyTheOneBitsAndRestartsEveryCall) {
  FillBox(0, 0, 40, 2, 2);
  DrawLine(0, 0, 15, 0, 9, 4681);
  for (int x = 0; x <= 20; ++x) EXPECT_EQ(Px(x, 0), x > 0 && x <= 15 && x % 3 == 0 ? 9 : 2) << x;
  // Two calls of one pixel each: both start at bit 15.
  DrawLine(0, 1, 4, 1, 9, 0x8000);
  DrawLine(5, 1, 9, 1, 9, 0x8000);
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(Px(x, 1), x == 0 || x == 5 ? 9 : 2) << x;
  // A vertical line is traced from its first point when the x are equal.
  DrawLine(30, 2, 30, 0, 9, 0x8000);
  EXPECT_EQ(Px(30, 2), 9);
  EXPECT_EQ(Px(30, 1), 2);
  EXPECT_EQ(Px(30, 0), 2);
}

struct LineCase {
  int x1, y1, x2, y2;
  uint16_t style = kSolidLine;
};

void ExpectSameAsReference(const LineCase& c) {
  FillBox(0, 0, 639, 479, 3);
  Screen expected = Snapshot();
  ReferenceLine(expected, surface.height, c.x1, c.y1, c.x2, c.y2, 12, c.style);
  DrawLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
           static_cast<int16_t>(c.y2), 12, c.style);
  const Screen got = Snapshot();
  if (got == expected) return;
  size_t i = 0;
  while (got[i] == expected[i]) ++i;
  ADD_FAILURE() << "line (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") style "
                << c.style << ": first difference at (" << i % kW << "," << i / kW << "), got "
                << int(got[i]) << " expected " << int(expected[i]);
}

TEST_F(GraphicsSurfaceTest, LinesMatchTheClosedForm) {
  const LineCase cases[] = {
      {10, 10, 10, 10, 0xFFFF},  // one pixel
      {10, 10, 10, 10, 0x7FFF},  // one pixel, its bit clear
      {10, 10, 17, 13, 0xFFFF},  // flat
      {10, 10, 17, 3, 0xFFFF},   // flat, dy negative
      {10, 10, 13, 20, 0xFFFF},  // steep
      {13, 20, 10, 10, 0xFFFF},  // steep, given right to left
      {10, 30, 13, 20, 0xFFFF},  // steep, dy negative
      {10, 10, 20, 20, 0xFFFF},  // |dy| = dx is steep
      {20, 10, 10, 20, 0xFFFF},  // the other diagonal
      {5, 100, 5, 40, 0xFFFF},   // vertical upwards
      {100, 7, 3, 7, 0xFFFF},    // horizontal right to left
      {0, 0, 639, 479, 0xFFFF},  // corner to corner
      {639, 0, 0, 479, 0xF0F0},  // styled, corner to corner
      {0, 0, 33, 1, 0x1249},     // styled flat
      {0, 0, 2, 40, 0xAAAA},     // styled steep
      {320, 240, 30000, 240, 0xFFFF},
      {320, 240, -30000, 241, 0xFFFF},
      {320, 240, 30000, -30000, 0xFFFF},
      {-30000, 30000, 320, 240, 0xFFFF},
      {-30000, 200, 30000, 300, 0xFFFF},
      {-30000, 200, 30000, 300, 0xCCCC},
      {300, -30000, 310, 30000, 0x1249},
      {-32768, -32768, 32767, 32767, 0xFFFF},
      {-32768, 32767, 32767, -32768, 0xFFFF},
      {-32768, 479, 32767, 480, 0xFFFF},   // skims the bottom row
      {-1000, 0, 1000, -1, 0xFFFF},        // skims the top row
      {639, -30000, 640, 30000, 0xFFFF},   // skims the right column
      {-20000, -20000, -10, 300, 0xFFFF},  // passes left of the screen
      {700, 10, 30000, 20, 0xFFFF},        // wholly right of it
      {-1, 10, 0, 11, 0xFFFF},             // one-step lines across each edge
      {0, -1, 1, 0, 0xFFFF},
      {639, 10, 640, 11, 0xFFFF},
      {638, 479, 639, 480, 0xFFFF},
      {-1, -1, 0, 0, 0x7FFF},
      {-3, 5, 1, 6, 0xFFFF},
  };
  for (const LineCase& c : cases) ExpectSameAsReference(c);
}

TEST_F(GraphicsSurfaceTest, RandomLinesMatchTheClosedFormInBothModes) {
  uint32_t seed = 12345;
  auto next = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  const int ranges[][2] = {{-40, 680}, {-2000, 2000}, {-32768, 32767}};
  for (int16_t mode : {12, 9}) {
    SetScreenMode(mode);
    for (int i = 0; i < 300; ++i) {
      const auto& a = ranges[next(0, 2)];
      const auto& b = ranges[next(0, 2)];
      const LineCase c{next(a[0], a[1]), next(a[0], a[1]), next(b[0], b[1]), next(b[0], b[1]),
                       next(0, 1) ? kSolidLine : static_cast<uint16_t>(next(1, 0xFFFF))};
      ExpectSameAsReference(c);
    }
  }
}

TEST_F(GraphicsSurfaceTest, DrawBoxIsTheClippedOutline) {
  DrawBox(10, 20, 5, 12, 4);
  for (int y = 10; y <= 22; ++y) {
    for (int x = 3; x <= 12; ++x) {
      const bool inside = x >= 5 && x <= 10 && y >= 12 && y <= 20;
      const bool edge = inside && (x == 5 || x == 10 || y == 12 || y == 20);
      EXPECT_EQ(Px(x, y), edge ? 4 : 0) << x << "," << y;
    }
  }
  ExpectPen(5, 12);
  SetScreenMode(12);
  DrawBox(-10, 5, 5, 30000, 4);  // left edge and bottom edge off the screen
  EXPECT_EQ(CountColour(4), 6 + 474);
  for (int x = 0; x <= 5; ++x) EXPECT_EQ(Px(x, 5), 4);
  for (int y = 5; y < 480; ++y) EXPECT_EQ(Px(5, y), 4);
  DrawBox(-10, -10, 700, 500, 4);  // encloses the screen: nothing of it on the screen
  EXPECT_EQ(CountColour(4), 6 + 474);
}

TEST_F(GraphicsSurfaceTest, PixelsOffTheScreenAreDroppedAndReadAsMinusOne) {
  SetPixel(639, 479, 5);
  SetPixel(640, 0, 5);
  SetPixel(-1, 10, 5);
  SetPixel(0, 480, 5);
  EXPECT_EQ(CountColour(5), 1);
  ExpectPen(0, 480);
  EXPECT_EQ(Px(639, 479), 5);
  EXPECT_EQ(Px(640, 0), -1);
  EXPECT_EQ(Px(-1, 0), -1);
  EXPECT_EQ(Px(0, 480), -1);
  EXPECT_EQ(Px(0, -32768), -1);
  ExpectPen(0, 480);  // GetPixel leaves the pen
}

TEST_F(GraphicsSurfaceTest, ChangeCountMovesOncePerDrawingCall) {
  SetPen(10, 10);
  uint32_t before = surface.changeCount;
  DrawLine(0, 0, 639, 479, 1);
  EXPECT_EQ(surface.changeCount, before + 1);
  before = surface.changeCount;
  ASSERT_TRUE(DrawMacro("R10 D10 L10 U10 BM+2,2 P4,15"));
  EXPECT_EQ(surface.changeCount, before + 1);
  before = surface.changeCount;
  GetPixel(1, 1);
  SetPen(3, 3);
  EXPECT_EQ(surface.changeCount, before);
}

TEST_F(GraphicsSurfaceTest, FloodFillOfTheClearedScreenPaintsEveryPixel) {
  ClearScreen();
  FloodFill(10, 10, 7);
  EXPECT_EQ(CountColour(7), kW * kMode12Height);
  ExpectPen(10, 10);
}

TEST_F(GraphicsSurfaceTest, FloodFillFollowsAMazeOfOneColumnCorridors) {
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

TEST_F(GraphicsSurfaceTest, FloodFillReachesEveryPocketOfAComb) {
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
TEST_F(GraphicsSurfaceTest, FloodFillMatchesASearchOverRandomScreens) {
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
TEST_F(GraphicsSurfaceTest, FloodFillMatchesASearchAroundTurningShapes) {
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

TEST_F(GraphicsSurfaceTest, FloodFillIsFourConnected) {
  DrawLine(0, 0, 479, 479, 7);  // a diagonal: touching only at corners
  FloodFill(300, 10, 7);
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < kW; x += 3) EXPECT_EQ(Px(x, y), x >= y ? 7 : 0) << x << "," << y;
  }
}

TEST_F(GraphicsSurfaceTest, FloodFillSeededOnTheBorderOrOffTheScreenChangesNothing) {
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

TEST_F(GraphicsSurfaceTest, FloodFillToAnotherBorderPassesThroughThePaintColour) {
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

// The end marker of a wall: ring 0, fill 0, ring 9, fill 9, ring 1, on the grey canvas crossed
// by grid lines. Only the 7 x 7 square around the centre may change.
TEST_F(GraphicsSurfaceTest, CircleRingHoldsTheFillInside) {
  FillBox(0, 0, 639, 479, 7);
  DrawLine(0, 100, 639, 100, 8);
  DrawLine(100, 0, 100, 479, 8);
  DrawLine(0, 102, 639, 102, 8);
  const Screen before = Snapshot();
  DrawCircle(100, 100, 3, 0);
  EXPECT_EQ(Px(100, 100), 8);  // the centre is not part of the ring
  FloodFill(100, 100, 0);
  DrawCircle(100, 100, 3, 9);
  FloodFill(100, 100, 9);
  DrawCircle(100, 100, 3, 1);
  ExpectPen(100, 100);
  const Screen after = Snapshot();
  int rim = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int got = after[y * kW + x];
      if (std::abs(x - 100) > 3 || std::abs(y - 100) > 3) {
        ASSERT_EQ(got, before[y * kW + x]) << x << "," << y;
      } else if (std::abs(x - 100) <= 1 && std::abs(y - 100) <= 1) {
        EXPECT_EQ(got, 9) << x << "," << y;
      } else {
        EXPECT_TRUE(got == 9 || got == 1 || got == before[y * kW + x]) << x << "," << y;
        rim += got == 1;
      }
    }
  }
  // Every rim pixel has two rim neighbours (side or corner): a closed chain.
  for (int y = 96; y <= 104; ++y) {
    for (int x = 96; x <= 104; ++x) {
      if (after[y * kW + x] != 1) continue;
      int neighbours = 0;
      for (int v = -1; v <= 1; ++v) {
        for (int u = -1; u <= 1; ++u) neighbours += (u || v) && after[(y + v) * kW + x + u] == 1;
      }
      EXPECT_GE(neighbours, 2) << x << "," << y;
    }
  }
  EXPECT_GE(rim, 12);
}

TEST_F(GraphicsSurfaceTest, CircleIsClippedAtTheEdges) {
  DrawCircle(101, 101, 3, 1);
  const Screen whole = Snapshot();
  for (auto [cx, cy] : {std::pair{1, 1}, std::pair{638, 478}, std::pair{-2, 240}}) {
    SetScreenMode(12);
    DrawCircle(static_cast<int16_t>(cx), static_cast<int16_t>(cy), 3, 1);
    int expected = 0;
    for (int v = -3; v <= 3; ++v) {
      for (int u = -3; u <= 3; ++u) {
        const int x = cx + u, y = cy + v;
        if (x < 0 || x >= kW || y < 0 || y >= 480) continue;
        EXPECT_EQ(Px(x, y), whole[(101 + v) * kW + 101 + u]) << x << "," << y;
        expected += whole[(101 + v) * kW + 101 + u] == 1;
      }
    }
    EXPECT_EQ(CountColour(1), expected);
  }
  SetScreenMode(12);
  DrawCircle(-32768, 32767, 3, 1);
  EXPECT_EQ(CountColour(1), 0);
}

TEST_F(GraphicsSurfaceTest, SavedRectangleComesBackWhereverItIsRestored) {
  uint8_t bytes[2 * 40];
  RectBuffer buffer{bytes, 40, 0, 0};
  DrawLine(10, 10, 19, 13, 5);
  SetPixel(10, 13, 6);
  const Screen drawn = Snapshot();
  ASSERT_TRUE(SaveRect(10, 10, 19, 17, buffer));  // 10 x 8 = 80 bytes: exactly full
  EXPECT_EQ(buffer.width, 10);
  EXPECT_EQ(buffer.height, 8);
  ExpectPen(19, 17);
  FillBox(0, 0, 639, 479, 2);
  ASSERT_TRUE(RestoreRect(10, 10, buffer));
  ExpectPen(10, 10);
  ASSERT_TRUE(RestoreRect(630, 472, buffer));  // the bottom right corner
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(Px(10 + x, 10 + y), drawn[(10 + y) * kW + 10 + x]);
      EXPECT_EQ(Px(630 + x, 472 + y), drawn[(10 + y) * kW + 10 + x]);
    }
  }
  EXPECT_EQ(Px(9, 10), 2);
  EXPECT_EQ(Px(20, 17), 2);
  EXPECT_EQ(Px(10, 18), 2);
}

TEST_F(GraphicsSurfaceFailureTest, RectangleOffTheScreenOrTooBigChangesNothing) {
  uint8_t bytes[2 * 40];
  std::memset(bytes, 0xEE, sizeof bytes);
  RectBuffer buffer{bytes, 40, 0, 0};
  DrawLine(0, 0, 639, 479, 5);
  SetPen(1, 2);
  const Screen before = Snapshot();
  EXPECT_FALSE(RestoreRect(0, 0, buffer));  // nothing saved yet
  ExpectOneFailure("restore before any save");
  const int badSaves[][4] = {
      {10, 10, 19, 18},   // 90 bytes > 80
      {630, 0, 640, 1},   // one column past the right
      {0, -1, 3, 2},      // one row above
      {0, 476, 3, 480},   // one row below
      {-32768, 0, 0, 0},  // far off
  };
  for (auto [x1, y1, x2, y2] : badSaves) {
    const std::string what = "save " + std::to_string(x1) + "," + std::to_string(y1);
    EXPECT_FALSE(SaveRect(static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                          static_cast<int16_t>(x2), static_cast<int16_t>(y2), buffer))
        << what;
    ExpectOneFailure(what);
  }
  for (uint8_t b : bytes) ASSERT_EQ(b, 0xEE);
  EXPECT_EQ(buffer.width, 0);
  ExpectPen(1, 2);
  ASSERT_TRUE(SaveRect(0, 0, 9, 7, buffer));  // 10 x 8
  SetPen(1, 2);
  const int badRestores[][2] = {{631, 0}, {0, 473}, {-1, 0}, {0, -1}, {32767, 32767}};
  for (auto [x, y] : badRestores) {
    const std::string what = "restore " + std::to_string(x) + "," + std::to_string(y);
    EXPECT_FALSE(RestoreRect(static_cast<int16_t>(x), static_cast<int16_t>(y), buffer)) << what;
    ExpectOneFailure(what);
  }
  EXPECT_EQ(Snapshot(), before);
  ExpectPen(1, 2);
}

TEST_F(GraphicsSurfaceTest, ModeNineDrawsOnTheActivePageAndShowsTheVisibleOne) {
  SetScreenMode(9);
  EXPECT_EQ(surface.height, kMode9Height);
  EXPECT_EQ(surface.pageCount, 2);
  EXPECT_EQ(Px(0, 349), 0);
  EXPECT_EQ(Px(0, 350), -1);
  SetPages(1, 0);
  FillBox(0, 0, 640, 480, 14);
  DrawLine(0, 0, 639, 349, 1);
  const std::vector<uint8_t> page0(surface.pixels[0], surface.pixels[0] + kW * 480);
  const std::vector<uint8_t> page1(surface.pixels[1], surface.pixels[1] + kW * 480);
  EXPECT_EQ(page0, std::vector<uint8_t>(kW * 480, 0));
  EXPECT_EQ(std::count(page1.begin(), page1.begin() + kW * 350, 14) + 640, kW * 350);
  EXPECT_EQ(std::count(page1.begin() + kW * 350, page1.end(), 0), kW * 130);  // beyond row 349
  EXPECT_EQ(VisiblePixels(), surface.pixels[0]);
  SetPages(0, 1);  // exchanging pages changes no pixel
  EXPECT_EQ(std::vector<uint8_t>(surface.pixels[0], surface.pixels[0] + kW * 480), page0);
  EXPECT_EQ(std::vector<uint8_t>(surface.pixels[1], surface.pixels[1] + kW * 480), page1);
  EXPECT_EQ(VisiblePixels(), surface.pixels[1]);
  EXPECT_EQ(Px(5, 5), 0);  // reads the active page
  ClearScreen();           // clears the active page only
  EXPECT_EQ(std::vector<uint8_t>(surface.pixels[1], surface.pixels[1] + kW * 480), page1);
  SetScreenMode(9);  // a mode switch clears both pages and shows page 0
  EXPECT_EQ(surface.activePage, 0);
  EXPECT_EQ(surface.visiblePage, 0);
  EXPECT_EQ(std::count(surface.pixels[1], surface.pixels[1] + kW * 480, 0), kW * 480);
}

TEST_F(GraphicsSurfaceFailureTest, PagesThatTheModeLacksAreRefused) {
  SetPages(1, 0);
  ExpectOneFailure("mode 12, active page 1");
  SetPages(0, 1);
  ExpectOneFailure("mode 12, visible page 1");
  EXPECT_EQ(surface.activePage, 0);
  EXPECT_EQ(surface.visiblePage, 0);
  SetScreenMode(9);
  SetPages(2, 1);
  ExpectOneFailure("mode 9, page 2");
  SetPages(1, -1);
  ExpectOneFailure("mode 9, page -1");
  EXPECT_EQ(surface.activePage, 0);
  EXPECT_EQ(surface.visiblePage, 0);
  SetPages(1, 1);
  EXPECT_EQ(surface.activePage, 1);
  EXPECT_EQ(surface.visiblePage, 1);
  EXPECT_EQ(failureCount, failures_);
}

// DRAW texts: each is run from the pen at (100, 100) and compared with the lines it must draw.
struct MacroCase {
  const char* text;
  std::vector<LineCase> lines;  // (x1, y1)-(x2, y2) in the colour of `colour`
  int colour;
  int penX, penY;
};

TEST_F(GraphicsSurfaceTest, MacroMovesDrawTheirLines) {
  const MacroCase cases[] = {
      {"BR5", {}, 15, 105, 100},
      {"br5", {}, 15, 105, 100},
      {"R5", {{100, 100, 105, 100}}, 15, 105, 100},
      {"R", {{100, 100, 101, 100}}, 15, 101, 100},
      {"U3 D 2 ; L1;R1", {{100, 100, 100, 97}, {100, 97, 100, 99}, {100, 99, 99, 99}}, 15, 100, 99},
      {"E3F3G3H3",
       {{100, 100, 103, 97}, {103, 97, 106, 100}, {106, 100, 103, 103}, {103, 103, 100, 100}},
       15,
       100,
       100},
      {"NR5 ND5", {{100, 100, 105, 100}, {100, 100, 100, 105}}, 15, 100, 100},
      {"NBR5 D1", {{100, 100, 100, 101}}, 15, 100, 101},
      {"M+10,-5", {{100, 100, 110, 95}}, 15, 110, 95},
      {"M -3, 4", {{100, 100, 97, 104}}, 15, 97, 104},
      {"M200,50", {{100, 100, 200, 50}}, 15, 200, 50},
      {"BM+0,0 M 0,0", {{100, 100, 0, 0}}, 15, 0, 0},
      {"C4 R3", {{100, 100, 103, 100}}, 4, 103, 100},
      {"S8 R5", {{100, 100, 110, 100}}, 15, 110, 100},
      {"S20 U1 L2", {{100, 100, 100, 95}, {100, 95, 90, 95}}, 15, 90, 95},
      {"S8 M+3,-2", {{100, 100, 106, 96}}, 15, 106, 96},
      {"S8 M3,2", {{100, 100, 3, 2}}, 15, 3, 2},           // absolute M is not scaled
      {"S2 R1 D3", {{100, 100, 100, 102}}, 15, 100, 102},  // 0.5 -> 0, 1.5 -> 2
      {"S6 R1 S10 D1", {{100, 100, 102, 100}, {102, 100, 102, 102}}, 15, 102, 102},  // 2.5 -> 2
      {"TA90 R10", {{100, 100, 100, 90}}, 15, 100, 90},
      {"TA 90 U10", {{100, 100, 90, 100}}, 15, 90, 100},
      {"TA-90 R10", {{100, 100, 100, 110}}, 15, 100, 110},
      {"TA+180 E2", {{100, 100, 98, 102}}, 15, 98, 102},
      {"TA360 R4", {{100, 100, 104, 100}}, 15, 104, 100},
      {"A1 R10", {{100, 100, 100, 90}}, 15, 100, 90},
      {"A3 S8 R3", {{100, 100, 100, 106}}, 15, 100, 106},
      {"TA90 M+10,0", {{100, 100, 100, 90}}, 15, 100, 90},
      {"TA90 M150,120", {{100, 100, 150, 120}}, 15, 150, 120},
      {"TA45 R10", {{100, 100, 107, 93}}, 15, 107, 93},
      {"TA30 S8 U10", {{100, 100, 90, 83}}, 15, 90, 83},  // (-10, -17.32)
      {"BM630,10 R50 BM-100,300 R200", {{630, 10, 680, 10}, {580, 310, 780, 310}}, 15, 780, 310},
      {"S255 BR32767", {}, 15, -8156, 100},      // 100 + 2088896 pixels, wrapped to 16 bits
      {"S255 TA45 BG32767", {}, 15, 100, 5125},  // 100 + 2954145 rows, wrapped
  };
  for (const MacroCase& c : cases) {
    SetUp();
    for (const LineCase& l : c.lines) {
      DrawLine(static_cast<int16_t>(l.x1), static_cast<int16_t>(l.y1), static_cast<int16_t>(l.x2),
               static_cast<int16_t>(l.y2), static_cast<int16_t>(c.colour));
    }
    const Screen expected = Snapshot();
    SetScreenMode(12);
    SetPen(100, 100);
    EXPECT_TRUE(DrawMacro(c.text)) << c.text;
    EXPECT_TRUE(Snapshot() == expected) << c.text;
    EXPECT_EQ(surface.penX, c.penX) << c.text;
    EXPECT_EQ(surface.penY, c.penY) << c.text;
  }
}

TEST_F(GraphicsSurfaceTest, MacroStateLastsFromOneTextToTheNext) {
  SetPen(100, 100);
  ASSERT_TRUE(DrawMacro("S8 C4"));
  ASSERT_TRUE(DrawMacro("TA 90"));
  ASSERT_TRUE(DrawMacro("R2"));
  EXPECT_EQ(surface.macroScale, 8);
  EXPECT_EQ(surface.macroColour, 4);
  EXPECT_EQ(surface.macroAngle, 90);
  for (int y = 96; y <= 100; ++y) EXPECT_EQ(Px(100, y), 4);
  EXPECT_EQ(CountColour(4), 5);
  ExpectPen(100, 96);
}

TEST_F(GraphicsSurfaceTest, MacroPaintFillsAtThePen) {
  SetPen(100, 100);
  ASSERT_TRUE(DrawMacro("C2 R10 D10 L10 U10 BM+5,5 P9,2"));
  ExpectPen(105, 105);
  EXPECT_EQ(CountColour(2), 40);
  EXPECT_EQ(CountColour(9), 81);
  EXPECT_EQ(Px(101, 101), 9);
  EXPECT_EQ(Px(109, 109), 9);
  EXPECT_EQ(Px(111, 105), 0);
}

TEST_F(GraphicsSurfaceTest, MacroRunsReferencedTexts) {
  macroReferences[1] = "C3 R2";
  macroReferences[2] = "X1 D2";
  SetPen(100, 100);
  EXPECT_TRUE(DrawMacro("X2 L2"));
  EXPECT_EQ(CountColour(3), 7);
  for (int x = 100; x <= 102; ++x) EXPECT_EQ(Px(x, 100), 3);
  for (int y = 100; y <= 102; ++y) EXPECT_EQ(Px(102, y), 3);
  for (int x = 100; x <= 102; ++x) EXPECT_EQ(Px(x, 102), 3);
  ExpectPen(100, 102);
  macroReferences[1] = macroReferences[2] = {};
}

TEST_F(GraphicsSurfaceFailureTest, MalformedMacroDrawsNothingAfterTheBadCommand) {
  SetPen(100, 100);
  EXPECT_FALSE(DrawMacro("R5 Q3 D5"));
  ExpectOneFailure("R5 Q3 D5");
  EXPECT_EQ(CountColour(15), 6);
  ExpectPen(105, 100);
  macroReferences[1] = "R1 X1";  // runs itself: nesting too deep
  const char* bad[] = {"C16 R1", "S0 R1",  "S256 R1", "TA361 R1", "TA-361 R1", "A4 R1",
                       "T90 R1", "M10 R1", "M10,R1",  "M,5 R1",   "P1 R1",     "P16,1",
                       "X0",     "X9",     "X3",      "R99999",   "@"};
  for (const char* text : bad) {
    const Screen before = Snapshot();
    SetPen(200, 200);
    EXPECT_FALSE(DrawMacro(text)) << text;
    ExpectOneFailure(text);
    EXPECT_TRUE(Snapshot() == before) << text;
    ExpectPen(200, 200);
  }
  SetPen(300, 300);
  EXPECT_FALSE(DrawMacro("X1"));
  ExpectOneFailure("X1 nested");
  for (int x = 300; x <= 308; ++x) EXPECT_EQ(Px(x, 300), 15) << x;  // R1 at 8 depths, then stop
  EXPECT_EQ(Px(309, 300), 0);
  macroReferences[1] = {};
}

}  // namespace
