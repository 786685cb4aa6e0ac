// The file-name editor, the file list's picking, scrolling and drawing, and the directory listing.
#include "widgets/text_box_and_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

namespace {

constexpr int16_t kBackdrop = 3;

// The window at (5, 10) with box 1 at (10, 40) 89 x 20 and box 2 at (10, 125) 89 x 58, on a
// backdrop colour the boxes never draw; a font without glyphs in which letters and digits are
// 10 units wide and "." 2; a folder of its own.
class TextBoxAndListTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FillBox(0, 0, 639, 479, kBackdrop);
    for (int c = '0'; c <= 'z'; c++) font.glyphWidths[c] = 10;
    font.glyphWidths[static_cast<int>('.')] = 2;
    toolWindow = ToolWindow{5, 10, 100, 200, 1, 0};
    textBoxTable[1] = TextBox{10, 40, 89, 20, ""};
    textBoxTable[2] = TextBox{10, 125, 89, 58, ""};
  }
  void FillList(int16_t count) {
    for (int16_t a = 1; a <= count; a++) fileList.listEntries[a] = "E" + std::to_string(a);
    fileList.listCount = count;
  }
};

TEST_F(TextBoxAndListTest, EditingKeys) {
  struct Case {
    const char* start;
    const char* script;
    const char* result;
  } cases[] = {
      {"", "key AB\\bC\\r\n", "AC"},
      {"", "key \\b\\bZ\\r\n", "Z"},    // Backspace on an empty text does nothing
      {"", "key ABCDE.\\r\n", "ABC."},  // 2 * 40 + 10 is not below 89; 2 * 32 + 2 is
      {"", "key XY\\e\n", "XY"},        // Escape keeps the new text
      {"OLD", "key \\e\n", "OLD"},
      {"", "key a{b~\\r\n", "ab"},       // codes above 122 are dropped
      {"", "scan 72\nkey Q\\r\n", "Q"},  // so are extended keys
      {"", "key A\\sz{\\r\n", "A z"},    // from the blank (32) to z (122)
      {"ROOM.M3D", "key \\r\n", "ROOM"},
      {"A.M3DX", "key \\r\n", "A."},          // the last four go, wherever ".M3D" stood
      {"room.m3d", "key \\r\n", "room.m3d"},  // the search keeps to the letter case
  };
  for (const Case& c : cases) {
    currentFileName = c.start;
    textBoxTable[1].text.clear();
    Script(c.script);
    EditTextBox(1);
    EXPECT_EQ(currentFileName, c.result) << c.script;
    EXPECT_EQ(textBoxTable[1].text, c.result) << c.script;
  }
}

// Each accepted key wipes the caret at the old end; the end wipes the last one.
TEST_F(TextBoxAndListTest, CaretIsWipedAtEveryOldEnd) {
  Script("key AB\\r\n");
  EditTextBox(1);
  for (int16_t caretX : {13, 33, 53}) {
    for (int16_t y = 44; y <= 55; y++) EXPECT_EQ(GetPixel(caretX, y), 15) << caretX << ", " << y;
    EXPECT_EQ(GetPixel(caretX, 43), kBackdrop);
    EXPECT_EQ(GetPixel(caretX, 56), kBackdrop);
  }
  EXPECT_EQ(GetPixel(43, 50), kBackdrop);
}

// A name whose caret lies 65536 + 41 pixels right of the box's left edge: the caret must stay off
// the screen, not come back into the box at column 51.
TEST_F(TextBoxAndListTest, CaretBeyondSixteenBitsStaysOffTheScreen) {
  font.glyphWidths[static_cast<int>('B')] = 1;
  currentFileName = std::string(3278, 'A') + std::string(7, 'B');  // 2 * 32787 + 10 + 3 = 65587
  Script("key \\r\n");
  EditTextBox(1);
  for (int16_t y = 44; y <= 55; y++) EXPECT_EQ(GetPixel(51, y), kBackdrop) << y;
  EXPECT_EQ(currentFileName.size(), 3285u);
}

// The caret blinks by turns, 1000 a phase; a key typed in the black phase leaves the new caret
// undrawn until the second phase change.
TEST_F(TextBoxAndListTest, CaretBlinksByTurns) {
  const std::string shots = MakeTempFolder();
  headless.shotsDir = shots;
  Script("hold 500\nshot a\nhold 1000\nshot b\nhold 1000\nshot c\nkey \\r\n");
  EditTextBox(1);
  Script("key Q\nhold 500\nshot d\nhold 1000\nshot e\nhold 1000\nshot f\nkey \\r\n");
  EditTextBox(1);
  auto at = [&](const char* name, int x, int y) {
    const PngIndices shot = LoadShot(shots + "/" + name + ".png");
    return shot.width == 640 ? shot.indices[y * 640 + x] : -1;
  };
  EXPECT_EQ(at("a", 13, 50), 0);
  EXPECT_EQ(at("b", 13, 50), 15);
  EXPECT_EQ(at("c", 13, 50), 0);
  EXPECT_EQ(at("d", 33, 50), kBackdrop);
  EXPECT_EQ(at("e", 33, 50), 15);
  EXPECT_EQ(at("f", 33, 50), 0);
  RemoveFolder(shots);
  EXPECT_EQ(currentFileName, "Q");
}

// A phase is exactly 1000 turns. A turn draws the caret when the phase has changed, then reads a
// key; a shot after poll n shows the screen as turn n left it. Box 1 is empty at first, so the
// caret stands at x 13; after a key typed in the first turn the new caret, at x 33, is not drawn
// until the first phase change.
TEST_F(TextBoxAndListTest, CaretPhasesChangeAtExactlyTheirTurns) {
  headless.shotsDir = folder;
  Script("hold 999\nshot a\nhold 1\nshot b\nhold 999\nshot c\nhold 1\nshot d\nkey \\r\n");
  EditTextBox(1);
  Script("key Q\nhold 999\nshot e\nhold 1\nshot f\nhold 999\nshot g\nhold 1\nshot h\nkey \\r\n");
  EditTextBox(1);
  ASSERT_EQ(currentFileName, "Q");
  struct Case {
    const char* shot;
    int turn, x, colour;
  } cases[] = {{"a", 1000, 13, 0},  {"b", 1001, 13, 15},        {"c", 2000, 13, 15},
               {"d", 2001, 13, 0},  {"e", 1000, 33, kBackdrop}, {"f", 1001, 33, 15},
               {"g", 2000, 33, 15}, {"h", 2001, 33, 0}};
  for (const Case& c : cases) {
    const PngIndices shot = LoadShot(folder + "/" + c.shot + ".png");
    ASSERT_EQ(shot.width, 640) << c.shot;
    EXPECT_EQ(Pixel(shot, c.x, 50), c.colour) << "turn " << c.turn << ", x " << c.x;
  }
}

TEST_F(TextBoxAndListTest, PickRowsByPointerY) {
  FillList(8);
  struct Case {
    int16_t relativeY, listTop;
    const char* name;
  } cases[] = {
      {116, 1, "E1"}, {132, 1, "E1"}, {133, 1, "E2"}, {147, 1, "E2"}, {148, 1, "E3"},
      {162, 1, "E3"}, {163, 1, "E4"}, {172, 1, "E4"}, {100, 1, "E1"},  // row < 0 -> row 0
      {116, 3, "E3"}, {172, 3, "E6"}, {172, 5, "E8"}, {172, 99, ""},   // beyond entry 100
  };
  for (const Case& c : cases) {
    fileList.listTop = c.listTop;
    PickListEntry(static_cast<int16_t>(10 + c.relativeY));
    EXPECT_EQ(currentFileName, c.name) << c.relativeY << " from " << c.listTop;
    EXPECT_EQ(textBoxTable[1].text, "");  // the pick leaves box 1's own text alone
  }
}

TEST_F(TextBoxAndListTest, ScrollingStopsBeforeTheSummaryLines) {
  FillList(7);
  ScrollListUp();
  EXPECT_EQ(fileList.listTop, 1);
  ScrollListDown();
  EXPECT_EQ(fileList.listTop, 2);
  ScrollListDown();  // 2 + 5 < 7 fails: entry 5 stays in the last row
  EXPECT_EQ(fileList.listTop, 2);
  ScrollListUp();
  EXPECT_EQ(fileList.listTop, 1);
}

TEST_F(TextBoxAndListTest, DrawFileListClampsAndClears) {
  struct Case {
    int16_t count, top, clamped;
  } cases[] = {{3, 1, 1}, {7, 10, 4}, {0, 1, 1}, {7, 0, 1}, {20, 5, 5}};
  for (const Case& c : cases) {
    FillList(c.count);
    fileList.listTop = c.top;
    DrawFileList();
    EXPECT_EQ(fileList.listTop, c.clamped) << c.count << ", " << c.top;
  }
  ExpectPixels({{12, 127, 15},
                {99, 183, 15},
                {11, 127, kBackdrop},
                {12, 126, kBackdrop},
                {100, 183, kBackdrop},
                {99, 184, kBackdrop}});
}

TEST_F(TextBoxAndListTest, ListingOfMapFiles) {
  for (const char* name :
       {"ROOM.M3D", "hall.m3d", "Korv$$.M3D", "notes.txt", "m3d", "Verylongname.m3D", "a.b.M3d"}) {
    ASSERT_TRUE(WriteFile(name, "3D Map File v1.2\r\n"));
  }
  std::filesystem::create_directory("dir.m3d");
  ReadFileList();
  ASSERT_EQ(fileList.listCount, 6);
  const char* expected[] = {"", "A.b", "Hall", "Room", "Verylong", "", ""};
  for (int a = 1; a <= 6; a++) EXPECT_EQ(fileList.listEntries[a], expected[a]) << a;
  EXPECT_FALSE(inputFile.open);

  // The listing is left on disk: five header lines, one line per file, two summary lines.
  const std::string listing = ReadFile("FILES.$$$");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(listing.substr(start, end - start));
  }
  EXPECT_EQ(start, listing.size());  // every line ends in CR LF
  ASSERT_EQ(lines.size(), 5u + 5u + 2u);
  EXPECT_EQ(lines[5].substr(0, 9), "a.b      ");
  EXPECT_EQ(lines[6].substr(0, 9), "hall     ");
  EXPECT_EQ(lines[7].substr(0, 9), "Korv$$   ");
  EXPECT_EQ(lines[9].substr(0, 9), "Verylong ");
  EXPECT_EQ(lines[10].substr(0, 8), "        ");
  EXPECT_EQ(lines[11].substr(0, 8), "        ");
}

TEST_F(TextBoxAndListTest, ListingBeyondAHundredNames) {
  for (int k = 0; k < 120; k++) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.M3D", k);
    ASSERT_TRUE(WriteFile(name, ""));
  }
  ReadFileList();
  EXPECT_EQ(fileList.listCount, 100);
  EXPECT_EQ(fileList.listEntries[1], "F000");
  EXPECT_EQ(fileList.listEntries[100], "F099");
}

}  // namespace
