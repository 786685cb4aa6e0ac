// Push buttons and check boxes: the ButtonDef record, the two looks, icons, hit tests, press
// tracking and check box clicks.
#include "widgets/buttons.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/map_file.h"
#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/text_file.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

namespace {

constexpr int16_t kBackdrop = 3;  // a colour the widgets never draw

// A clean screen, the font without glyphs (so captions draw nothing), and a folder of its own
// for icon files with the error handler armed.
class ButtonsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FillBox(0, 0, 639, 479, kBackdrop);
    errorHandlerArmed = true;
  }
  int16_t AddButton(int16_t x, int16_t y, int16_t w, int16_t h, int16_t style,
                    const std::string& caption) {
    buttonTable[nextButton] = {ButtonDefText(x, y, w, h, caption, style), 1};
    return nextButton++;
  }
};

TEST_F(ButtonsTest, DefTextAndParseRoundTrip) {
  EXPECT_EQ(ButtonDefText(85, 15, 14, 15, "X.BGF", 2), " 85, 15, 14, 15,X.BGF, 2,");
  EXPECT_EQ(ButtonDefText(-10, 0, 50, 25, "Load", 1), "-10, 0, 50, 25,Load, 1,");

  const ButtonGeometry b = ParseButtonDef(" 85, 15, 14, 15,X.BGF, 2,");
  EXPECT_EQ(b.x, 85);
  EXPECT_EQ(b.y, 15);
  EXPECT_EQ(b.width, 14);
  EXPECT_EQ(b.height, 15);
  EXPECT_EQ(b.caption, "X.BGF");
  EXPECT_EQ(b.style, 2);

  const ButtonGeometry n = ParseButtonDef("-10, 0, 50, 25, Load , 1,");
  EXPECT_EQ(n.x, -10);
  EXPECT_EQ(n.caption, " Load ");  // the caption is kept exactly as written
}

TEST_F(ButtonsTest, ParseStopsAtTheEndOfTheText) {
  // The view ends inside a longer buffer: nothing after its end may be read.
  const std::string buffer = " 85, 15, 14, 15,X.BGF, 2,";
  const ButtonGeometry cut = ParseButtonDef(std::string_view(buffer.data(), 6));
  EXPECT_EQ(cut.x, 85);
  EXPECT_EQ(cut.y, 1);  // " 1" is all of the field the view holds
  EXPECT_EQ(cut.width, 0);
  EXPECT_EQ(cut.caption, "");
  EXPECT_EQ(cut.style, 0);

  const ButtonGeometry empty = ParseButtonDef("");
  EXPECT_EQ(empty.x, 0);
  EXPECT_EQ(empty.style, 0);

  // No final comma: the last field ends with the text.
  EXPECT_EQ(ParseButtonDef(" 1, 2, 3, 4,Go, 7").style, 7);
  // Fields read as numbers round to the nearest integer, halves to even.
  const ButtonGeometry halves = ParseButtonDef(" 2.5, 3.5,x, -1.5,,,");
  EXPECT_EQ(halves.x, 2);
  EXPECT_EQ(halves.y, 4);
  EXPECT_EQ(halves.width, 0);
  EXPECT_EQ(halves.height, -2);
}

TEST_F(ButtonsTest, CreateAddsTheWindowOriginAndRegisters) {
  toolWindow = ToolWindow{5, 10, 100, 200, 1, 1};
  CreateButton(80, 5, 14, 15, 2, "X.BGF");
  EXPECT_EQ(buttonTable[1].def, " 85, 15, 14, 15,X.BGF, 2,");
  EXPECT_EQ(buttonTable[1].live, 1);
  EXPECT_EQ(nextButton, 2);
  ASSERT_EQ(nextEntry, 2);
  EXPECT_EQ(widgetRegistry[1].kind, "B");
  EXPECT_EQ(widgetRegistry[1].index, " 1");
  EXPECT_EQ(GetPixel(85, 15), kBackdrop);  // nothing drawn while building
}

// Button at (100, 100), 20 x 10: its bevel pixels in each look.
TEST_F(ButtonsTest, RaisedAndPressedLooks) {
  const ButtonGeometry b{100, 100, 20, 10, "", 1};
  DrawButtonRaised(b);
  ExpectPixels({{100, 100, 15},
                {119, 100, 15},
                {120, 100, 0},
                {100, 109, 15},
                {100, 110, 0},
                {105, 109, 8},
                {119, 105, 8},
                {120, 105, 0},
                {105, 110, 0},
                {105, 105, 7},
                {101, 101, 7},
                {99, 100, kBackdrop},
                {121, 110, kBackdrop}});
  DrawButtonPressed(b);
  ExpectPixels({{100, 100, 0},
                {101, 101, 8},
                {119, 101, 8},
                {101, 109, 8},
                {100, 105, 0},
                {100, 110, 0},
                {101, 110, 15},
                {120, 110, 15},
                {120, 100, 15},
                {105, 105, 7},
                {119, 109, 7},
                {102, 102, 7}});
}

TEST_F(ButtonsTest, IconFaceMovesOnePixelWhenPressed) {
  ASSERT_TRUE(WriteFile("T.BGF", "4,2\r\n0101\r\n0010\r\n"));
  const ButtonGeometry b{100, 100, 14, 15, "T.BGF", 2};
  DrawButtonRaised(b);
  ExpectPixels({{102, 103, 0},
                {103, 103, 7},
                {104, 103, 0},
                {102, 104, 7},
                {103, 104, 0},
                {104, 104, 7},
                {105, 104, 7}});
  DrawButtonPressed(b);
  ExpectPixels(
      {{102, 103, 7}, {104, 103, 7}, {103, 104, 0}, {105, 104, 0}, {104, 105, 0}, {103, 105, 7}});
  EXPECT_EQ(Raised(), 0);
}

// Only "1" characters set pixels; short lines, other characters and columns beyond the width
// leave the picture alone, and missing rows fail and stay empty.
TEST_F(ButtonsTest, IconReaderDrawsOnlyOnes) {
  ASSERT_TRUE(WriteFile("ODD.BGF", "4\r\n4\r\n1\r\n. 1x1\r\n011111\r\n"));
  DrawButtonIcon("ODD.BGF", 200, 200);
  std::vector<PixelAt> expected;
  for (int16_t r = 1; r <= 5; r++) {
    for (int16_t c = 1; c <= 6; c++) {
      const bool set = (r == 1 && c == 1) || (r == 2 && c == 3) || (r == 3 && c >= 2 && c <= 4);
      expected.push_back({static_cast<int16_t>(200 + c), static_cast<int16_t>(200 + r),
                          set ? int16_t{0} : kBackdrop});
    }
  }
  ExpectPixels(expected);
  EXPECT_EQ(Raised(), 1);  // row 4 is missing
  EXPECT_FALSE(inputFile.open);

  Mark();
  DrawButtonIcon("NONE.BGF", 300, 300);
  EXPECT_GE(Raised(), 1);
  EXPECT_EQ(GetPixel(301, 301), kBackdrop);
}

// Width and height are separated by a comma, blanks or a line break; the rows follow the line
// that holds the height.
TEST_F(ButtonsTest, IconSizeSharesALineOrStandsOnTwo) {
  for (const char* size : {"4,2", "4 2", " 4 , 2 ", "4\r\n2", "4,\r\n2", "\r\n4\r\n\r\n2"}) {
    FillBox(0, 0, 639, 479, kBackdrop);
    Mark();
    ASSERT_TRUE(WriteFile("T.BGF", std::string(size) + "\r\n0101\r\n0010\r\n"));
    DrawButtonIcon("T.BGF", 200, 200);
    ExpectPixels({{201, 201, kBackdrop},
                  {202, 201, 0},
                  {204, 201, 0},
                  {203, 202, 0},
                  {202, 202, kBackdrop},
                  {203, 203, kBackdrop}});
    EXPECT_EQ(Raised(), 0) << size;
  }
}

// The row counter must not wrap at the largest height a file can declare.
TEST_F(ButtonsTest, IconOfTheLargestHeightEnds) {
  ASSERT_TRUE(WriteFile("TALL.BGF", "2,32767\r\n11\r\n"));
  DrawButtonIcon("TALL.BGF", 200, 200);
  EXPECT_EQ(GetPixel(202, 201), 0);
  EXPECT_EQ(Raised(), 32766);  // one record per missing row
}

TEST_F(ButtonsTest, HitTestIsStrict) {
  const int16_t n = AddButton(100, 100, 20, 10, 1, "");
  struct Case {
    int16_t x, y, hit;
  } cases[] = {{101, 101, 1}, {119, 109, 1}, {110, 105, 1}, {100, 105, 0}, {120, 105, 0},
               {110, 100, 0}, {110, 110, 0}, {99, 105, 0},  {110, 111, 0}};
  for (const Case& c : cases) {
    Script("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n");
    EXPECT_EQ(HitTestButton(n), c.hit) << c.x << ", " << c.y;
  }
}

// The button spans (10, 10)-(30, 30). Its outline is neither inside nor outside: there the look
// does not change, so a release on any side of it gives the look it had.
TEST_F(ButtonsTest, TrackButtonPress) {
  const std::string press = "move 20 20\npress left\nhold 2\n", off = "move 200 200\nhold 2\n";
  auto releaseAt = [](int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\nhold 2\nrelease left\n";
  };
  struct Case {
    std::string name;
    std::string script;
    int16_t result;
  } cases[] = {
      {"released off", "move 20 20\npress left\nhold 2\nmove 200 200\nhold 2\nrelease left\n", -1},
      {"back on",
       "move 20 20\npress left\nhold 2\nmove 200 200\nhold 2\nmove 20 20\nhold 2\n"
       "release left\n",
       1},
      {"released on the outline after pressed",
       "move 20 20\npress left\nhold 2\nmove 10 20\nhold 2\nrelease left\n", 1},
      {"off, then released on the outline",
       "move 20 20\npress left\nhold 2\nmove 200 200\nhold 2\nmove 30 30\nhold 2\n"
       "release left\n",
       -1},
      {"already up", "move 200 200\n", 1},
      {"released on the right side after pressed", press + releaseAt(30, 20), 1},
      {"released on the top after pressed", press + releaseAt(20, 10), 1},
      {"released on the bottom after pressed", press + releaseAt(20, 30), 1},
      {"off, then released on the left side", press + off + releaseAt(10, 20), -1},
      {"off, then released on the right side", press + off + releaseAt(30, 20), -1},
      {"off, then released on the top", press + off + releaseAt(20, 10), -1},
      {"off, then released on the bottom", press + off + releaseAt(20, 30), -1},
  };
  for (const Case& c : cases) {
    nextButton = 1;
    FillBox(0, 0, 639, 479, kBackdrop);
    const int16_t n = AddButton(10, 10, 20, 20, 1, "");
    Script(c.script);
    EXPECT_EQ(TrackButtonPress(n), c.result) << c.name;
    // Whatever the result, the button is left raised.
    EXPECT_EQ(GetPixel(10, 10), 15) << c.name;
    EXPECT_EQ(GetPixel(11, 11), 7) << c.name;
    EXPECT_EQ(GetPixel(30, 20), 0) << c.name;
  }
}

TEST_F(ButtonsTest, CheckBoxClicks) {
  CreateCheckBox(50, 50, -1, "");
  ASSERT_EQ(nextCheckBox, 2);
  EXPECT_EQ(checkBoxTable[1].x, " 50");
  EXPECT_EQ(checkBoxTable[1].state, "-1");
  ExpectPixels({{50, 50, 0}, {65, 65, 0}, {57, 57, kBackdrop}});  // drawn at once, clear

  // The outline and a sample without the left button change nothing.
  for (const PointerSample& s :
       {PointerSample{-1, 0, 50, 55}, PointerSample{-1, 0, 65, 55}, PointerSample{-1, 0, 57, 65},
        PointerSample{-1, 0, 57, 50}, PointerSample{-1, 0, 50, 50}, PointerSample{-1, 0, 65, 65},
        PointerSample{0, 0, 57, 57}}) {
    ClickCheckBoxes(s);
    EXPECT_EQ(CheckBoxState(1), -1) << s.x << ", " << s.y;
  }

  // Held for a while: flips once, and returns only when the button is up.
  Script("press left\nhold 5\nrelease left\n");
  ClickCheckBoxes(PointerSample{-1, 0, 51, 64});
  EXPECT_EQ(checkBoxTable[1].state, " 1");
  EXPECT_FALSE(MouseStatus().left);
  ExpectPixels({{57, 57, 0}, {58, 57, 0}, {51, 51, 0}, {64, 51, 0}});

  ClickCheckBoxes(PointerSample{-1, 0, 64, 51});
  EXPECT_EQ(checkBoxTable[1].state, "-1");
  // Clearing paints both diagonals light grey, the box's corners included.
  ExpectPixels({{50, 50, 7}, {65, 65, 7}, {65, 50, 7}, {50, 65, 7}, {57, 57, 7}, {57, 50, 0}});
}

TEST_F(ButtonsTest, CheckBoxWhileBuilding) {
  toolWindow = ToolWindow{5, 10, 100, 200, 1, 1};
  CreateCheckBox(30, 180, 1, "S T G");
  EXPECT_EQ(checkBoxTable[1].x, " 35");
  EXPECT_EQ(checkBoxTable[1].y, " 190");
  EXPECT_EQ(checkBoxTable[1].caption, "S T G");
  EXPECT_EQ(CheckBoxState(1), 1);
  ASSERT_EQ(nextEntry, 2);
  EXPECT_EQ(widgetRegistry[1].kind, "C");
  ExpectPixels({{35, 190, 0}, {42, 197, 0}, {50, 190, 0}, {50, 205, 0}});
}

}  // namespace
