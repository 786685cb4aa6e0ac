// Whole sessions of the 3D view through the headless harness: the 3D button, the picture of the
// first frames, the keys, the way back to the editor, and a temporary map that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

// The 3D button of the window at its start place: (5, 10) + (60, 55), 35 x 25.
std::string Press3D() { return Click(82, 77); }
// Hides the window, draws the wall (320, 240)-(420, 240) and shows the window again.
std::string DrawOneWall() {
  return RightClick() + Click(320, 240) + Click(420, 240) + RightClick();
}

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

class ViewerSession : public SessionTest {
 protected:
  static std::vector<Point> Yellow(const PngIndices& shot) {
    std::vector<Point> points;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        if (Pixel(shot, x, y) == 14) points.push_back({x, y});
      }
    }
    return points;
  }
  std::vector<int> LoggedCodes() const { return ::LoggedCodes(Path("ERROR.LOG")); }
};

// The view of one wall, its keys, and the way back: the canvas shows the wall again with the
// window hidden, and the name typed before the view is still the one Save uses.
TEST_F(ViewerSession, OneWallIsShownThenTheEditorComesBackWithIt) {
  std::string script = DrawOneWall() + Click(54, 50) + "key ROOM\\r\nhold 20\n" + Press3D() +
                       "shot first\nscan 72\nhold 3\nscan 77\nhold 3\nkey f\nhold 20\n"
                       "shot spun\nkey q\nhold 5\nshot back\n" +
                       RightClick() + Click(77, 107) + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;

  PngIndices first = LoadShot(Path("first.png"));
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(first.height, 350);
  std::vector<Point> expected;
  for (int x = 320; x <= 380; ++x) expected.push_back({x, 199});
  EXPECT_EQ(Yellow(first), expected);

  PngIndices spun = LoadShot(Path("spun.png"));
  ASSERT_EQ(spun.height, 350);
  std::vector<Point> moved = Yellow(spun);
  EXPECT_FALSE(moved.empty());
  EXPECT_NE(moved, expected);

  PngIndices back = LoadShot(Path("back.png"));
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 480);
  EXPECT_EQ(Pixel(back, 370, 240), 9);  // the wall's centre line
  EXPECT_EQ(Pixel(back, 23, 17), 7);    // no blue title strip: the window is hidden
  EXPECT_TRUE(Yellow(back).empty());

  const std::string walls = "3D Map File v1.2\r\n 0, 0,-10, 0, 0,-10\r\n 0, 0,-10, 100, 0,-10\r\n";
  EXPECT_EQ(ReadFile(Path("KORV$$.M3D")), walls);
  EXPECT_EQ(ReadFile(Path("ROOM.M3D")), walls);
  EXPECT_FALSE(std::filesystem::exists(Path("ERROR.LOG"))) << ReadFile(Path("ERROR.LOG"));
}

// An empty map reads one wall made of six failed reads; its ends meet at the point the first
// frame puts at (320, 199).
TEST_F(ViewerSession, AnEmptyMapShowsOnePointAndComesBackEmpty) {
  SessionResult result =
      Run(RightClick() + Press3D() + "hold 5\nshot view\nkey q\nhold 5\nshot back\n" + kQuit, {},
          {"ABCDEFGnone"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The missing map (53, 52, 52, 52), the viewer's six reads of wall 1, then the reload of the
  // header-only temporary map (one read past its end).
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{53, 52, 52, 52, 62, 62, 62, 62, 62, 62, 62}));
  PngIndices view = LoadShot(Path("view.png"));
  ASSERT_EQ(view.height, 350);
  EXPECT_EQ(Yellow(view), (std::vector<Point>{{320, 199}}));

  PngIndices back = LoadShot(Path("back.png"));
  ASSERT_EQ(back.height, 480);
  for (uint8_t index : back.indices) ASSERT_TRUE(index == 7 || index == 8) << int(index);
  EXPECT_EQ(ReadFile(Path("KORV$$.M3D")), "3D Map File v1.2\r\n");
}

// A full wall list: the walls spread over the whole canvas, the first from its top left
// corner and the last to its bottom right corner, so a viewer that dropped walls would miss one
// corner of the picture.
TEST_F(ViewerSession, FiveHundredWallsAreShownWhole) {
  std::string map = "3D Map File v1.2\r\n-320,-240,-10,-300,-220,-10\r\n";
  auto number = [](int n) { return (n < 0 ? "" : " ") + std::to_string(n); };
  for (int i = 1; i < 499; ++i) {
    int x = -300 + 24 * (i % 25), y = -220 + 22 * (i / 25);
    map +=
        number(x) + "," + number(y) + ",-10," + number(x + 12) + "," + number(y + 10) + ",-10\r\n";
  }
  map += " 300, 220,-10, 319, 239,-10\r\n";
  WriteFile(Path("MANY.M3D"), map);
  SessionResult result = Run(
      RightClick() + Press3D() + "hold 5\nshot view\nkey q\nhold 5\n" + kQuit, {}, {"ABCDEFGmany"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(Path("ERROR.LOG"))) << ReadFile(Path("ERROR.LOG"));
  EXPECT_EQ(ReadFile(Path("KORV$$.M3D")), map);

  PngIndices view = LoadShot(Path("view.png"));
  ASSERT_EQ(view.height, 350);
  std::vector<Point> yellow = Yellow(view);
  ASSERT_FALSE(yellow.empty());
  Point low = yellow.front(), high = yellow.front();
  for (const Point& p : yellow) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  EXPECT_EQ(low, (Point{129, 84}));    // canvas (0, 0)
  EXPECT_EQ(high, (Point{510, 313}));  // canvas (639, 479)
  EXPECT_EQ(Pixel(view, 129, 84), 14);
  EXPECT_EQ(Pixel(view, 510, 313), 14);
}

// When the walls cannot be written to the temporary map, the view does not start and an older
// temporary map must not replace the walls on the canvas.
TEST_F(ViewerSession, ATemporaryMapThatCannotBeWrittenKeepsTheEditorAsItWas) {
  WriteFile(Path("KORV$$.M3D"), "3D Map File v1.2\r\n-200,-100,-10,-100,-100,-10\r\n");
  // A first start-up leaves the listing, which the second finds unchanged and does not write
  // again; the room then runs out in the header.
  ASSERT_EQ(RunSession(folder, kQuit).status, 0);
  ASSERT_FALSE(ReadFile(Path("FILES.$$$")).empty());
  SessionResult result =
      Run(DrawOneWall() + Press3D() + "hold 5\nshot after\n" + kQuit, {"--disk-full-after", "5"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<int> codes = LoggedCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), 61);

  PngIndices after = LoadShot(Path("after.png"));
  ASSERT_EQ(after.width, 640);
  ASSERT_EQ(after.height, 480);
  EXPECT_EQ(Pixel(after, 370, 240), 9);  // the wall drawn in this session
  EXPECT_EQ(Pixel(after, 175, 140), 8);  // grid: the older temporary map's wall is not there
  EXPECT_EQ(Pixel(after, 23, 17), 1);    // the window is still shown
}

}  // namespace
