// The DRAW language: moves, scale, angle, colour, paint and nested texts, and malformed texts.
#include "platform/draw_macro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics_surface.h"
#include "support/fixtures.h"

namespace {

using Screen = std::vector<uint8_t>;

class DrawMacroTest : public SurfaceTest {};
// Texts that must be refused run on this fixture, where ExpectOneFailure checks the failure each
// one raises. Tests on DrawMacroTest demand that DrawMacro returns true.
class DrawMacroFailureTest : public SurfaceFailureTest {};

// A line a DRAW text must draw: (x1, y1)-(x2, y2).
struct Line {
  int x1, y1, x2, y2;
};

// DRAW texts: each is run from the pen at (100, 100) and compared with the lines it must draw.
struct MacroCase {
  const char* text;
  std::vector<Line> lines;  // (x1, y1)-(x2, y2) in the colour of `colour`
  // Used only to draw the expected lines, so it has no effect in a case whose list is empty.
  int colour;
  // Where the pen must stand afterwards. This is the only check that a blind move (B) went
  // anywhere, as it leaves the screen blank.
  int penX, penY;
};

// The expected picture is made with DrawLine and the whole screen is compared, so a stray pixel
// fails a case just as a missing one does. What is tested is where each line starts and ends, not
// how a line is rasterised.
TEST_F(DrawMacroTest, MovesDrawTheirLines) {
  // Moves count in quarters of the scale: S8 R5 goes 5 * 8 / 4 = 10 pixels. Halves round to the
  // even number. Angles turn anticlockwise, so after TA90 an R goes up. A sign on the first number
  // makes M relative, even when the second has none: "M -3, 4" ends at (97, 104). A list may omit
  // a line that only retraces drawn pixels, such as the last R1 of the U3 case.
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
      {"TA-360 R4", {{100, 100, 104, 100}}, 15, 104, 100},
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
    // Scale, colour and angle outlast a text, so each case has to begin from the defaults.
    // Otherwise the S8 of one case would double the moves of the next.
    FreshScreen();
    for (const Line& l : c.lines) {
      DrawLine(static_cast<int16_t>(l.x1), static_cast<int16_t>(l.y1), static_cast<int16_t>(l.x2),
               static_cast<int16_t>(l.y2), static_cast<int16_t>(c.colour));
    }
    const Screen expected = Snapshot();
    // The reference lines must be gone before the text runs, or they would hide whatever the text
    // fails to draw.
    SetScreenMode(12);
    SetPen(100, 100);
    EXPECT_TRUE(DrawMacro(c.text)) << c.text;
    EXPECT_TRUE(Snapshot() == expected) << c.text;
    EXPECT_EQ(surface.penX, c.penX) << c.text;
    EXPECT_EQ(surface.penY, c.penY) << c.text;
  }
}

// A move that passes the pen's 16-bit range ends at the wrapped point, and its line is drawn to
// that point: from far right of the screen to far left of it, across the whole screen.
TEST_F(DrawMacroTest, AMovePastTheRangeDrawsToItsWrappedEnd) {
  struct Case {
    int16_t fromX, fromY;
    const char* text;
    int16_t toX, toY;
  };
  // 32760 + 10 = 32770 does not fit 16 bits and becomes 32770 - 65536 = -32766. H1 passes the
  // lower bound on both axes at once, and after TA90 a D goes right, so the last case wraps x.
  const Case cases[] = {
      {32760, 100, "R10", -32766, 100},     {32760, 100, "M+10,0", -32766, 100},
      {200, 32767, "D1", 200, -32768},      {-32768, -32768, "H1", 32767, 32767},
      {32767, 300, "TA90 D1", -32768, 300},
  };
  for (const Case& c : cases) {
    FreshScreen();
    DrawLine(c.fromX, c.fromY, c.toX, c.toY, 15);
    const Screen expected = Snapshot();
    // Two blank screens would also compare equal, so the reference has to show a real line. The
    // bound of 400 suits a vertical line too, which has only 480 rows to cross.
    ASSERT_GT(CountColour(15), 400) << c.text;  // the line does cross the screen
    FreshScreen();
    SetPen(c.fromX, c.fromY);
    EXPECT_TRUE(DrawMacro(c.text)) << c.text;
    EXPECT_TRUE(Snapshot() == expected) << c.text;
    EXPECT_EQ(surface.penX, c.toX) << c.text;
    EXPECT_EQ(surface.penY, c.toY) << c.text;
  }
}

// Each command group goes in through a call of its own, so R2 depends on what the earlier calls
// left behind: 2 * 8 / 4 = 4 pixels, turned to point up, in colour 4. With its starting pixel that
// covers rows 96 to 100.
TEST_F(DrawMacroTest, StateLastsFromOneTextToTheNext) {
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

// The square's outline has 4 * 10 = 40 pixels and encloses 9 * 9 = 81. The blind move puts the pen
// inside first, since P9,2 fills from the pen with colour 9 until it meets colour 2. Painting
// leaves the pen where it was.
TEST_F(DrawMacroTest, PaintFillsAtThePen) {
  SetPen(100, 100);
  ASSERT_TRUE(DrawMacro("C2 R10 D10 L10 U10 BM+5,5 P9,2"));
  ExpectPen(105, 105);
  EXPECT_EQ(CountColour(2), 40);
  EXPECT_EQ(CountColour(9), 81);
  EXPECT_EQ(Px(101, 101), 9);
  EXPECT_EQ(Px(109, 109), 9);
  EXPECT_EQ(Px(111, 105), 0);
}

// X2 runs X1 before its own D2, then the outer text goes on with L2. The colour set two levels
// down must still hold there, so all 3 + 2 + 2 = 7 pixels have colour 3.
TEST_F(DrawMacroTest, RunsReferencedTexts) {
  macroReferences[1] = "C3 R2";
  macroReferences[2] = "X1 D2";
  SetPen(100, 100);
  EXPECT_TRUE(DrawMacro("X2 L2"));
  EXPECT_EQ(CountColour(3), 7);
  for (int x = 100; x <= 102; ++x) EXPECT_EQ(Px(x, 100), 3);
  for (int y = 100; y <= 102; ++y) EXPECT_EQ(Px(102, y), 3);
  for (int x = 100; x <= 102; ++x) EXPECT_EQ(Px(x, 102), 3);
  ExpectPen(100, 102);
  // The table is global, so its entries are emptied to keep these texts out of later tests.
  macroReferences[1] = macroReferences[2] = {};
}

// Commands ahead of the bad one keep their effect: R5 leaves six pixels and the pen at 105, while
// D5 is never reached.
TEST_F(DrawMacroFailureTest, MalformedMacroDrawsNothingAfterTheBadCommand) {
  SetPen(100, 100);
  EXPECT_FALSE(DrawMacro("R5 Q3 D5"));
  ExpectOneFailure("R5 Q3 D5");
  EXPECT_EQ(CountColour(15), 6);
  ExpectPen(105, 100);
  macroReferences[1] = "R1 X1";  // runs itself: nesting too deep
  // The fault comes in the first command of each text, so neither screen nor pen may change. S256
  // and TA361 lie one past values that MovesDrawTheirLines accepts.
  const char* bad[] = {"C16 R1", "S0 R1",  "S256 R1", "TA361 R1", "TA-361 R1", "A4 R1",
                       "T90 R1", "M10 R1", "M10,R1",  "M,5 R1",   "P1 R1",     "P16,1",
                       "X0",     "X9",     "X3",      "R99999",   "@"};
  for (const char* text : bad) {
    // Taken anew for each text because the screen is not cleared in between and still shows the R5
    // line.
    const Screen before = Snapshot();
    SetPen(200, 200);
    EXPECT_FALSE(DrawMacro(text)) << text;
    ExpectOneFailure(text);
    EXPECT_TRUE(Snapshot() == before) << text;
    ExpectPen(200, 200);
  }
  SetPen(300, 300);
  EXPECT_FALSE(DrawMacro("X1"));
  // R1 has run at eight depths by now, yet the refusal must be reported once, not again by each
  // level on the way out.
  ExpectOneFailure("X1 nested");
  for (int x = 300; x <= 308; ++x) EXPECT_EQ(Px(x, 300), 15) << x;  // R1 at 8 depths, then stop
  EXPECT_EQ(Px(309, 300), 0);
  macroReferences[1] = {};
}

}  // namespace
