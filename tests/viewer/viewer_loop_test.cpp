// The viewer's frame loop: projection, motion, eye, keys, erase and draw, and a whole run.
#include "viewer/viewer_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "support/fixtures.h"
#include "viewer/scene.h"
#include "widgets/tool_window.h"

namespace {

using Point = ScenePoint;

// A prepared scene of walls given in the viewer's frame.
Scene PreparedScene(const std::vector<std::pair<Point, Point>>& walls) {
  // SceneOf takes the walls as given, with no map file read, so the shifts of the map reader (y +
  // 50, height - 50) do not happen here; points must already be in the viewer's frame.
  Scene scene = SceneOf(walls);
  BuildTrigTables(scene.cosTable, scene.sinTable);
  // Numbers the wall ends from the wall arrays, so it needs the walls in place first. Wall w's
  // first end gets index 2 * (w - 1) unless an equal end came earlier.
  BuildVertices(scene);
  return scene;
}

// The tests change single fields of this state and rely on the rest of what the reset leaves, such
// as modelZ at -260, which the motion tests count from.
ViewerState StartState() {
  ViewerState state;
  ResetViewerState(state);
  return state;
}

// Projects one point with the state's angles; returns (screenX, screenY).
std::pair<int16_t, int16_t> Project(const ViewerState& state, Point p) {
  // Both ends of the wall are the same point, so they share vertex 0, the one projected below.
  Scene scene = PreparedScene({{p, p}});
  // A value no case expects. Hidden points must come back as (-1, 0), so this shows that the row
  // is written as well and not left as it was.
  scene.screenY[0] = 7;
  ProjectVertex(scene, state, 0, scene.cosTable[state.spinAngle], scene.sinTable[state.spinAngle],
                scene.cosTable[state.turnAngle], scene.sinTable[state.turnAngle]);
  return {scene.screenX[0], scene.screenY[0]};
}

// The second case gives the scale at height -60: 100 units across make 60 columns and 50 units
// down make 24 rows, counted from (320, 175). Spin 90 turns (100, 50) into (-50, 100), hence 320 -
// 30 = 290 and 175 + 48 = 223. Turn 90 swaps x and height instead: the point comes nearer, so its
// 60 units across make 58 columns and its 50 down make 39 rows.
TEST(ViewerLoopProjection, LandingsAtTheStartAndAfterSpinAndTurn) {
  struct Case {
    int16_t spin, turn;
    Point p;  // in the viewer's frame: file y + 50, file height - 50
    int16_t x, y;
  };
  // Divisions must cut toward zero. For y = -190 the offset from row 175 is -91 and a fraction,
  // which gives row 84; rounding down would give 83.
  const Case cases[] = {
      {0, 0, {0, 50, -60}, 320, 199},      // file (0, 0, -10)
      {0, 0, {100, 50, -60}, 380, 199},    // file (100, 0, -10)
      {0, 0, {-320, -190, -60}, 129, 84},  // file (-320, -240, -10): 83 with shifts
      {0, 0, {0, 0, 0}, 320, 175},         // the origin, file (0, -50, 50)
      {90, 0, {100, 50, -60}, 290, 223},   //
      {0, 90, {100, 50, -60}, 378, 214},   // (-60 * 51) / 1330 is -2, not -3
      {0, 0, {0, 0, 345}, 320, 175},       // D = 15: still visible
      {0, 0, {0, 0, 346}, -1, 0},          // D = 14: hidden
      {0, 0, {-539, 50, -60}, -1, 199},    // projects to x = -1, which reads as hidden
      {0, 0, {-540, 50, -60}, -2, 199},    //
  };
  for (const Case& c : cases) {
    ViewerState state = StartState();
    state.spinAngle = c.spin;
    state.turnAngle = c.turn;
    auto [x, y] = Project(state, c.p);
    EXPECT_EQ(x, c.x) << c.p.x << "," << c.p.y << "," << c.p.z << " spin " << c.spin;
    EXPECT_EQ(y, c.y) << c.p.x << "," << c.p.y << "," << c.p.z << " spin " << c.spin;
  }
}

TEST(ViewerLoopProjection, FarOffPointsWrapWithoutTrapping) {
  // Just beyond the near limit and far to the side: the products leave 32 bits.
  ViewerState state = StartState();
  // The model and the eye are 64000 apart in x, more than a signed 16-bit value holds, so the
  // difference itself leaves the range before any product is formed.
  state.modelX = 32000;
  state.eyeX = -32000;
  state.eyeY = 32000;
  state.spinAngle = 45;
  state.turnAngle = 45;
  for (int16_t z : {int16_t{-32768}, int16_t{0}, int16_t{32767}}) {
    // The landing is ignored: for these three heights the test only asks that the projection comes
    // to an end.
    Project(state, {32767, -32768, z});
  }
  state.modelZ = -32000;
  state.eyeZ = 32000;  // PZ wraps to +1536: hidden
  EXPECT_EQ(Project(state, {0, 0, 0}).first, -1);
}

// Spin splits the speed between x and y, then turn moves the x part into height. At 45/45 a speed
// of 5 gives 5 * 724 / 1024 = 3 for y, and 2 each for x and height. At 90/90 nothing is left of
// the x part, so the height stays too.
TEST(ViewerLoopMotion, StepAlongTheRotatedAxis) {
  struct Case {
    int16_t speed, spin, turn;
    int16_t dx, dy, dz;
  };
  // Negative steps are cut toward zero: -5 * 887 / 1024 is -4.33 and becomes -4, -5 * 512 / 1024
  // is -2.5 and becomes -2.
  const Case cases[] = {{5, 0, 0, 5, 0, 0},
                        {5, 45, 0, 3, 3, 0},
                        {5, 45, 45, 2, 3, 2},
                        {-5, 30, 0, -4, -2, 0},  // shifts would give (-5, -3, 0)
                        {5, 90, 90, 0, 5, 0}};
  Scene scene = PreparedScene({{{0, 0, 0}, {0, 0, 0}}});
  for (const Case& c : cases) {
    ViewerState state = StartState();
    state.speed = c.speed;
    state.spinAngle = c.spin;
    state.turnAngle = c.turn;
    AdvanceMotion(state, scene);
    EXPECT_EQ(state.modelX, c.dx) << c.speed << " at " << c.spin << "/" << c.turn;
    EXPECT_EQ(state.modelY, c.dy) << c.speed << " at " << c.spin << "/" << c.turn;
    EXPECT_EQ(state.modelZ, -260 + c.dz) << c.speed << " at " << c.spin << "/" << c.turn;
  }
}

TEST(ViewerLoopMotion, AnglesWrapIntoTheCircle) {
  // Start angle, rate, expected angle. A single step may pass several full circles: 32767 is 91 *
  // 360 + 7, so it ends at 7, and -32768 leaves -8, which becomes 352. The result stays in 0 to
  // 359, the range in which the trigonometric tables hold real entries.
  const int16_t cases[][3] = {{0, -1, 359},  {0, 725, 5},   {359, 1, 0},     {0, -725, 355},
                              {10, -370, 0}, {0, 32767, 7}, {0, -32768, 352}};
  Scene scene = PreparedScene({{{0, 0, 0}, {0, 0, 0}}});
  for (const auto& c : cases) {
    ViewerState state = StartState();
    state.spinAngle = state.turnAngle = c[0];
    state.spinRate = state.turnRate = c[1];
    AdvanceMotion(state, scene);
    EXPECT_EQ(state.spinAngle, c[2]) << c[0] << " + " << c[1];
    EXPECT_EQ(state.turnAngle, c[2]) << c[0] << " + " << c[1];
  }
}

// In direct mode the position is summed in a wider range than 16 bits and then limited to
// -32000..32000. For eyeZ, 31999 + 32767 = 64766 must give 32000; a 16-bit sum would wrap to -770.
TEST(ViewerLoopMotion, ModelAndDirectEyeAreClampedChaseEyeIsNot) {
  Scene scene = PreparedScene({{{0, 0, 0}, {0, 0, 0}}});
  ViewerState state = StartState();
  state.modelX = 31998;
  state.speed = 5;
  state.eyeX = 31998;
  state.eyeY = -31998;
  state.eyeZ = 31999;
  state.eyeVelX = 5;
  state.eyeVelY = -5;
  state.eyeVelZ = 32767;
  // The second frame starts at the limit and must stay there.
  for (int frame = 0; frame < 2; ++frame) {
    AdvanceMotion(state, scene);
    EXPECT_EQ(state.modelX, 32000);
    EXPECT_EQ(state.eyeX, 32000);
    EXPECT_EQ(state.eyeY, -32000);
    EXPECT_EQ(state.eyeZ, 32000);  // the whole step is clamped, it never wraps
  }
  state.speed = -32768;  // a step of -32768: from 32000 to -768, then to the limit
  AdvanceMotion(state, scene);
  EXPECT_EQ(state.modelX, -768);
  AdvanceMotion(state, scene);
  EXPECT_EQ(state.modelX, -32000);

  // Chase mode: the eye eases toward 200 beyond the model, past the limit.
  state = StartState();
  // The target height is 32000 + 200 = 32200. One frame covers a quarter of the distance, 200 / 4
  // = 50, and the result is not limited to 32000.
  state.chaseMode = true;
  state.modelZ = 32000;
  state.eyeZ = 32000;
  state.eyeVelZ = 100;  // moves the eye only in direct mode
  AdvanceMotion(state, scene);
  EXPECT_EQ(state.eyeZ, 32050);
}

// Each frame adds the distance divided by four, cut toward zero. A distance of 4 still gives a
// step of 1, a distance of 3 gives 0, so an eye that starts farther off stops three units short on
// the side it came from: 97 for a target of 100, -57 for -60.
TEST(ViewerLoopMotion, ChaseComesToRestUpToThreeShort) {
  Scene scene = PreparedScene({{{0, 0, 0}, {0, 0, 0}}});
  ViewerState state = StartState();
  state.chaseMode = true;
  state.modelX = 100;
  state.modelY = -100;
  state.eyeY = 2;
  // Far more frames than needed: from 2 toward -100 the y steps are -25, -19, -14 and so on, and
  // reach zero after fourteen.
  for (int frame = 0; frame < 100; ++frame) AdvanceMotion(state, scene);
  EXPECT_EQ(state.eyeX, 97);
  EXPECT_EQ(state.eyeY, -97);
  EXPECT_EQ(state.eyeZ, -57);  // target -260 + 200
}

TEST(ViewerLoopKeys, KeyTable) {
  using Field = int16_t ViewerState::*;
  // The changes hold the values expected after the key, not the steps. From the base below, "-"
  // takes eyeVelZ from 3 to 5 and "f" takes speed from 15 to 20.
  struct Case {
    std::string key;
    std::vector<std::pair<Field, int16_t>> changes;
    bool chase = false;
    bool quits = false;
  };
  // The length is given because these keys begin with a NUL, where a plain C string would end and
  // leave an empty key.
  const std::string up("\0H", 2), down("\0P", 2), left("\0K", 2), right("\0M", 2);
  const Case cases[] = {
      {"A", {}, true},
      {"a", {}, true},
      {"-", {{&ViewerState::eyeVelZ, 5}}},
      {"+", {{&ViewerState::eyeVelZ, 1}}},
      {"=", {{&ViewerState::eyeVelZ, 1}}},
      {"5", {{&ViewerState::eyeVelX, 0}, {&ViewerState::eyeVelY, 0}, {&ViewerState::eyeVelZ, 0}}},
      {"4", {{&ViewerState::eyeVelX, -1}}},
      {"6", {{&ViewerState::eyeVelX, 3}}},
      {"8", {{&ViewerState::eyeVelY, 0}}},
      {"2", {{&ViewerState::eyeVelY, 4}}},
      {"f", {{&ViewerState::speed, 20}}},
      {"B", {{&ViewerState::speed, 10}}},
      {"s", {{&ViewerState::speed, 0}}},
      {"C", {{&ViewerState::spinRate, 0}, {&ViewerState::turnRate, 0}}},
      {"v",
       {{&ViewerState::spinRate, 0},
        {&ViewerState::turnRate, 0},
        {&ViewerState::spinAngle, 0},
        {&ViewerState::turnAngle, 0},
        {&ViewerState::speed, 0}}},
      {up, {{&ViewerState::spinRate, 4}}},
      {down, {{&ViewerState::spinRate, 2}}},
      {left, {{&ViewerState::turnRate, 3}}},
      {right, {{&ViewerState::turnRate, 5}}},
      {"q", {}, false, true},
      {"Q", {}, false, true},
      {"\x1b", {}, false, true},
      {"", {}},
      {std::string("\0h", 2), {}},  // NUL + 104 is not Up
      {std::string("\0q", 2), {}},  // nor Q
      {"x", {}},
      {"\r", {}},
  };
  // The fields that keys set to zero start away from zero, so a key that clears one can be told
  // from a key that leaves it alone.
  ViewerState base = StartState();
  base.spinRate = 3;
  base.turnRate = 4;
  base.spinAngle = 10;
  base.turnAngle = 20;
  base.speed = 15;
  base.eyeVelX = 1;
  base.eyeVelY = 2;
  base.eyeVelZ = 3;
  base.modelX = 11;
  base.eyeX = 12;
  // Comparing all these fields for each key also catches a key that changes something it should
  // not. chaseMode is a bool, which this pointer type cannot name, so it is checked apart.
  const Field all[] = {&ViewerState::drawPage,  &ViewerState::shownPage, &ViewerState::spinAngle,
                       &ViewerState::turnAngle, &ViewerState::spinRate,  &ViewerState::turnRate,
                       &ViewerState::speed,     &ViewerState::modelX,    &ViewerState::modelY,
                       &ViewerState::modelZ,    &ViewerState::eyeX,      &ViewerState::eyeY,
                       &ViewerState::eyeZ,      &ViewerState::eyeVelX,   &ViewerState::eyeVelY,
                       &ViewerState::eyeVelZ};
  for (const Case& c : cases) {
    SCOPED_TRACE("key \"" + c.key + "\"");
    ViewerState state = base;
    ViewerState expected = base;
    for (const auto& [field, value] : c.changes) expected.*field = value;
    EXPECT_EQ(ApplyViewerKey(state, c.key), !c.quits);
    for (Field field : all) EXPECT_EQ(state.*field, expected.*field);
    EXPECT_EQ(state.chaseMode, c.chase);
  }
  // Unlike the model's position, the speed has no limit and wraps in 16 bits: 32765 + 5 = 32770
  // becomes -32766.
  ViewerState fast = base;
  fast.speed = 32765;
  ApplyViewerKey(fast, "F");
  EXPECT_EQ(fast.speed, -32766);
}

// Frames on the in-memory surface.
class ViewerLoopFrames : public ProgramTest {
 protected:
  // Mode 9 is the viewer's 640 x 350 screen with two pages; it is set after the base class has
  // done its own preparation.
  void SetUp() override {
    ProgramTest::SetUp();
    SetScreenMode(9);
  }
  static constexpr int kPage = kScreenWidth * kMode9Height;
  static int CountColour(int page, uint8_t colour) {
    int count = 0;
    for (int i = 0; i < kPage; ++i) count += surface.pixels[page][i] == colour;
    return count;
  }
  // Whether the page holds exactly its recorded lines on black.
  static bool PageHoldsItsLines(const Scene& scene, int page) {
    // The page is copied, cleared and redrawn from its line list, then compared with the copy.
    // Leftovers of an older frame and missing lines both show up as a difference.
    std::vector<uint8_t> drawn(surface.pixels[page], surface.pixels[page] + kPage);
    std::memset(surface.pixels[page], 0, kPage);
    const int16_t active = surface.activePage, visible = surface.visiblePage;
    // DrawLine works on the active page, so the page under test is made active for the redraw.
    SetPages(static_cast<int16_t>(page), visible);
    const LineList& list = scene.lineList[page];
    for (int i = 0; i < scene.lineCount[page]; ++i) {
      DrawLine(list.x1[i], list.y1[i], list.x2[i], list.y2[i], 14);
    }
    const bool same = std::memcmp(drawn.data(), surface.pixels[page], kPage) == 0;
    // The pixels and the page choice are put back even after a mismatch, so that later frames go
    // on from the real picture.
    std::memcpy(surface.pixels[page], drawn.data(), kPage);
    SetPages(active, visible);
    return same;
  }
};

// After RunFrame, drawPage names the page just drawn while the other is still visible. A wall is
// listed from its second end to its first, here 380 to 320, which makes 61 pixels. A wall with
// either end at x = -1 is left out, so one line of three remains.
TEST_F(ViewerLoopFrames, FirstFrameDrawsOnPageZeroFromTheSecondEnd) {
  Scene scene = PreparedScene({{{0, 50, -60}, {100, 50, -60}},
                               {{0, 50, -60}, {0, 0, 346}},        // far end at D = 14
                               {{-539, 50, -60}, {0, 50, -60}}});  // near end projects to x = -1
  ViewerState state = StartState();
  EXPECT_TRUE(RunFrame(scene, state));
  EXPECT_EQ(state.drawPage, 0);
  EXPECT_EQ(state.shownPage, 1);
  EXPECT_EQ(surface.activePage, 0);
  EXPECT_EQ(surface.visiblePage, 1);
  ASSERT_EQ(scene.lineCount[0], 1);
  EXPECT_EQ(scene.lineCount[1], 0);
  const LineList& list = scene.lineList[0];
  EXPECT_EQ(list.x1[0], 380);
  EXPECT_EQ(list.y1[0], 199);
  EXPECT_EQ(list.x2[0], 320);
  EXPECT_EQ(list.y2[0], 199);
  EXPECT_EQ(CountColour(0, 14), 61);
  EXPECT_EQ(CountColour(1, 14), 0);
}

// An end left of the screen, at any x but -1, is an end like any other: the wall is listed and
// drawn up to the screen's edge, whichever of its ends it is.
TEST_F(ViewerLoopFrames, WallsWithAnEndLeftOfTheScreenAreDrawnToTheEdge) {
  const Point left{-540, 50, -60}, centre{0, 50, -60}, farLeft{-5000, 50, -60}, origin{0, 0, 0};
  // The far end's landing is taken from the projection itself; the check below only makes sure
  // that it lies well off the screen.
  const auto [farX, farY] = Project(StartState(), farLeft);
  ASSERT_LT(farX, -100);
  Scene scene = PreparedScene({{left, centre}, {centre, left}, {farLeft, origin}});
  ViewerState state = StartState();
  ASSERT_TRUE(RunFrame(scene, state));
  ASSERT_EQ(scene.lineCount[0], 3);
  const LineList& list = scene.lineList[0];
  const int16_t expected[3][4] = {{320, 199, -2, 199}, {-2, 199, 320, 199}, {320, 175, farX, farY}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.x1[i], expected[i][0]) << i;
    EXPECT_EQ(list.y1[i], expected[i][1]) << i;
    EXPECT_EQ(list.x2[i], expected[i][2]) << i;
    EXPECT_EQ(list.y2[i], expected[i][3]) << i;
  }
  for (int x = 0; x <= 320; ++x) ASSERT_EQ(surface.pixels[0][199 * kScreenWidth + x], 14) << x;
  EXPECT_TRUE(PageHoldsItsLines(scene, 0));
  // The third wall reaches column 0 somewhere between its ends' rows.
  int inColumn0 = 0;
  for (int y = 0; y < kMode9Height; ++y) inColumn0 += surface.pixels[0][y * kScreenWidth] == 14;
  EXPECT_GE(inColumn0, 2);  // row 199 and the third wall's entry
}

TEST_F(ViewerLoopFrames, EachPageCarriesOnlyItsLastFramesLines) {
  // A spinning, moving square and a drifting eye; every page must hold exactly the lines
  // recorded for it, so the erase removed all of that page's previous frame.
  const Point a{-100, -50, -60}, b{100, -50, -60}, c{100, 150, -60}, d{-100, 150, -60};
  Scene scene = PreparedScene({{a, b}, {b, c}, {c, d}, {d, a}, {a, c}});
  ViewerState state = StartState();
  state.spinRate = 7;
  state.turnRate = 3;
  state.speed = 5;
  state.eyeVelZ = 3;
  std::vector<int16_t> firstLines;
  for (int frame = 1; frame <= 40; ++frame) {
    ASSERT_TRUE(RunFrame(scene, state));
    const int page = state.drawPage;
    ASSERT_TRUE(PageHoldsItsLines(scene, page)) << "frame " << frame;
    // A copy, since frame 3 draws on page 0 again and records its lines over those of frame 1.
    if (frame == 1) firstLines = scene.lineList[0].x1;
    if (frame == 3) {
      ASSERT_EQ(scene.lineCount[0], 5);
      EXPECT_NE(scene.lineList[0].x1, firstLines);  // the picture did move
    }
  }
}

TEST_F(ViewerLoopFrames, WildKeysNeverDrawOffTheSurfaceOrTrap) {
  std::vector<std::pair<Point, Point>> walls;
  for (int i = 0; i < 500; ++i) {
    // From i = 495 on the value passes 32767 and wraps: 495 * 131 - 32000 = 32845 becomes -32691.
    // It never lands on -32768, so -v still fits in 16 bits.
    const int16_t v = static_cast<int16_t>(i * 131 - 32000);
    walls.push_back({{v, static_cast<int16_t>(-v), 0}, {static_cast<int16_t>(v / 3), 40, v}});
  }
  Scene scene = PreparedScene(walls);
  ViewerState state = StartState();
  // "A" appears twice in the fourteen keys, so each round runs partly in chase mode and ends in
  // direct mode.
  const char* keys[] = {"F", "F", "F", "6", "-", "A", "8", "B", "B", "B", "B", "A", "+", "4"};
  for (int frame = 0; frame < 300; ++frame) {
    ApplyViewerKey(state, keys[frame % 14]);
    state.spinRate = static_cast<int16_t>(frame * 37);
    // Set after the key, so it replaces what F and B did to the speed. From frame 33 on it wraps:
    // 33000 becomes -32536.
    state.speed = static_cast<int16_t>(frame * 1000);
    ASSERT_TRUE(RunFrame(scene, state));
    ASSERT_LE(scene.lineCount[state.drawPage], 500);
  }
  ASSERT_TRUE(PageHoldsItsLines(scene, state.drawPage));
}

// In a folder of its own, where the temporary map is written.
class ViewerLoopRun : public ViewerLoopFrames {};

TEST_F(ViewerLoopRun, RunsUntilQAndHidesTheToolWindow) {
  // A zero-length start wall, then the wall from canvas (320, 240) to (420, 240).
  std::ofstream("KORV$$.M3D", std::ios::binary)
      << "3D Map File v1.2\r\n 0, 0,-10, 0, 0,-10\r\n 0, 0,-10, 100, 0,-10\r\n";
  // The frames held before Q give both pages time to be drawn; the checks below expect the same
  // picture on each.
  Script("hold 3\nkey q\n");
  toolWindow.visible = 1;
  RunViewer();
  EXPECT_EQ(toolWindow.visible, -1);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    // The zero-length wall adds no pixel of its own: its point (320, 199) is already the end of
    // the second wall, columns 320 to 380.
    EXPECT_EQ(CountColour(page, 14), 61);
    EXPECT_EQ(CountColour(page, 0), kPage - 61);
    for (int x = 320; x <= 380; ++x) {
      EXPECT_EQ(surface.pixels[page][199 * kScreenWidth + x], 14) << x;
    }
  }
}

}  // namespace
