// The map file tests' fixture: a fresh folder with the error handler armed for each test, the
// records of its ERROR.LOG, the names in it, and a wall list to save.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/files.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "support/fixtures.h"
#include "support/session.h"

inline void SetWalls(const std::vector<WallRow>& rows) {
  walls.nextWall = 1;
  for (const WallRow& w : rows) {
    const int i = walls.nextWall++;
    walls.x1[i] = w.x1, walls.y1[i] = w.y1, walls.z1[i] = w.z1;
    walls.x2[i] = w.x2, walls.y2[i] = w.y2, walls.z2[i] = w.z2;
  }
}

// Each test runs in a fresh folder with the handler armed, so failures land in its ERROR.LOG.
class MapFileTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    headless.tracePath = folder + "/trace";  // named without a dot: never taken for a map
    MouseShow();
    errorHandlerArmed = true;
  }
  // The failure codes of the records in ERROR.LOG, in order.
  std::vector<int> LoggedCodes() { return ::LoggedCodes("ERROR.LOG"); }
  // Names in the folder other than the trace and the log.
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name != "trace" && name != "ERROR.LOG") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<WallRow> LoadText(const std::string& text) {
    EXPECT_TRUE(WriteFile("T.M3D", text));
    std::string name = "T";
    LoadMap(name);
    return ListedWalls();
  }
};

inline const std::vector<WallRow> kSample = {
    {320, 240, -10, 370, 260, -10},
    {0, 0, 25, 10, 480, -10},
    {100, 100, 7, 100, 100, 8},  // zero-length, as every chain's first point is
    {640, 480, 0, 639, 479, 32767},
};
