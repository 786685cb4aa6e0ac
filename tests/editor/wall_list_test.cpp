// Wall chains placed with scripted clicks, snapping, the closing square, the full list, and the
// exact pixels of markers, strokes, the grid and New.
#include "editor/wall_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/buttons.h"
#include "widgets/tool_window.h"

namespace {

// A grey screen with the pointer shown, no chain open, snapping off; beeps go to a trace.
class WallListTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    headless.tracePath = folder + "/trace";
    FillBox(0, 0, 639, 479, 7);
    MouseShow();
    checkBoxTable[1].state = "-1";
    nextCheckBox = 2;
  }
  void TearDown() override {
    checkBoxTable[1].state.clear();
    ProgramTest::TearDown();
  }

  // One press and release of the left button at (x, y), handled as the main loop would.
  void Click(int x, int y) {
    Script("move " + std::to_string(x) + " " + std::to_string(y) +
           "\npress left\nhold 2\nrelease left\n");
    PlaceWallPoint();
    EXPECT_EQ(pointer.hideLevel, 0);
    EXPECT_EQ(MouseStatus().left, 0);  // returned only after the release
  }
  std::string Beeps() { return ReadFile(folder + "/trace"); }
};

TEST_F(WallListTest, StartValues) {
  walls.nextWall = 9;
  chain.startNewChain = 0;
  walls.z1[500] = 3;
  ResetWallList();
  EXPECT_EQ(walls.nextWall, 1);
  EXPECT_EQ(chain.startNewChain, 1);
  for (int i = 1; i <= kMaxWalls; ++i) {
    ASSERT_EQ(walls.z1[i], -10);
    ASSERT_EQ(walls.z2[i], -10);
  }
}

TEST_F(WallListTest, TriangleGivesFourWallsAndOneBeep) {
  Click(100, 100);
  Click(200, 100);
  Click(150, 200);
  Click(102, 103);  // within the closing square
  EXPECT_EQ(ListedWalls(), (std::vector<WallRow>{{100, 100, -10, 100, 100, -10},
                                                 {100, 100, -10, 200, 100, -10},
                                                 {200, 100, -10, 150, 200, -10},
                                                 {150, 200, -10, 100, 100, -10}}));
  EXPECT_EQ(chain.startNewChain, 1);
  EXPECT_EQ(chain.lastX, 150);  // closing leaves lastPoint alone
  EXPECT_EQ(chain.lastY, 200);
  EXPECT_EQ(Beeps(), "beep 300 0.1\n");
  // The marker of the closing point sits on chainStart, not where the click was.
  ExpectPixels({{100, 100, 9}, {103, 100, 1}, {105, 103, 7}, {105, 104, 7}});
  Click(300, 300);  // the next click begins a new chain
  EXPECT_EQ(walls.nextWall, 6);
  EXPECT_EQ(ListedWalls().back(), (WallRow{300, 300, -10, 300, 300, -10}));
}

TEST_F(WallListTest, ClosingSquareIsThreePixelsEachWay) {
  struct Case {
    int dx, dy;
    bool closes;
  };
  const Case cases[] = {{3, 3, true},  {-3, -3, true}, {3, -3, true},  {0, 0, true},
                        {4, 0, false}, {0, 4, false},  {-4, 0, false}, {0, -4, false},
                        {4, 4, false}, {-3, 4, false}};
  for (const Case& c : cases) {
    ResetWallList();
    Click(300, 200);
    Click(400, 250);
    Click(300 + c.dx, 200 + c.dy);
    EXPECT_EQ(chain.startNewChain, c.closes ? 1 : 0) << c.dx << "," << c.dy;
    const WallRow expected =
        c.closes ? WallRow{400, 250, -10, 300, 200, -10}
                 : WallRow{400, 250, -10, int16_t(300 + c.dx), int16_t(200 + c.dy), -10};
    EXPECT_EQ(ListedWalls().back(), expected) << c.dx << "," << c.dy;
  }
}

TEST_F(WallListTest, SecondClickOnTheStartClosesAtOnce) {
  Click(50, 60);
  Click(50, 60);
  EXPECT_EQ(ListedWalls(),
            (std::vector<WallRow>{{50, 60, -10, 50, 60, -10}, {50, 60, -10, 50, 60, -10}}));
  EXPECT_EQ(chain.startNewChain, 1);
}

TEST_F(WallListTest, SnappingTiesGoToEven) {
  struct Case {
    int x, y, snappedX, snappedY;
  };
  const Case cases[] = {{15, 25, 20, 20},     {5, 35, 0, 40},       {4, 6, 0, 10},
                        {635, 475, 640, 480}, {639, 479, 640, 480}, {634, 474, 630, 470},
                        {0, 0, 0, 0},         {45, 55, 40, 60}};
  checkBoxTable[1].state = " 1";
  for (const Case& c : cases) {
    ResetWallList();
    Click(c.x, c.y);
    EXPECT_EQ(walls.x1[1], c.snappedX) << c.x;
    EXPECT_EQ(walls.y1[1], c.snappedY) << c.y;
  }
  checkBoxTable[1].state = "-1";
  ResetWallList();
  Click(15, 25);
  EXPECT_EQ(walls.x1[1], 15);
  EXPECT_EQ(walls.y1[1], 25);
}

TEST_F(WallListTest, WithSnappingOnlyTheStartItselfCloses) {
  checkBoxTable[1].state = " 1";
  Click(100, 100);
  Click(200, 100);
  Click(103, 103);  // snaps to (100, 100)
  EXPECT_EQ(chain.startNewChain, 1);
  Click(100, 100);
  Click(200, 100);
  Click(106, 100);  // snaps to (110, 100): 10 off
  EXPECT_EQ(chain.startNewChain, 0);
}

TEST_F(WallListTest, NewMapKeepsTheChainAndTheHeights) {
  walls.z1[2] = 25;
  walls.z2[2] = 30;
  Click(100, 100);
  Click(200, 100);
  toolWindow.visible = 1;
  NewMap();
  EXPECT_EQ(walls.nextWall, 1);
  EXPECT_EQ(toolWindow.visible, -1);
  EXPECT_EQ(pointer.hideLevel, 0);
  EXPECT_EQ(walls.z1[2], 25);
  Click(200, 200);  // still open: a wall from the old last point
  Click(300, 200);
  EXPECT_EQ(ListedWalls(),
            (std::vector<WallRow>{{200, 100, -10, 200, 200, -10}, {200, 200, 25, 300, 200, 30}}));
}

TEST_F(WallListTest, FullListIgnoresTheClickWithALowBeep) {
  for (int i = 1; i <= kMaxWalls; ++i) {
    walls.x1[i] = walls.y1[i] = walls.x2[i] = walls.y2[i] = static_cast<int16_t>(i);
  }
  walls.nextWall = kMaxWalls + 1;
  chain.startNewChain = 0;
  chain.lastX = chain.lastY = 10;
  const WallList listBefore = walls;
  const ChainState chainBefore = chain;
  std::vector<uint8_t> screenBefore(surface.pixels[0],
                                    surface.pixels[0] + sizeof surface.pixels[0]);
  Click(300, 300);
  EXPECT_EQ(std::memcmp(&walls, &listBefore, sizeof walls), 0);
  EXPECT_EQ(std::memcmp(&chain, &chainBefore, sizeof chain), 0);
  EXPECT_TRUE(std::equal(screenBefore.begin(), screenBefore.end(), surface.pixels[0]));
  EXPECT_EQ(Beeps(), "beep 37 1\n");
}

// Slot 500 is the last that a click fills; then the list is full.
TEST_F(WallListTest, TheLastSlotTakesAClickThenTheListIsFull) {
  walls.nextWall = kMaxWalls;  // slots 1 .. 499 in use, a chain open at (10, 10)
  chain.startNewChain = 0;
  chain.lastX = chain.lastY = 10;
  Click(300, 300);
  EXPECT_EQ(walls.nextWall, kMaxWalls + 1);
  EXPECT_EQ(ListedWalls().back(), (WallRow{10, 10, -10, 300, 300, -10}));
  EXPECT_EQ(Beeps(), "");
  Click(400, 400);
  EXPECT_EQ(walls.nextWall, kMaxWalls + 1);
  EXPECT_EQ(Beeps(), "beep 37 1\n");
}

TEST_F(WallListTest, VertexMarkerIsABlueDiscWithADarkRim) {
  DrawGrid(10, 10);
  DrawLine(40, 45, 60, 55, 1);  // a line through it is painted over too
  DrawVertexMarker(50, 50);
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (dx * dx + dy * dy <= 4) {
        EXPECT_EQ(GetPixel(50 + dx, 50 + dy), 9) << dx << "," << dy;
      }
    }
  }
  for (auto [x, y] : {std::pair{53, 50}, {47, 50}, {50, 53}, {50, 47}}) {
    EXPECT_EQ(GetPixel(x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(GetPixel(54, 50), 8);  // the grid line goes on outside
  EXPECT_EQ(GetPixel(54, 51), 7);
}

// Which colour a horizontal or vertical wall's centre shows tells the order of its lines: the
// closing stroke's rim lines cover its centre line.
TEST_F(WallListTest, StrokeOrderDecidesTheCentreColour) {
  struct Case {
    StrokeOrder order;
    int16_t centre;
  };
  const Case cases[] = {
      {StrokeOrder::kExtending, 9}, {StrokeOrder::kClosing, 1}, {StrokeOrder::kLoading, 9}};
  for (const Case& c : cases) {
    FillBox(0, 0, 639, 479, 7);
    DrawWallStroke(c.order, 105, 105, 205, 105);
    DrawWallStroke(c.order, 305, 105, 305, 205);
    EXPECT_EQ(GetPixel(155, 105), c.centre);
    EXPECT_EQ(GetPixel(305, 155), c.centre);
    ExpectPixels({
        {155, 104, 1},
        {155, 106, 1},
        {155, 103, 7},
        {104, 105, 1},  // the sideways lines reach one past each end
        {206, 105, 1},
        {207, 105, 7},
        {304, 155, 1},
        {306, 155, 1},
        {305, 206, 1},
    });
  }
}

TEST_F(WallListTest, ExtendingClickDrawsTheStrokeThenTheMarker) {
  Click(105, 105);
  EXPECT_EQ(GetPixel(105, 105), 9);  // the first point gets a marker and no line
  EXPECT_EQ(GetPixel(112, 105), 7);
  Click(205, 105);
  ExpectPixels({
      {155, 105, 9},
      {155, 104, 1},
      {205, 104, 9},  // the new point's marker lies on top of the stroke
      {105, 104, 1},  // the old marker is under it
      {208, 105, 1},
  });
}

TEST_F(WallListTest, GridLinesEveryStep) {
  DrawGrid(10, 10);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int expected = (x % 10 == 0 || y % 10 == 0) ? 8 : 7;
      if (GetPixel(x, y) != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  FillBox(0, 0, 639, 479, 7);
  DrawGrid(7, 100);
  ExpectPixels({{637, 1, 8}, {636, 1, 7}, {1, 400, 8}, {1, 401, 7}});
}

TEST_F(WallListTest, NewMapWipesTheScreenToTheGrid) {
  FillBox(5, 10, 105, 210, 15);  // where the tool window is
  DrawVertexMarker(300, 300);
  NewMap();
  for (auto [x, y] : {std::pair{50, 50}, {55, 55}, {300, 300}, {301, 301}, {639, 479}}) {
    EXPECT_EQ(GetPixel(x, y), (x % 10 == 0 || y % 10 == 0) ? 8 : 7) << x << "," << y;
  }
}

}  // namespace
