// The map being edited: the wall list, the open chain, drawing walls with the mouse, the grid
// and the New command.
#pragma once
#include <cstdint>

constexpr int kMaxWalls = 500;

// Six parallel tables, slots 1 .. 500, canvas coordinates.
struct WallList {
  int16_t x1[kMaxWalls + 1], y1[kMaxWalls + 1], z1[kMaxWalls + 1];
  int16_t x2[kMaxWalls + 1], y2[kMaxWalls + 1], z2[kMaxWalls + 1];
  int16_t nextWall;  // next free slot; the walls are 1 .. nextWall - 1
};
extern WallList walls;

struct ChainState {
  int16_t startNewChain;   // 1: the next point begins a chain; 0: a chain is open
  int16_t lastX, lastY;    // lastPoint: the most recent point of the open chain
  int16_t startX, startY;  // chainStart: where the open chain began
};
extern ChainState chain;

// How DrawWallStroke orders and directs its five lines.
enum class StrokeOrder { kExtending, kClosing, kLoading };

// Start values: empty list, no chain open, every height -10.
void ResetWallList();
void PlaceWallPoint();
void NewMap();
void DrawGrid(int16_t stepX, int16_t stepY);
void DrawVertexMarker(int16_t x, int16_t y);
// kExtending: from A (the new point) towards B (lastPoint); kClosing: A = chainStart,
// B = lastPoint; kLoading: from A (x1, y1) to B (x2, y2).
void DrawWallStroke(StrokeOrder order, int16_t ax, int16_t ay, int16_t bx, int16_t by);
