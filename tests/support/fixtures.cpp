// Small helpers that several unit tests share: scripted input, the wall list as rows, scenes.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include "editor/wall_list.h"
#include "platform/headless/display_headless.h"

void Script(const std::string& text) {
  std::string error;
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
  scene.wallCount = static_cast<int16_t>(walls.size() + 1);
  return scene;
}
