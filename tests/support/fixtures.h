// What the unit tests share: the fixture of the program's state, scripted input, the wall list
// as rows, and scenes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/pictures.h"
#include "viewer/scene.h"
#include "widgets/vector_font.h"

// The program as it starts, for one test: the start values of the shared tables, a fresh
// headless back end and pointer, a cleared 640 x 480 screen with the DRAW settings at their start
// (scale 4, colour 15, no turn), the failure path unarmed, a font
// without glyphs (a test that draws text loads one), the program folder at the source tree's
// resources, and a fresh working folder of its own. TearDown puts the font, the program folder
// and the working folder back and leaves the start values again.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Puts the tables, the back end, the pointer and the screen back at their start, as SetUp
  // does, for a test that runs several cases one after another.
  static void ResetProgram();
  // Failures raised since the last Mark (SetUp marks); lastFailureCode holds the latest one's.
  void Mark();
  int32_t Raised() const;

  std::string folder;  // the working folder

 private:
  VectorFont savedFont_;
  std::string savedProgramFolder_;
  std::string previousFolder_;
  int32_t mark_ = 0;
};

// The surface tests' start: ProgramTest's fresh screen with the DRAW settings at their start
// (scale 4, colour 15, no turn), and the pixel and pen checks they share.
class SurfaceTest : public ProgramTest {
 protected:
  void SetUp() override;
  static void FreshScreen();  // the screen and DRAW settings as SetUp leaves them
  static int Px(int x, int y);
  static void ExpectPen(int x, int y);
};

// Failures observed with the error handler armed: they are counted, and logged in the folder.
class SurfaceFailureTest : public SurfaceTest {
 protected:
  void SetUp() override;
  // Exactly one more failure since the last check, and it was "Illegal function call".
  void ExpectOneFailure(const std::string& what);
};

// Loads a headless input script for the polls to come; a bad script fails the test.
void Script(const std::string& text);

// One wall of the editor's list, comparable and printable in test messages.
struct WallRow {
  int16_t x1, y1, z1, x2, y2, z2;
  bool operator==(const WallRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WallRow& w);
// The walls 1 .. nextWall - 1 of the list.
std::vector<WallRow> ListedWalls();

// A wall end in the viewer's frame.
struct ScenePoint {
  int16_t x, y, z;
};
// A scene holding these walls as read (from index 1), before its vertices are built.
Scene SceneOf(const std::vector<std::pair<ScenePoint, ScenePoint>>& walls);
