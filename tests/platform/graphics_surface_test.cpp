// The in-memory surface: exact pixels of every primitive, clipping, pages and saved rectangles.
#include "platform/graphics_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw_macro.h"
#include "platform/flood_fill.h"
#include "support/fixtures.h"

namespace {

constexpr int kW = kScreenWidth;
using Screen = std::vector<uint8_t>;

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

class GraphicsSurfaceTest : public SurfaceTest {};
class GraphicsSurfaceFailureTest : public SurfaceFailureTest {};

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

// Solid lines are set a run at a time (and the shortest pixel by pixel): fans of lines from a
// few centres to the points around a square meet every run length and remainder, lengths on
// both sides of the short-line limit, and ends off the screen that enter it partway through a
// run, each against the closed form.
TEST_F(GraphicsSurfaceTest, FansOfLinesMatchTheClosedForm) {
  struct Fan {
    int cx, cy, reach, step;
  };
  const Fan fans[] = {
      {320, 240, 46, 3},   {320, 240, 47, 5},   {320, 240, 48, 7},
      {320, 240, 49, 4},   {320, 240, 300, 13}, {100, 400, 700, 29},
      {-37, 200, 400, 17}, {700, -20, 900, 31}, {320, 240, 32767, 2047},
  };
  for (const Fan& f : fans) {
    for (int i = -f.reach; i <= f.reach; i += f.step) {
      for (const auto& [ex, ey] : {std::pair{i, -f.reach}, std::pair{i, f.reach},
                                   std::pair{-f.reach, i}, std::pair{f.reach, i}}) {
        const int x2 = std::clamp(f.cx + ex, -32768, 32767);
        const int y2 = std::clamp(f.cy + ey, -32768, 32767);
        ExpectSameAsReference({f.cx, f.cy, x2, y2});
      }
    }
  }
}

// One end on the screen and the other at +-30000 on one axis, as the viewer's projection throws
// them: the trace enters the screen tens of thousands of pixels along, often for a few pixels.
TEST_F(GraphicsSurfaceTest, LinesFromFarOffMatchTheClosedForm) {
  uint32_t seed = 11;
  auto next = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int i = 0; i < 400; ++i) {
    const int nx = next(0, kW - 1), ny = next(0, 479);
    const int edge = next(0, 1) ? 30000 : -30000, along = next(-30000, 30000);
    const bool onX = next(0, 1) == 1;
    const int fx = onX ? edge : along, fy = onX ? along : edge;
    ExpectSameAsReference(next(0, 1) ? LineCase{nx, ny, fx, fy} : LineCase{fx, fy, nx, ny});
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
      {0, 0, 80, 0},      // 81 bytes: one more than the buffer holds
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
  EXPECT_EQ(Raised(), 0);
}

}  // namespace
