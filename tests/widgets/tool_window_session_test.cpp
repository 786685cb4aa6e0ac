// Whole sessions of the tool window through the headless harness: its looks (golden pictures),
// hiding and showing, dragging, the file-name box, the file list and the window's commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/session.h"

namespace {

const std::string kGoldenDir = KORVANE_SOURCE_DIR "/tests/widgets/golden/";

// The window at its start place (5, 10), 100 x 200, and places inside it.
constexpr int kWindowX = 5, kWindowY = 10, kWindowW = 100, kWindowH = 200;
constexpr int kLoadX = 30, kLoadY = 77;
constexpr int kSaveX = 77, kSaveY = 107;
constexpr int kNewX = 25, kNewY = 107;
constexpr int kCheckX = 35, kCheckY = 190;  // the check box's top left corner
// The last pixel rows that pick rows 0 and 1: the pick divides by 15, not by the row spacing 13.
constexpr int kListRow0Y = kWindowY + 132, kListRow1Y = kWindowY + 147;

// Clicks the file-name box and types keys (harness escapes), which should end the editing.
std::string Type(const std::string& keys) { return Click(54, 50) + "key " + keys + "\nhold 20\n"; }

// A map file with one wall per entry of six map coordinates.
std::string MapText(const std::vector<std::array<int, 6>>& walls) {
  std::string text = "3D Map File v1.2\r\n";
  for (const auto& wall : walls) {
    for (size_t i = 0; i < 6; ++i) {
      text += (wall[i] < 0 ? "" : " ") + std::to_string(wall[i]) + (i < 5 ? "," : "\r\n");
    }
  }
  return text;
}
// A horizontal wall from canvas (320, y) to (420, y).
std::string MapWithWallAt(int canvasY) {
  return MapText({{0, canvasY - 240, -10, 100, canvasY - 240, -10}});
}

struct Rect {
  int x0, y0, x1, y1;  // inclusive
};
constexpr Rect kScreen{0, 0, 639, 479};

// Compares area of a with the same-sized area of b whose top left is at (bx, by); "" when equal,
// else the count of differing pixels and the first of them. Pixels inside skip are not compared.
std::string Differences(const PngIndices& a, Rect area, const PngIndices& b, int bx, int by,
                        Rect skip = {1, 1, 0, 0}) {
  if (a.width != 640 || b.width != 640) return "a shot is missing";
  int count = 0;
  std::ostringstream first;
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      if (skip.x0 <= x && x <= skip.x1 && skip.y0 <= y && y <= skip.y1) continue;
      const uint8_t pa = Pixel(a, x, y), pb = Pixel(b, bx + x - area.x0, by + y - area.y0);
      if (pa != pb && count++ == 0) {
        first << " differ, the first at (" << x << ", " << y << "): " << int(pa) << " against "
              << int(pb);
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels" + first.str();
}
std::string Differences(const PngIndices& a, const PngIndices& b, Rect area = kScreen) {
  return Differences(a, area, b, area.x0, area.y0);
}

// Compares area of shot with the golden picture NAME.
void ExpectGolden(const PngIndices& shot, const std::string& name, Rect area) {
  ASSERT_EQ(shot.width, 640) << name;
  const int w = area.x1 - area.x0 + 1, h = area.y1 - area.y0 + 1;
  std::vector<uint8_t> crop;
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) crop.push_back(Pixel(shot, x, y));
  }
  ::ExpectGolden(crop.data(), w, h, kGoldenDir + "tool_window_" + name + ".png", area.x0, area.y0);
}

// Glyph widths as the program reads them: line k of FONT.WTH is the width of code k + 31.
std::vector<int> FontWidths() {
  std::vector<int> widths(128, 0);
  std::ifstream in(KORVANE_BINARY_DIR "/FONT.WTH");
  int width = 0;
  for (int code = 32; code < 128 && in >> width; ++code) widths[code] = width;
  return widths;
}

class ToolWindowSession : public SessionTest {
 protected:
  // The bare start-up canvas (grey with its grid), as the window's first hide shows it.
  static const PngIndices& Canvas() {
    static const PngIndices canvas = [] {
      std::string scratch = MakeTempFolder();
      RunSession(scratch, RightClick() + "shot canvas\n" + kQuit, {"--shots", scratch});
      PngIndices shot = LoadShot(scratch + "/canvas.png");
      RemoveFolder(scratch);
      return shot;
    }();
    return canvas;
  }
};

TEST_F(ToolWindowSession, StartUpWindowMatchesItsGoldenAndFrame) {
  SessionResult result = Run("shot start\n" + std::string(kQuit));
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices shot = Shot("start");
  ASSERT_EQ(shot.width, 640);
  ExpectGolden(shot, "start", {0, 0, 119, 219});
  for (int x = 5; x <= 104; ++x) EXPECT_EQ(Pixel(shot, x, 10), 15) << "top border x " << x;
  for (int y = 10; y <= 209; ++y) EXPECT_EQ(Pixel(shot, 5, y), 15) << "left border y " << y;
  for (int y = 10; y <= 210; ++y) EXPECT_EQ(Pixel(shot, 105, y), 0) << "right edge y " << y;
  for (int x = 5; x <= 105; ++x) EXPECT_EQ(Pixel(shot, x, 210), 0) << "bottom edge x " << x;
  for (int y = 11; y <= 209; ++y) EXPECT_EQ(Pixel(shot, 104, y), 8) << "inner right y " << y;
  for (int x = 6; x <= 104; ++x) EXPECT_EQ(Pixel(shot, x, 209), 8) << "inner bottom x " << x;
  // The title strip's outer rows and columns (the title buttons lie inside them), and the face
  // just outside it.
  for (int x = 7; x <= 102; ++x) {
    EXPECT_EQ(Pixel(shot, x, 12), 1) << "strip top x " << x;
    EXPECT_EQ(Pixel(shot, x, 32), 1) << "strip bottom x " << x;
    EXPECT_EQ(Pixel(shot, x, 33), 7) << "below the strip x " << x;
  }
  for (int y = 12; y <= 32; ++y) {
    EXPECT_EQ(Pixel(shot, 7, y), 1) << "strip left y " << y;
    EXPECT_EQ(Pixel(shot, 102, y), 1) << "strip right y " << y;
    EXPECT_EQ(Pixel(shot, 6, y), 7) << "left of the strip y " << y;
    EXPECT_EQ(Pixel(shot, 103, y), 7) << "right of the strip y " << y;
  }
}

TEST_F(ToolWindowSession, HideAndShowRedrawsEmptyTextBoxesAndTheList) {
  WriteFile(Path("ROOM.M3D"), MapWithWallAt(340));
  WriteFile(Path("hall.m3d"), MapWithWallAt(140));
  // A typed name and a picked one both leave text in the box area before the hide.
  std::string script = "shot start\n" + Type("ROOM\\r") + Click(50, kListRow0Y) + "shot named\n" +
                       RightClick() + RightClick() + "shot reshown\n" + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices start = Shot("start"), named = Shot("named"), reshown = Shot("reshown");
  ASSERT_EQ(named.width, 640);
  const Rect nameBox{11, 41, 98, 59};
  EXPECT_NE(Differences(named, start, nameBox), "") << "nothing was written in the box";
  ExpectGolden(reshown, "reshown", {0, 0, 119, 219});
  EXPECT_EQ(Differences(reshown, start), "");
}

// Shot while the press is held inside the button's tracking: sunken edges, face one pixel on.
TEST_F(ToolWindowSession, AHeldButtonShowsItsPressedLook) {
  struct Case {
    const char* name;
    int x, y, w, h;  // absolute place at the start place of the window
  };
  for (const Case& c : {Case{"load_held", 10, 65, 50, 25}, Case{"up_held", 10, 189, 18, 18}}) {
    SCOPED_TRACE(c.name);
    const int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
    std::string script =
        "shot start\nmove " + std::to_string(cx) + " " + std::to_string(cy) +
        "\npress left\nhold 30\nshot held\nrelease left\nhold 12\nshot released\n" + kQuit;
    SessionResult result = Run(script);
    ASSERT_EQ(result.status, 0) << result.err;
    PngIndices start = Shot("start"), held = Shot("held"), released = Shot("released");
    ASSERT_EQ(held.width, 640);
    ExpectGolden(held, c.name, {c.x - 2, c.y - 2, c.x + c.w + 2, c.y + c.h + 2});
    const int x1 = c.x + c.w, y1 = c.y + c.h;
    for (int x = c.x; x <= x1; ++x) EXPECT_EQ(Pixel(held, x, c.y), x == x1 ? 15 : 0) << x;
    for (int x = c.x + 1; x < x1; ++x) EXPECT_EQ(Pixel(held, x, c.y + 1), 8) << x;
    for (int x = c.x + 1; x <= x1; ++x) EXPECT_EQ(Pixel(held, x, y1), 15) << x;
    for (int y = c.y + 1; y < y1; ++y) {
      EXPECT_EQ(Pixel(held, c.x + 1, y), 8) << y;
      EXPECT_EQ(Pixel(held, x1, y), 15) << y;
    }
    // The raised face's inside, moved by one pixel right and down.
    EXPECT_EQ(Differences(start, {c.x + 1, c.y + 1, x1 - 2, y1 - 2}, held, c.x + 2, c.y + 2), "");
    EXPECT_EQ(Differences(released, start), "");
  }
}

TEST_F(ToolWindowSession, TheCheckBoxIsCheckedAndCleared) {
  const int bx = kCheckX + 7, by = kCheckY + 7;
  std::string script =
      "shot start\n" + Click(bx, by) + "shot checked\n" + Click(bx, by) + "shot cleared\n" + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices start = Shot("start"), checked = Shot("checked"), cleared = Shot("cleared");
  ASSERT_EQ(cleared.width, 640);
  const Rect area{kCheckX - 3, kCheckY - 3, kCheckX + 45, kCheckY + 18};
  ExpectGolden(checked, "checked", area);
  ExpectGolden(cleared, "cleared", area);
  for (int i = 0; i <= 15; ++i) {
    EXPECT_EQ(Pixel(checked, kCheckX + i, kCheckY + i), 0) << i;
    EXPECT_EQ(Pixel(checked, kCheckX + 15 - i, kCheckY + i), 0) << i;
  }
  // Clearing paints the diagonals grey from corner to corner, corners included.
  for (auto [x, y] : {std::pair{kCheckX, kCheckY},
                      {kCheckX + 15, kCheckY},
                      {kCheckX, kCheckY + 15},
                      {kCheckX + 15, kCheckY + 15}}) {
    EXPECT_EQ(Pixel(start, x, y), 0) << x << "," << y;
    EXPECT_EQ(Pixel(cleared, x, y), 7) << x << "," << y;
  }
  EXPECT_EQ(Differences(cleared, start, {kCheckX + 1, kCheckY, kCheckX + 14, kCheckY + 15}), "");
}

// Check the box, then drag the window by its title strip past a screen edge.
TEST_F(ToolWindowSession, ADragPastEachEdgeIsClampedAndRebuildsTheWindow) {
  struct Case {
    const char* name;
    int toX, toY;  // where the pointer goes from its grip at (30, 20)
    int x, y;      // where the window must land
  };
  const Case cases[] = {{"dragged_left", 0, 20, 0, 10},
                        {"dragged_right", 639, 20, 639 - kWindowW, 10},
                        {"dragged_top", 30, 0, 5, 0},
                        {"dragged_bottom", 30, 479, 5, 479 - kWindowH}};
  ASSERT_EQ(Canvas().width, 640);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script =
        Click(kCheckX + 7, kCheckY + 7) + "shot checked\nmove 30 20\n" +
        "press left\nhold 30\nmove " + std::to_string(c.toX) + " " + std::to_string(c.toY) +
        "\nhold 12\nrelease left\nhold 12\nshot dropped\n" + RightClick() + "shot hidden\n" + kQuit;
    SessionResult result = Run(script);
    ASSERT_EQ(result.status, 0) << result.err;
    PngIndices checked = Shot("checked"), dropped = Shot("dropped");
    ASSERT_EQ(dropped.width, 640);
    const Rect window{c.x, c.y, c.x + kWindowW, c.y + kWindowH};
    ExpectGolden(dropped, c.name,
                 {std::max(0, c.x - 3), std::max(0, c.y - 3), std::min(639, window.x1 + 3),
                  std::min(479, window.y1 + 3)});
    // The same window, check box still checked, at the new place; no outline anywhere else.
    EXPECT_EQ(Differences(dropped, window, checked, kWindowX, kWindowY), "");
    EXPECT_EQ(Differences(dropped, kScreen, Canvas(), 0, 0, window), "");
    // What the drop saved under the window is bare canvas: no outline was left in it.
    EXPECT_EQ(Differences(Shot("hidden"), Canvas()), "");
  }
}

TEST_F(ToolWindowSession, HidingRestoresExactlyWhatWasUnderTheWindow) {
  // Walls across the window's place, loaded from the command line, which hides the window.
  WriteFile(Path("CROSS.M3D"), MapText({{-310, -220, -10, -220, -40, -10},
                                        {-300, -50, -10, -230, -200, -10},
                                        {-318, -150, -10, -150, -150, -10}}));
  std::string script =
      "shot loaded\n" + RightClick() + "shot shown\n" + RightClick() + "shot hidden\n" + kQuit;
  SessionResult result = Run(script, {}, {"ABCDEFGcross"});
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices loaded = Shot("loaded"), shown = Shot("shown"), hidden = Shot("hidden");
  ASSERT_EQ(loaded.width, 640);
  ASSERT_EQ(shown.width, 640);
  const Rect window{kWindowX, kWindowY, kWindowX + kWindowW, kWindowY + kWindowH};
  EXPECT_NE(Differences(loaded, Canvas(), window), "") << "no wall under the window";
  EXPECT_NE(Differences(shown, loaded, window), "") << "the window was not shown";
  EXPECT_EQ(Differences(hidden, loaded), "");
}

// Every edit ends with Save; the name it saves under is the one the box was left with.
TEST_F(ToolWindowSession, EditsOfTheFileNameBoxSetTheNameThatSaveUses) {
  struct Case {
    const char* name;
    std::vector<std::string> edits;
    std::string saved;
  };
  const Case cases[] = {{"typed_backspace", {"HALLX\\bS\\r"}, "HALLS.M3D"},
                        // Escape keeps what was typed: the old name is not restored.
                        {"typed_escape", {"ROOM\\r", "\\b\\bAD\\e"}, "ROAD.M3D"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script;
    for (const std::string& edit : c.edits) script += Type(edit);
    script += "shot typed\n" + Click(kSaveX, kSaveY) + kQuit;
    std::string sub = Path(c.name);
    std::filesystem::create_directory(sub);
    SessionResult result = RunSession(sub, script, {"--shots", sub});
    ASSERT_EQ(result.status, 0) << result.err;
    ExpectGolden(LoadShot(sub + "/typed.png"), c.name, {8, 38, 102, 63});
    std::vector<std::string> maps;
    for (const auto& entry : std::filesystem::directory_iterator(sub)) {
      if (entry.path().extension() == ".M3D") maps.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(maps, std::vector<std::string>{c.saved});
  }
}

// The E key hands the current name to the editor whole, so the trace shows where typing stopped.
// With the font's widths "S" lands exactly on the limit and is dropped; narrower keys still fit.
TEST_F(ToolWindowSession, TypingStopsAtTheWidthOfTheBox) {
  const std::string typed = "WAREHOUiSi1i";
  const std::vector<int> widths = FontWidths();
  std::string expected;
  for (char key : typed) {
    int text = 0;
    for (char c : expected + key) text += widths[static_cast<unsigned char>(c)];
    if (2 * text + widths[static_cast<unsigned char>(key)] < 89) expected += key;
  }
  ASSERT_LT(expected.size(), typed.size());
  setenv("VISUAL", "true", 1);
  SessionResult result =
      Run(Type(typed + "\\r") + "shot typed\nkey e\nhold 3\n" + kQuit, {"--trace", Path("trace")});
  unsetenv("VISUAL");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(ReadFile(Path("trace")).find("run true " + expected + ".M3D\n"), std::string::npos)
      << "expected " << expected << ", trace: " << ReadFile(Path("trace"));
  ExpectGolden(Shot("typed"), "typed_long", {8, 38, 102, 63});
}

// The list holds Hall and Room, not the temporary map; a pick names the map that Load then loads.
TEST_F(ToolWindowSession, TheFileListOffersTheMapsAndAPickNamesTheMapToLoad) {
  WriteFile(Path("ROOM.M3D"), MapWithWallAt(340));
  WriteFile(Path("hall.m3d"), MapWithWallAt(140));
  WriteFile(Path("Korv$$.M3D"), MapWithWallAt(240));
  std::string script = "shot list\n" + Click(50, kListRow0Y) + "shot picked\n" +
                       Click(kLoadX, kLoadY) + "shot first\n" + RightClick() +
                       Click(50, kListRow1Y) + Click(kLoadX, kLoadY) + "shot second\n" + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices list = Shot("list");
  ExpectGolden(list, "list", {8, 123, 102, 186});
  ExpectGolden(Shot("picked"), "picked", {8, 38, 102, 63});
  struct Loaded {
    const char* shot;
    int wallY;
  };
  for (const Loaded& l : {Loaded{"first", 140}, Loaded{"second", 340}}) {
    PngIndices shot = Shot(l.shot);
    ASSERT_EQ(shot.width, 640) << l.shot;
    for (int y : {140, 240, 340}) {
      EXPECT_EQ(Pixel(shot, 370, y) == 9, y == l.wallY) << l.shot << ": wall at y " << y;
    }
  }
}

TEST_F(ToolWindowSession, ScrollingDownStopsWithTheSummaryLinesOutOfView) {
  // Eight maps and the two summary lines make ten entries; the last row can reach entry 8.
  const std::string names = "ABCDEFGH";
  for (size_t k = 0; k < names.size(); ++k) {
    WriteFile(Path(std::string("MAP") + names[k] + ".M3D"), MapWithWallAt(40 + 50 * int(k)));
  }
  std::string script;
  for (int i = 0; i < 10; ++i) script += Click(91, 198);  // the down arrow
  script += Click(50, kListRow0Y) + Click(kLoadX, kLoadY) + "shot loaded\n" + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices shot = Shot("loaded");
  ASSERT_EQ(shot.width, 640);
  // listTop stops at 5 (5 + 5 = 10 entries): the top row is then MAPE.
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(Pixel(shot, 370, 40 + 50 * int(k)) == 9, k == 4) << "MAP" << names[k];
  }
}

TEST_F(ToolWindowSession, TheQuitButtonLeadsToTheExitScreen) {
  SessionResult byButton = Run(Click(92, 22) + "shot exit\nkey x\n");
  ASSERT_EQ(byButton.status, 0) << byButton.err;
  PngIndices exitByButton = Shot("exit");
  ASSERT_EQ(exitByButton.width, 640);
  SessionResult byKey = Run("key \\e\nhold 10\nshot exit\nkey x\n");
  ASSERT_EQ(byKey.status, 0) << byKey.err;
  EXPECT_EQ(Differences(exitByButton, Shot("exit")), "");
  EXPECT_EQ(Pixel(exitByButton, 23, 17), 0);
}

// The hide button's press lies in the title strip, yet no drag follows in that turn: a drag would
// draw the window again where it was.
TEST_F(ToolWindowSession, TheHideButtonHidesTheWindowWhereItIs) {
  std::string script =
      "shot start\n" + Click(72, 22) + "shot hidden\n" + RightClick() + "shot shown\n" + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Differences(Shot("hidden"), Canvas()), "");
  EXPECT_EQ(Differences(Shot("shown"), Shot("start")), "");
}

// A Load or Save leaves "house.M3D": its base name still counts, while an 8-letter list entry is
// refused by both.
TEST_F(ToolWindowSession, SaveAndLoadGoByTheBaseName) {
  const std::string longMap = MapWithWallAt(390);
  WriteFile(Path("LONGNAME.M3D"), longMap);
  std::string script = RightClick() + Click(200, 200) + Click(300, 200) + RightClick() +
                       Type("house\\r") + Click(kSaveX, kSaveY) + RightClick() + Click(300, 300) +
                       RightClick() + Click(kSaveX, kSaveY) + Click(kNewX, kNewY) + RightClick() +
                       Click(kLoadX, kLoadY) + "shot reloaded\n" + RightClick() +
                       Click(50, kListRow0Y) + Click(kSaveX, kSaveY) + Click(kLoadX, kLoadY) +
                       "shot refused\n" + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(Path("house.M3D")), MapText({{-120, -40, -10, -120, -40, -10},
                                                  {-120, -40, -10, -20, -40, -10},
                                                  {-20, -40, -10, -20, 60, -10}}));
  PngIndices reloaded = Shot("reloaded"), refused = Shot("refused");
  ASSERT_EQ(reloaded.width, 640);
  ASSERT_EQ(refused.width, 640);
  EXPECT_EQ(Pixel(reloaded, 300, 250), 9) << "the second wall was not loaded back";
  EXPECT_EQ(ReadFile(Path("LONGNAME.M3D")), longMap);
  EXPECT_EQ(Pixel(refused, 23, 17), 1) << "a Load ran: the window is gone";
  EXPECT_NE(Pixel(refused, 370, 390), 9);
}

// The press that started an edit is used up: released over New after Enter, it runs nothing.
TEST_F(ToolWindowSession, AnEditUsesUpThePressOfItsTurn) {
  std::string script = RightClick() + Click(200, 200) + Click(300, 200) + RightClick() +
                       "move 54 50\npress left\nhold 12\nkey AB\\r\nmove " + std::to_string(kNewX) +
                       " " + std::to_string(kNewY) + "\nrelease left\nhold 12\nshot after\n" +
                       Click(kSaveX, kSaveY) + kQuit;
  SessionResult result = Run(script);
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices after = Shot("after");
  ASSERT_EQ(after.width, 640);
  EXPECT_EQ(Pixel(after, 23, 17), 1) << "New ran: the window is gone";
  EXPECT_NE(Pixel(after, 250, 200), Pixel(Canvas(), 250, 200)) << "the wall was wiped";
  EXPECT_NE(ReadFile(Path("AB.M3D")).find("-120,-40,-10,-20,-40,-10"), std::string::npos)
      << ReadFile(Path("AB.M3D"));
}

}  // namespace
