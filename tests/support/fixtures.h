// Small helpers that several unit tests share: scripted input, the wall list as rows, scenes.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "viewer/scene.h"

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
