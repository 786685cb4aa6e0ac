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
    BuildWindow();
  }
  static void BuildWindow() {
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

// The title strip starts a drag only strictly inside its border, x + 2 < px < x + width - 3 and
// y + 2 < py < y + 22: with the window at (5, 10), 100 wide, columns 8 to 101 and rows 13 to 31.
// No button lies under these points. A drag moves the window with the pointer by (50, 50).
TEST_F(ToolWindowCommandsTest, OnlyAPressStrictlyInsideTheTitleStripDrags) {
  struct Case {
    int16_t x, y;
    bool drags;
  } cases[] = {{7, 25, false},  {8, 25, true},  {101, 25, true}, {102, 25, false},
               {30, 12, false}, {30, 13, true}, {30, 31, true},  {30, 32, false}};
  for (const Case& c : cases) {
    ResetProgram();
    BuildWindow();
    PressAndRelease(c.x, c.y, static_cast<int16_t>(c.x + 50), static_cast<int16_t>(c.y + 50));
    EXPECT_EQ(toolWindow.x, c.drags ? 55 : 5) << c.x << ", " << c.y;
    EXPECT_EQ(toolWindow.y, c.drags ? 60 : 10) << c.x << ", " << c.y;
  }
}

// A press reaches the file-name box and the file list only strictly inside their frames: box 1
// spans (10, 40)-(99, 60), box 2 (10, 125)-(99, 183). The box edits (and reads the Enter
// waiting for it), the list picks an entry, anywhere else nothing happens.
TEST_F(ToolWindowCommandsTest, TheFieldsTakeOnlyPressesStrictlyInsideTheirFrames) {
  enum Field { kNone, kNameBox, kList };
  struct Case {
    int16_t x, y;
    Field field;
  } cases[] = {
      {11, 50, kNameBox}, {10, 50, kNone},  {98, 50, kNameBox}, {99, 50, kNone},
      {50, 41, kNameBox}, {50, 40, kNone},  {50, 59, kNameBox}, {50, 60, kNone},
      {11, 150, kList},   {10, 150, kNone}, {98, 150, kList},   {99, 150, kNone},
      {50, 126, kList},   {50, 125, kNone}, {50, 182, kList},   {50, 183, kNone},
  };
  for (int16_t a = 1; a <= 4; ++a) fileList.listEntries[a] = "E" + std::to_string(a);
  fileList.listCount = 4;
  for (const Case& c : cases) {
    currentFileName = "KEPT";
    Script("key \\r\n");
    EXPECT_EQ(FieldClicks(PointerSample{-1, 0, c.x, c.y}), c.field == kNameBox)
        << c.x << ", " << c.y;
    EXPECT_EQ(ReadKey(), c.field == kNameBox ? "" : "\r") << c.x << ", " << c.y;
    EXPECT_EQ(currentFileName != "KEPT", c.field == kList) << c.x << ", " << c.y;
  }
}

// Save and Load act only on a name whose base, the text before its first ".", has 1 to 7
// characters.
TEST_F(ToolWindowCommandsTest, SaveAndLoadTakeBaseNamesOfOneToSevenCharacters) {
  struct Case {
    const char* name;
    const char* saved;  // null: nothing is saved or loaded
  } cases[] = {{"", nullptr},
               {".M3D", nullptr},
               {"A", "A.M3D"},
               {"ABCDEFG", "ABCDEFG.M3D"},
               {"ABCDEFGH", nullptr},
               {"ABCDEFG.M3D", "ABCDEFG.M3D"},
               {"ABCDEFGH.M3D", nullptr}};
  for (const Case& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove(entry.path());
    }
    currentFileName = c.name;
    RunToolCommand(4);  // Save
    std::vector<std::string> maps;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string file = entry.path().filename().string();
      if (file.size() >= 4 && file.substr(file.size() - 4) == ".M3D") maps.push_back(file);
    }
    EXPECT_EQ(maps,
              c.saved == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.saved})
        << "\"" << c.name << "\"";
    currentFileName = c.name;
    toolWindow.visible = 1;
    RunToolCommand(3);  // Load: a load hides the window
    EXPECT_EQ(toolWindow.visible, c.saved == nullptr ? 1 : -1) << "\"" << c.name << "\"";
  }
}

}  // namespace

// The title says what Save will do with the name in the box: the file it writes, or why it
// writes none (Load and Save take 1 to 7 characters before the extension).
TEST(SaveTargetText, NamesTheFileSaveWritesOrWhyNone) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"house", "house.M3D"},
      {"HOUSE.M3D", "HOUSE.M3D"},
      {"a.b.c", "a.M3D"},
      {"dungeon", "dungeon.M3D"},
      {"dungeon1", "dungeon1 - name too long: Save and Load take 1 to 7 characters"},
      {"dungeon12", "dungeon12 - name too long: Save and Load take 1 to 7 characters"},
      {"dungeon12.M3D", "dungeon12.M3D - name too long: Save and Load take 1 to 7 characters"},
      {".M3D", ".M3D - no name before the dot: Save and Load take 1 to 7 characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveTargetText(c.name), c.text) << c.name;
}
