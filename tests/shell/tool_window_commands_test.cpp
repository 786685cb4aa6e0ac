// The tool window's command dispatch: which button's command a press runs, and the title strip.
#include "shell/tool_window_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "editor/map_file.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/buttons.h"
#include "widgets/text_box_and_list.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

namespace {

// The window built at its start place (5, 10) on a grey screen, in a folder of its own, with the
// icons from the source tree and a font without glyphs.
class ToolWindowCommandsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FillBox(0, 0, 639, 479, 7);
    MouseHide();
    SaveRect(5, 10, 105, 210, windowBackground);
    MouseShow();
    ToolWindowConstruction(-1);
  }
  // Presses at (x, y), holds, moves to (tx, ty), holds and releases; the turn's sample is the
  // press.
  void PressAndRelease(int16_t x, int16_t y, int16_t tx, int16_t ty) {
    Script("move " + std::to_string(x) + " " + std::to_string(y) + "\npress left\nhold 12\nmove " +
           std::to_string(tx) + " " + std::to_string(ty) + "\nhold 2\nrelease left\nhold 2\n");
    CommandDispatch(PointerSample{-1, 0, x, y});
  }
};

// Load (button 3) pressed, released over Save (button 4): the scan goes on to Save and runs it.
TEST_F(ToolWindowCommandsTest, AReleaseOverALaterButtonRunsThatButton) {
  currentFileName = "ROOM";
  PressAndRelease(30, 77, 77, 107);
  EXPECT_TRUE(std::filesystem::exists("ROOM.M3D"));
  EXPECT_EQ(currentFileName, "ROOM.M3D");
  EXPECT_EQ(toolWindow.visible, 1);  // a Load would have hidden the window
  EXPECT_EQ(GetPixel(55, 107), 15);  // Save is left raised: its white left edge
}

// The X button released where no button lies runs nothing; the press lies in the title strip, so
// the window is dragged, and rebuilt where it was.
TEST_F(ToolWindowCommandsTest, TheQuitButtonReleasedElsewhereStartsADrag) {
  PressAndRelease(92, 22, 300, 300);
  EXPECT_EQ(toolWindow.visible, 1);
  EXPECT_EQ(toolWindow.x, 5);
  EXPECT_EQ(toolWindow.y, 10);
  EXPECT_EQ(nextEntry, 12);
  EXPECT_EQ(GetPixel(300, 300), 7);
}

// The X button released over New: New runs and hides the window, and the press in the title strip
// does not start a drag that would draw the hidden window again.
TEST_F(ToolWindowCommandsTest, ACommandThatHidesTheWindowEndsTheTurnsTests) {
  PressAndRelease(92, 22, 25, 107);
  EXPECT_EQ(toolWindow.visible, -1);
  EXPECT_EQ(GetPixel(23, 17), 7);  // the title strip is gone: New painted the canvas
  EXPECT_EQ(GetPixel(5, 10), 8);   // a grid crossing, not the window's white corner
}

}  // namespace
