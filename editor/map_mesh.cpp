// The segments and quads of the wall list, with wall ends at the same place shared as the 3D
// view shares them.
#include "editor/map_mesh.h"

#include <algorithm>
#include <map>

#include "editor/wall_list.h"
#include "platform/number_text.h"

MapMesh BuildMapMesh(int32_t extrude) {
  MapMesh mesh;
  std::map<MeshPoint, uint32_t> index;
  auto pointIndex = [&](const MeshPoint& point) {
    const auto found = index.find(point);
    if (found != index.end()) return found->second;
    const auto next = uint32_t(mesh.points.size());
    mesh.points.push_back(point);
    index.emplace(point, next);
    return next;
  };
  const int count = std::min<int>(walls.nextWall - 1, kMaxWalls);
  for (int i = 1; i <= count; ++i) {
    // The map coordinates the file holds, in 16 bits as the file writes them.
    const int32_t x1 = Wrap16(int32_t(walls.x1[i]) - 320), y1 = Wrap16(int32_t(walls.y1[i]) - 240);
    const int32_t x2 = Wrap16(int32_t(walls.x2[i]) - 320), y2 = Wrap16(int32_t(walls.y2[i]) - 240);
    const MeshPoint a{x1, walls.z1[i], y1}, b{x2, walls.z2[i], y2};
    if (a == b) {
      ++mesh.zeroLength;
      continue;
    }
    mesh.lines.push_back({pointIndex(a), pointIndex(b)});
    if (extrude != 0 && (x1 != x2 || y1 != y2)) {
      mesh.quads.push_back(
          {a, b, MeshPoint{b[0], b[1] + extrude, b[2]}, MeshPoint{a[0], a[1] + extrude, a[2]}});
    }
  }
  return mesh;
}
