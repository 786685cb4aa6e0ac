// The wall list as 3D geometry for the mesh formats: each wall the segment between its two ends
// as the 3D view draws it, and optionally a quad standing on it.
//
// Coordinates: a wall end stored in the file as (x, y, height) is the point (x, height, y):
// right-handed with the height upwards, the plan seen from above with x to the right and the
// file's y towards the viewer (the bottom of the canvas). The values are the file's, unscaled.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

using MeshPoint = std::array<int32_t, 3>;

struct MapMesh {
  std::vector<MeshPoint> points;                // distinct wall ends, in the order first met
  std::vector<std::array<uint32_t, 2>> lines;   // per wall of non-zero length: its two points
  std::vector<std::array<MeshPoint, 4>> quads;  // with extrusion: first end, second end, and
                                                // both raised by the height, in that order
  int zeroLength = 0;                           // walls left out: both ends the same point
};

// The wall list's geometry. A wall of zero length (every chain's first) has no extent and is
// left out; with extrude not 0, every wall whose ends differ in the plan also gets a quad
// reaching extrude units above it (below for a negative one).
MapMesh BuildMapMesh(int32_t extrude);
