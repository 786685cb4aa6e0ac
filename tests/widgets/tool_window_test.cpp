// The tool window: its frame, the registry, hiding and showing, and dragging with its clamps.
#include "widgets/tool_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/tool_window_commands.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/buttons.h"
#include "widgets/text_box_and_list.h"
#include "widgets/vector_font.h"

namespace {

// A patterned screen (so that a restore a pixel off shows), the window built at its start place
// with the program's widgets, the font without glyphs, the icons from the source tree.
class ToolWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    BuildOnPattern();
  }
  void BuildOnPattern() {
    for (int16_t y = 0; y < 480; y++) {
      for (int16_t x = 0; x < 640; x++) SetPixel(x, y, static_cast<int16_t>((x / 3 + y / 5) % 16));
    }
    pattern.assign(surface.pixels[0], surface.pixels[0] + 640 * 480);
    MouseHide();
    SaveRect(5, 10, 105, 210, windowBackground);
    MouseShow();
    OpenToolWindow(5, 10, 100, 200);
    CreateToolWindowWidgets(-1);
    EndToolWindow();
  }

  // Pixels that differ from the pattern outside the rectangle (x1, y1)-(x2, y2).
  int CountChangedOutside(int x1, int y1, int x2, int y2) const {
    int changed = 0;
    for (int y = 0; y < 480; y++) {
      for (int x = 0; x < 640; x++) {
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
        if (surface.pixels[0][y * 640 + x] != pattern[y * 640 + x]) changed++;
      }
    }
    return changed;
  }
  int CountChanged() const { return CountChangedOutside(1, 1, 0, 0); }

  std::vector<uint8_t> pattern;
};

TEST_F(ToolWindowTest, FrameAtTheStartPlace) {
  auto patterned = [this](int16_t x, int16_t y) {
    return PixelAt{x, y, static_cast<int16_t>(pattern[y * 640 + x])};
  };
  ExpectPixels({
      {5, 10, 15},
      {5, 100, 15},
      {50, 10, 15},
      {104, 10, 15},
      {5, 209, 15},  // white border
      {7, 12, 1},
      {102, 32, 1},
      {50, 20, 1},  // title strip
      {6, 12, 7},
      {103, 20, 7},
      {50, 33, 7},  // face
      {105, 10, 0},
      {105, 100, 0},
      {105, 210, 0},
      {5, 210, 0},
      {50, 210, 0},  // black edges
      {104, 100, 8},
      {104, 11, 8},
      {104, 209, 8},
      {6, 209, 8},
      {50, 209, 8},  // inner lines
      // beyond the window: the pattern
      patterned(4, 10),
      patterned(106, 210),
      patterned(5, 211),
  });
}

// Text box 1 (absolute (10, 40), 89 x 20): a sunken white box, its text not drawn.
TEST_F(ToolWindowTest, TextBoxFrameIsSunken) {
  const TextBox& box = textBoxTable[1];
  ASSERT_EQ(box.x, 10);
  ASSERT_EQ(box.y, 40);
  ExpectPixels({
      {10, 40, 0},
      {99, 40, 0},
      {10, 60, 0},
      {9, 39, 8},
      {100, 39, 8},
      {9, 61, 8},
      {50, 50, 15},
      {99, 60, 15},
      {10, 62, 15},
      {101, 62, 15},
      {101, 61, 15},
      {101, 40, 15},
      {101, 39, 7},
      {100, 61, 7},
      {8, 38, 7},
  });
}

TEST_F(ToolWindowTest, RegistryRejectsBeyondItsCapacity) {
  nextEntry = 1;
  for (int16_t n = 1; n <= kRegistryCapacity; n++) EXPECT_TRUE(RegisterWidget('B', n));
  EXPECT_FALSE(RegisterWidget('T', 21));
  EXPECT_EQ(nextEntry, kRegistryCapacity + 1);
  EXPECT_EQ(widgetRegistry[kRegistryCapacity].index, " 20");
  EXPECT_EQ(widgetRegistry[kRegistryCapacity].kind, "B");
}

TEST_F(ToolWindowTest, HideRestoresThePixelsUnderTheWindow) {
  Script("press right\nhold 3\nrelease right\n");
  ToggleToolWindow();
  EXPECT_EQ(toolWindow.visible, -1);
  EXPECT_EQ(CountChanged(), 0);
  EXPECT_EQ(MouseStatus().right, 0);  // it waited for the release

  ToggleToolWindow();  // shown again where it was
  EXPECT_EQ(toolWindow.visible, 1);
  EXPECT_EQ(GetPixel(5, 10), 15);
  EXPECT_EQ(GetPixel(105, 210), 0);
  EXPECT_EQ(CountChangedOutside(5, 10, 105, 210), 0);

  ToggleToolWindow();
  EXPECT_EQ(CountChanged(), 0);
}

// Pressed at (50, 20) in the title strip, moved along the script's points, released.
TEST_F(ToolWindowTest, DragClampsAtEachEdge) {
  struct Case {
    const char* moves;
    int16_t x, y;
  } cases[] = {
      {"move 0 20\n", 0, 10},                       // left: x < 0
      {"move 0 20\nhold 1\nmove 10 20\n", 10, 10},  // moves back at once, not at the grip
      {"move 639 20\n", 539, 10},                   // right: x + width > 639
      {"move 50 0\n", 5, 0},                        // top: y < 0
      {"move 50 479\n", 5, 279},                    // bottom: y + height > 479
      {"move 0 0\nhold 1\nmove 639 479\n", 539, 279},
      {"move 300 200\n", 255, 190},
  };
  for (const Case& c : cases) {
    ResetProgram();
    BuildOnPattern();
    Script(std::string("move 50 20\npress left\nhold 1\n") + c.moves + "hold 1\nrelease left\n");
    DragToolWindow();
    EXPECT_EQ(toolWindow.x, c.x) << c.moves;
    EXPECT_EQ(toolWindow.y, c.y) << c.moves;
    EXPECT_EQ(toolWindow.building, 0);
    // The old window and every outline are gone; the new window stands at its place.
    EXPECT_EQ(CountChangedOutside(c.x, c.y, c.x + 100, c.y + 200), 0) << c.moves;
    EXPECT_EQ(GetPixel(c.x, c.y), 15) << c.moves;
    EXPECT_EQ(GetPixel(c.x + 100, c.y + 100), 0) << c.moves;
    EXPECT_EQ(GetPixel(c.x + 99, c.y + 100), 8) << c.moves;
    // The background saved at the drop is the screen under the new place.
    ToggleToolWindow();
    EXPECT_EQ(CountChanged(), 0) << c.moves;
  }
}

TEST_F(ToolWindowTest, OutlineStaysAtTheStartPlaceWhileDragging) {
  const std::string folder = MakeTempFolder();
  headless.shotsDir = folder;
  Script("move 50 20\npress left\nhold 1\nmove 250 120\nhold 2\nshot mid\nhold 2\nrelease left\n");
  DragToolWindow();
  const PngIndices shot = LoadShot(folder + "/mid.png");
  RemoveFolder(folder);
  ASSERT_EQ(shot.width, 640);
  auto at = [&](int x, int y) { return shot.indices[y * 640 + x]; };
  // The start place's right edge (black) carries the dots; so does the new place's top edge.
  int dots = 0;
  for (int y = 10; y <= 210; y++) dots += at(105, y) == 15;
  EXPECT_GE(dots, 60);
  EXPECT_LE(dots, 70);
  EXPECT_EQ(at(208, 110), 15);
  EXPECT_EQ(at(211, 110), 15);
  EXPECT_EQ(at(209, 110), pattern[110 * 640 + 209]);
  EXPECT_EQ(at(210, 110), pattern[110 * 640 + 210]);
  // The window itself is not redrawn until the release.
  EXPECT_EQ(at(50, 20), 1);
  EXPECT_EQ(at(250, 150), pattern[150 * 640 + 250]);
  EXPECT_EQ(toolWindow.x, 205);
  EXPECT_EQ(CountChangedOutside(205, 110, 305, 310), 0);
}

// Pressed and released without a move: rebuilt in place with the same entries, the check box
// keeping its state.
TEST_F(ToolWindowTest, DragWithoutMovingRebuildsInPlace) {
  ASSERT_GT(nextCheckBox, 1) << "the construction list creates the snap check box";
  std::vector<std::string> before;
  for (int16_t e = 1; e < nextEntry; e++) {
    before.push_back(widgetRegistry[e].kind + widgetRegistry[e].index);
  }
  const std::string firstButton = buttonTable[1].def;
  ClickCheckBoxes(PointerSample{-1, 0, static_cast<int16_t>(TextNumber(checkBoxTable[1].x) + 5),
                                static_cast<int16_t>(TextNumber(checkBoxTable[1].y) + 5)});
  ASSERT_EQ(CheckBoxState(1), 1);

  Script("move 50 20\npress left\nhold 1\nrelease left\n");
  DragToolWindow();
  std::vector<std::string> after;
  for (int16_t e = 1; e < nextEntry; e++) {
    after.push_back(widgetRegistry[e].kind + widgetRegistry[e].index);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(buttonTable[1].def, firstButton);
  EXPECT_EQ(CheckBoxState(1), 1);
  EXPECT_EQ(toolWindow.x, 5);
  EXPECT_EQ(toolWindow.y, 10);
  EXPECT_EQ(CountChangedOutside(5, 10, 105, 210), 0);
}

}  // namespace
