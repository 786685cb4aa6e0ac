// What the unit tests share: the fixture of the program's state, scripted input, the wall list
// as rows, and scenes.
#include "support/fixtures.h"

#include <unistd.h>

#include <filesystem>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/draw_macro.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"
#include "support/session.h"
#include "widgets/text_box_and_list.h"
#include "widgets/tool_window.h"

// Brings the program's global state to its start before and after each test, and moves walls
// between the program's tables and lists a test can compare. SetUp resets first, then keeps the
// font, program folder and working folder that TearDown puts back, so a derived fixture runs the
// base SetUp before its own steps. Failures are measured as the growth of the global failureCount
// since the value kept by Mark. Wall tables are used from index 1, and their count field is one
// past the last wall.
void ProgramTest::ResetProgram() {
  CloseFile(inputFile);
  HeadlessReset();
  SetStartValues();
  toolWindow = ToolWindow{0, 0, 0, 0, 1, 0};
  fileList = FileList{};
  fileList.listTop = 1;
  errorHandlerArmed = false;
  diskFullAfterBytes = -1;
  logFullAfterBytes = -1;
  temporaryNameSeed = 0;
  unnamedTemporaries = true;
  programArguments.clear();
  MouseReset();
  SetScreenMode(12);
  surface.macroScale = 4;
  surface.macroColour = 15;
  surface.macroAngle = 0;
}

void ProgramTest::SetUp() {
  ResetProgram();
  savedFont_ = font;
  font = VectorFont{};
  savedProgramFolder_ = programFolder;
  programFolder = KORVANE_SOURCE_DIR "/resources";
  previousFolder_ = std::filesystem::current_path().string();
  folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // Last, so that failures raised while the fixture was being built are not charged to the test.
  Mark();
}

void ProgramTest::TearDown() {
  ResetProgram();
  font = savedFont_;
  programFolder = savedProgramFolder_;
  // The test's folder is left before it is removed. A failed ASSERT returns here, and the folder
  // then stays on disk.
  ASSERT_EQ(chdir(previousFolder_.c_str()), 0);
  RemoveFolder(folder);
}

void ProgramTest::Mark() { mark_ = failureCount; }

int32_t ProgramTest::Raised() const { return failureCount - mark_; }

void SurfaceTest::SetUp() {
  ProgramTest::SetUp();
  FreshScreen();
}

void SurfaceTest::FreshScreen() {
  SetScreenMode(12);
  ASSERT_TRUE(DrawMacro("S4 C15 TA0"));
}

int SurfaceTest::Px(int x, int y) {
  return GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void SurfaceTest::ExpectPen(int x, int y) {
  EXPECT_EQ(surface.penX, x);
  EXPECT_EQ(surface.penY, y);
}

void SurfaceFailureTest::SetUp() {
  SurfaceTest::SetUp();
  errorHandlerArmed = true;
  // Marks again because the base class marked before FreshScreen set the mode and ran its DRAW
  // string.
  Mark();
}

void SurfaceFailureTest::ExpectOneFailure(const std::string& what) {
  EXPECT_EQ(Raised(), 1) << what;
  EXPECT_EQ(lastFailureCode, kIllegalFunctionCall) << what;
  // The next call counts from here, so two checks in a row each need one new failure of their own.
  Mark();
}

void Script(const std::string& text) {
  std::string error;
  // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for a
  // fatal failure itself.
  ASSERT_TRUE(HeadlessLoadScript(text, error)) << error;
}

std::ostream& operator<<(std::ostream& out, const WallRow& w) {
  return out << "(" << w.x1 << "," << w.y1 << "," << w.z1 << ")-(" << w.x2 << "," << w.y2 << ","
             << w.z2 << ")";
}

std::vector<WallRow> ListedWalls() {
  std::vector<WallRow> rows;
  for (int i = 1; i < walls.nextWall; ++i) {
    rows.push_back({walls.x1[i], walls.y1[i], walls.z1[i], walls.x2[i], walls.y2[i], walls.z2[i]});
  }
  return rows;
}

Scene SceneOf(const std::vector<std::pair<ScenePoint, ScenePoint>>& walls) {
  Scene scene{};
  for (auto* table :
       {&scene.wallX1, &scene.wallY1, &scene.wallZ1, &scene.wallX2, &scene.wallY2, &scene.wallZ2}) {
    // Slot 0 is a filler in all six tables, so the first wall pushed below lands at index 1.
    table->assign(1, 0);
  }
  for (const auto& [a, b] : walls) {
    scene.wallX1.push_back(a.x);
    scene.wallY1.push_back(a.y);
    scene.wallZ1.push_back(a.z);
    scene.wallX2.push_back(b.x);
    scene.wallY2.push_back(b.y);
    scene.wallZ2.push_back(b.z);
  }
  // One past the last index: two walls give 3, and an empty list gives 1.
  scene.wallCount = static_cast<int16_t>(walls.size() + 1);
  return scene;
}
