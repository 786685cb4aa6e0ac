// The picture's place in a window: whole factors, centring, and the rows of both modes.
#include "platform/picture_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics_surface.h"

TEST(PicturePlace, LargestWholeFactorCentred) {
  struct Case {
    int width, height, factor, left, top;
  } cases[] = {
      {640, 480, 1, 0, 0},     {900, 500, 1, 130, 10},    {1279, 959, 1, 319, 239},
      {1280, 960, 2, 0, 0},    {1600, 1200, 2, 160, 120}, {1920, 1080, 2, 320, 60},
      {1280, 1024, 2, 0, 32},  {3840, 2160, 4, 640, 120}, {2000, 481, 1, 680, 0},
      {600, 400, 1, -20, -40},  // smaller than the screen: the frame overhangs both sides
      {0, 0, 1, -320, -240},
  };
  for (const Case& c : cases) {
    PicturePlace p = PlaceInOutput(c.width, c.height);
    EXPECT_EQ(p.factor, c.factor) << c.width << " x " << c.height;
    EXPECT_EQ(p.left, c.left) << c.width << " x " << c.height;
    EXPECT_EQ(p.top, c.top) << c.width << " x " << c.height;
    EXPECT_EQ(p.width, 640 * c.factor);
    EXPECT_EQ(p.height, 480 * c.factor);
  }
}

// Every row of the 480-row mode is exactly factor frame rows tall.
TEST(PicturePlace, Mode12RowsAreWholeFactors) {
  for (int factor = 1; factor <= 5; ++factor) {
    for (int r = 0; r < 480 * factor; ++r) {
      ASSERT_EQ(SourceRow(r, kMode12Height, factor), r / factor) << r << " at " << factor;
    }
    for (int y = 0; y <= 480; ++y) ASSERT_EQ(FirstFrameRow(y, kMode12Height, factor), y * factor);
  }
}

// The 350 rows fill the whole 4:3 frame in order, each as tall as the others or one frame row
// taller, and the frame row the pointer is on names the row drawn there.
TEST(PicturePlace, Mode9RowsFillTheFrameEvenly) {
  for (int factor = 1; factor <= 5; ++factor) {
    const int frameRows = 480 * factor;
    const int shortest = frameRows / 350;
    std::vector<int> heights(350, 0);
    for (int r = 0; r < frameRows; ++r) {
      int y = SourceRow(r, kMode9Height, factor);
      ASSERT_GE(y, 0);
      ASSERT_LT(y, 350);
      if (r > 0) {
        ASSERT_LE(y - SourceRow(r - 1, kMode9Height, factor), 1) << r;
      }
      heights[size_t(y)]++;
    }
    int taller = 0;
    for (int y = 0; y < 350; ++y) {
      ASSERT_TRUE(heights[size_t(y)] == shortest || heights[size_t(y)] == shortest + 1)
          << "row " << y << " is " << heights[size_t(y)] << " rows tall at factor " << factor;
      taller += heights[size_t(y)] > shortest;
      int first = FirstFrameRow(y, kMode9Height, factor);
      ASSERT_EQ(SourceRow(first, kMode9Height, factor), y);
      ASSERT_EQ(FirstFrameRow(y + 1, kMode9Height, factor) - first, heights[size_t(y)]);
    }
    EXPECT_EQ(taller, frameRows - 350 * shortest) << factor;
    EXPECT_EQ(FirstFrameRow(350, kMode9Height, factor), frameRows);
  }
  // Beyond the frame the first and last rows answer.
  EXPECT_EQ(SourceRow(-5, kMode9Height, 2), 0);
  EXPECT_EQ(SourceRow(960, kMode9Height, 2), 349);
}
