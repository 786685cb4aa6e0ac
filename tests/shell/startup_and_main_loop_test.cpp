// Start-up, the main loop, the external editor, the exit screen, and failures that must not end
// the program: whole sessions through the headless harness, and the closing screen's pixels.
#include "shell/startup_and_main_loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/pointer_and_system.h"
#include "platform/programs.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

namespace {

class Session : public SessionTest {};

TEST_F(Session, EscapeThenAKeyEndsTheProgram) {
  SessionResult result = Run(kQuit);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Mouse found and initialized\n");
}

TEST_F(Session, WithoutAPointerDeviceKeysStillWork) {
  SessionResult result = Run(kQuit, {"--no-mouse"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Mouse not found\n");
}

TEST_F(Session, MissingResourcesEndTheProgramWithTheirMessage) {
  std::string copy = Path("korvane-headless");
  std::filesystem::copy_file(KORVANE_HEADLESS, copy);
  std::string script = Path("quit.txt");
  WriteFile(script, kQuit);
  std::string command = "cd '" + folder + "' && ./korvane-headless --script quit.txt >out 2>err";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadFile(Path("err")).find("File not found"), std::string::npos)
      << ReadFile(Path("err"));
}

TEST_F(Session, StartUpShowsTheGreyCanvasWithItsGrid) {
  SessionResult result = Run("shot start\n" + std::string(kQuit));
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices shot = LoadShot(Path("start.png"));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(Pixel(shot, 635, 475), 7);
  EXPECT_EQ(Pixel(shot, 305, 301), 7);
  EXPECT_EQ(Pixel(shot, 300, 300), 8);
  EXPECT_EQ(Pixel(shot, 639, 479), 7);
  EXPECT_EQ(Pixel(shot, 630, 475), 8);
}

// A map named on the command line: characters 8 onward, upper-cased, matched ignoring case.
TEST_F(Session, CommandLineMapIsLoadedWithTheWindowHidden) {
  WriteFile(Path("house.M3D"), "3D Map File v1.2\r\n 0, 0,-10, 100, 0,-10\r\n");
  SessionResult result = Run("shot loaded\n" + std::string(kQuit), {}, {"ABCDEFGhouse"});
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices shot = LoadShot(Path("loaded.png"));
  ASSERT_EQ(shot.width, 640);
  EXPECT_EQ(Pixel(shot, 370, 240), 9);  // the wall's centre line
  EXPECT_EQ(Pixel(shot, 23, 17), 7);    // no tool window: its title strip would be blue
  EXPECT_FALSE(std::filesystem::exists(Path("ERROR.LOG"))) << ReadFile(Path("ERROR.LOG"));
}

// Characters 8 onward of the trimmed command line name the map: seven characters load nothing.
TEST_F(Session, TheMapNameStartsAtTheCommandLinesEighthCharacter) {
  WriteFile(Path("H.M3D"), "3D Map File v1.2\r\n 0, 0,-10, 100, 0,-10\r\n");
  struct Case {
    std::vector<std::string> arguments;
    bool loads;
  };
  const Case cases[] = {{{"ABCDEFG"}, false},
                        {{"  ABCDEFG  "}, false},
                        {{"ABC", "DEF"}, false},
                        {{"ABCDEFGH"}, true},
                        {{"ABCDEFG", "h"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    SessionResult result = Run("shot start\n" + std::string(kQuit), {}, c.arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const PngIndices shot = Shot("start");
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(Pixel(shot, 370, 240) == 9, c.loads);   // the wall's centre line
    EXPECT_EQ(Pixel(shot, 23, 17), c.loads ? 7 : 1);  // a load hides the window's title strip
    EXPECT_FALSE(std::filesystem::exists(Path("ERROR.LOG"))) << ReadFile(Path("ERROR.LOG"));
  }
}

// The name a whole argument gives when it names a map file; "" keeps the usual eighth-character
// rule.
TEST(MapFileArgument, GivesTheMapNameOfAMapFileOnly) {
  const std::pair<const char*, const char*> cases[] = {{"HOUSE.M3D", "HOUSE"},
                                                       {"house.m3d", "HOUSE"},
                                                       {"Tower.M3d", "TOWER"},
                                                       {"maps/house.m3d", "HOUSE"},
                                                       {"/a b/c.d/room.M3D", "ROOM"},
                                                       {"ABCDEFGHOUSE", ""},
                                                       {"house.txt", ""},
                                                       {".m3d", ""},
                                                       {"maps/.M3D", ""},
                                                       {"my.house.m3d", ""},
                                                       {"house.m3d/", ""},
                                                       {"house.m3dx", ""},
                                                       {"", ""}};
  for (const auto& [argument, name] : cases) {
    EXPECT_EQ(MapFileArgumentName(argument), name) << argument;
  }
}

// A whole argument naming an existing map opens it in its own folder: the file list and the
// listing file are that folder's, and the map is loaded with the window hidden. Anything else,
// such as a map file that is not there, keeps the eighth-character rule.
TEST_F(Session, AMapFileAsTheArgumentOpensInItsFolder) {
  const std::string maps = Path("maps here");
  std::filesystem::create_directory(maps);
  WriteFile(maps + "/Tower.m3d", "3D Map File v1.2\r\n 0, 0,-10, 100, 0,-10\r\n");
  WriteFile(Path("3D.M3D"), "3D Map File v1.2\r\n 0, 50,-10, 100, 50,-10\r\n");
  setenv("VISUAL", "true", 1);
  struct Case {
    std::string argument, folder;
    bool loadsTower, loads3D;
  };
  const Case cases[] = {{"maps here/Tower.m3d", maps, true, false},
                        {"HOUSE.M3D", folder, false, true}};  // no such file: "3D" from the 8th
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::filesystem::remove(Path("FILES.$$$"));
    std::filesystem::remove(maps + "/FILES.$$$");
    std::filesystem::remove(Path("trace"));
    SessionResult result =
        Run("shot start\nkey e\nhold 3\n" + std::string(kQuit), {"--trace", "trace"}, {c.argument});
    ASSERT_EQ(result.status, 0) << result.err;
    const PngIndices shot = Shot("start");
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(Pixel(shot, 370, 240) == 9, c.loadsTower);
    EXPECT_EQ(Pixel(shot, 370, 290) == 9, c.loads3D);
    EXPECT_EQ(Pixel(shot, 23, 17), 7);  // a load hides the window's title strip
    EXPECT_TRUE(std::filesystem::exists(c.folder + "/FILES.$$$"));
    EXPECT_EQ(std::filesystem::exists(maps + "/FILES.$$$"), c.folder == maps);
    // The editor is started on the map's own file, from its folder.
    const std::string editedName = c.loadsTower ? "Tower.m3d" : "3D.M3D";
    EXPECT_NE(ReadFile(Path("trace")).find("run true " + editedName), std::string::npos)
        << ReadFile(Path("trace"));
    EXPECT_FALSE(std::filesystem::exists(c.folder + "/ERROR.LOG"))
        << ReadFile(c.folder + "/ERROR.LOG");
  }
  unsetenv("VISUAL");
}

// Before any map is loaded a failure must still be logged, not end the program and lose the
// walls: here the 3D view of an empty map, whose first read always fails.
TEST_F(Session, FailuresBeforeTheFirstLoadAreLogged) {
  // Show-window position of the 3D button: window (5, 10) + (60, 55), 35 x 25.
  SessionResult result = Run(
      "move 80 75\npress left\nhold 2\nrelease left\nhold 5\nkey q\nhold 5\n" + std::string(kQuit));
  ASSERT_EQ(result.status, 0) << result.err;
  std::string log = ReadFile(Path("ERROR.LOG"));
  EXPECT_NE(log.find("Error No.  62 Occured."), std::string::npos) << log;
}

TEST_F(Session, TheEKeyEditsTheCurrentMapAndReloadsIt) {
  // The "editor" appends a wall to the file it is given.
  std::string editor = Path("fake-editor");
  WriteFile(editor, "#!/bin/sh\nprintf ' 0, 0,-10, 100, 0,-10\\r\\n' >> \"$1\"\n");
  chmod(editor.c_str(), 0755);
  WriteFile(Path("ROOM.M3D"), "3D Map File v1.2\r\n");
  setenv("VISUAL", editor.c_str(), 1);
  SessionResult result = Run("key e\nhold 3\nshot edited\n" + std::string(kQuit),
                             {"--trace", Path("trace")}, {"ABCDEFGroom"});
  unsetenv("VISUAL");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(ReadFile(Path("trace")).find("run " + editor + " ROOM.M3D"), std::string::npos)
      << ReadFile(Path("trace"));
  PngIndices shot = LoadShot(Path("edited.png"));
  ASSERT_EQ(shot.width, 640);
  EXPECT_EQ(Pixel(shot, 370, 240), 9);
}

TEST_F(Session, AnEditorThatCannotStartIsLogged) {
  setenv("VISUAL", "/nonexistent/editor", 1);
  SessionResult result = Run("key e\nhold 3\n" + std::string(kQuit));
  unsetenv("VISUAL");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(ReadFile(Path("ERROR.LOG")).find("Error No.  53 Occured."), std::string::npos);
}

// A name that looks like an option (a leading - or +) reaches the editor as a path.
TEST_F(Session, ANameLikeAnOptionReachesTheEditorAsAPath) {
  setenv("VISUAL", "true", 1);
  for (const char* sign : {"-", "+"}) {
    const std::string map = std::string(sign) + "X.M3D";
    WriteFile(Path(map), "3D Map File v1.2\r\n");
    SessionResult result = Run("key e\nhold 3\n" + std::string(kQuit), {"--trace", Path("trace")},
                               {std::string("ABCDEFG") + sign + "x"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(ReadFile(Path("trace")).find("run true ./" + map), std::string::npos)
        << ReadFile(Path("trace"));
  }
  unsetenv("VISUAL");
}

TEST_F(Session, ExitScreenShowsTheTitleAndCredit) {
  SessionResult result = Run("key \\e\nhold 10\nshot exit\nkey x\n");
  ASSERT_EQ(result.status, 0) << result.err;
  PngIndices shot = LoadShot(Path("exit.png"));
  ASSERT_EQ(shot.width, 640);
  int counts[16] = {};
  for (uint8_t index : shot.indices) counts[index]++;
  EXPECT_GT(counts[7], 200);
  EXPECT_GT(counts[9], 50);
  EXPECT_GT(counts[1], 200);
  EXPECT_GT(counts[8], 20);
  for (int colour : {2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(counts[colour], 0);
  // Everything lies in the band of the two lines, the rest is black.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (y < 200 || y > 290) {
        ASSERT_EQ(Pixel(shot, x, y), 0) << x << "," << y;
      }
    }
  }
}

class ExitScreen : public ProgramTest {};

// The closing screen pixel for pixel: each layer of the title and the credit line drawn alone
// shows which pixels it sets; laid over one another in their order, in their colours, they must
// give exactly the screen that DrawExitScreen leaves, everything else black.
TEST_F(ExitScreen, IsItsLayersLaidInTheirOrder) {
  LoadFont();
  struct Layer {
    const char* text;
    int16_t x, y, size, colour, heavy;
  };
  const Layer layers[] = {
      {kExitTitle, 29, 249, 20, 1, 1}, {kExitTitle, 30, 250, 20, 9, 0},   // shadow, edge
      {kExitTitle, 31, 250, 20, 9, 0}, {kExitTitle, 30, 251, 20, 9, 0},   //
      {kExitTitle, 31, 251, 20, 9, 0}, {kExitTitle, 30, 250, 20, 7, 0},   // edge, face
      {kCreditLine, 35, 270, 8, 8, 1}, {kCreditLine, 35, 270, 8, 7, 0}};  // shadow, face
  std::vector<uint8_t> expected(kScreenWidth * kMode12Height, 0);
  for (const Layer& layer : layers) {
    ClearScreen();
    DrawText(layer.text, layer.x, layer.y, layer.size, 15, layer.heavy, 0);
    const std::vector<uint8_t> ink = Snapshot();
    for (size_t i = 0; i < ink.size(); ++i) {
      if (ink[i] != 0) expected[i] = static_cast<uint8_t>(layer.colour);
    }
  }
  FillBox(0, 0, 639, 479, 5);  // the screen before it, which must go
  DrawExitScreen();
  const std::vector<uint8_t> screen = Snapshot();
  int differing = 0, first = -1;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] != expected[i] && differing++ == 0) first = static_cast<int>(i);
  }
  EXPECT_EQ(differing, 0) << "the first at (" << first % kScreenWidth << ", "
                          << first / kScreenWidth << "): " << int(screen[first]) << " against "
                          << int(expected[first]);
  for (int colour : {1, 7, 8, 9}) {  // every layer shows
    EXPECT_GT(std::count(expected.begin(), expected.end(), colour), 20) << colour;
  }
}

class ExternalEditTest : public ProgramTest {};

// After the editor has ended the map is loaded again with the window hidden, every hide of the
// pointer has had its show, and the cursor has its shape from the cursor file again.
TEST_F(ExternalEditTest, ReloadsTheMapAndTheCursorShape) {
  std::istringstream cursorFile(ReadFile(KORVANE_SOURCE_DIR "/resources/PRECISE.CUR"));
  int hotX = -1, hotY = -1;
  ASSERT_TRUE(cursorFile >> hotX >> hotY);
  ASSERT_NE(hotX + hotY, 0) << "the default arrow's hot spot would not tell the two apart";
  WriteFile("ROOM.M3D", "3D Map File v1.2\r\n 0, 0,-10, 100, 0,-10\r\n");
  currentFileName = "ROOM";
  const std::string visual = EnvironmentValue("VISUAL");
  setenv("VISUAL", "true", 1);
  const int16_t hideLevel = pointer.hideLevel;
  ExternalEdit();
  if (visual.empty()) {
    unsetenv("VISUAL");
  } else {
    setenv("VISUAL", visual.c_str(), 1);
  }
  EXPECT_EQ(toolWindow.visible, -1);
  EXPECT_EQ(GetPixel(370, 240), 9);  // the wall's centre line
  EXPECT_EQ(pointer.hotX, hotX);
  EXPECT_EQ(pointer.hotY, hotY);
  EXPECT_EQ(pointer.hideLevel, hideLevel);
}

// E with no current name runs the editor without an argument, then loads the map ".M3D" as
// any name would be loaded: the handler is armed, the missing file gives its four records, the
// canvas is empty and the name is ".M3D" from then on.
TEST_F(ExternalEditTest, WithNoCurrentNameTheEditorGetsNoArgument) {
  ASSERT_TRUE(WriteFile("editor.sh", "#!/bin/sh\necho \"$#:$*\" >args.txt\n"));
  ASSERT_EQ(chmod("editor.sh", 0755), 0);
  currentFileName = "";
  walls.nextWall = 3;
  const std::string visual = EnvironmentValue("VISUAL");
  setenv("VISUAL", (folder + "/editor.sh").c_str(), 1);
  ExternalEdit();
  if (visual.empty()) {
    unsetenv("VISUAL");
  } else {
    setenv("VISUAL", visual.c_str(), 1);
  }
  EXPECT_EQ(ReadFile("args.txt"), "0:\n");
  EXPECT_EQ(currentFileName, ".M3D");
  EXPECT_TRUE(errorHandlerArmed);
  EXPECT_EQ(Raised(), 4);
  EXPECT_EQ(lastFailureCode, 52);
  EXPECT_EQ(walls.nextWall, 1);
  EXPECT_EQ(toolWindow.visible, -1);
}

}  // namespace
