// The viewer's scene, prepared once per run: trigonometric tables, the walls of the temporary
// map in the viewer's frame, the vertex table, the wall ends and the used vertices.
#pragma once
#include <cstdint>
#include <vector>

struct LineList {
  std::vector<int16_t> x1, y1, x2, y2;  // the lines on one page, in drawing order
};

// Every table belongs to one run of RunViewer: sized there from the walls read, zero-filled,
// released on return. Viewer tables are indexed from 0.
struct Scene {
  std::vector<int16_t> wallX1, wallY1, wallZ1, wallX2, wallY2, wallZ2;  // walls 1 .. n
  std::vector<int16_t> vertexX, vertexY, vertexZ;  // both ends of every wall, reading order
  std::vector<int16_t> firstEnd, secondEnd;        // per wall: lowest equal vertex index
  std::vector<int16_t> usedVertices;               // distinct vertex indices, first-seen order
  std::vector<int16_t> screenX, screenY;           // per vertex: this frame's projection
  LineList lineList[2];                            // per display page
  int16_t lineCount[2];                            // lines in each page's list
  int32_t cosTable[361], sinTable[361];            // whole degrees, scaled by 1024
  int16_t wallCount;                               // walls read + 1
  int16_t vertexCount;
  int16_t usedCount;
};

void BuildTrigTables(int32_t cosTable[361], int32_t sinTable[361]);
// Reads the temporary map (or the given file) into the scene's walls, shifted to the viewer's
// frame.
void ReadSceneWalls(Scene& scene, const char* fileName);
// Vertex table, wall ends and used vertices from the walls read.
void BuildVertices(Scene& scene);
// The whole viewer: clear, prepare, run frames until Q or Escape, hide the tool window.
void RunViewer();
