// The wall list and its editing on the canvas: chains of walls placed with the mouse, the grid
// and the New command.
#include "editor/wall_list.h"

#include <cmath>

#include "platform/graphics_surface.h"
#include "platform/number_text.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"
#include "widgets/buttons.h"      // CheckBoxState: the snap check box
#include "widgets/tool_window.h"  // toolWindow.visible, kSnapCheckBox

WallList walls;
ChainState chain;

namespace {

// Coordinates are 16-bit; an offset past the edge wraps rather than overflowing.
// x becomes 10 times the integer nearest to x / 10, halves going to the even integer.
int16_t SnapToGrid(int16_t value) {
  return Wrap16(10 * static_cast<int32_t>(std::nearbyint(value / 10.0)));
}

void DrawOffsetLine(int16_t ax, int16_t ay, int16_t bx, int16_t by, int dx, int dy) {
  DrawLine(Wrap16(ax + dx), Wrap16(ay + dy), Wrap16(bx + dx), Wrap16(by + dy), kBlue);
}

}  // namespace

void ResetWallList() {
  for (int i = 0; i <= kMaxWalls; ++i) {
    walls.x1[i] = walls.y1[i] = walls.x2[i] = walls.y2[i] = 0;
    walls.z1[i] = walls.z2[i] = -10;
  }
  walls.nextWall = 1;
  chain = {1, 0, 0, 0, 0};
}

void DrawVertexMarker(int16_t x, int16_t y) {
  // The black pass clears whatever lies inside the ring, so the blue fill reaches all of it.
  DrawCircle(x, y, 3, kBlack);
  FloodFill(x, y, kBlack, kBlack);
  DrawCircle(x, y, 3, kLightBlue);
  FloodFill(x, y, kLightBlue, kLightBlue);
  DrawCircle(x, y, 3, kBlue);
}

void DrawWallStroke(StrokeOrder order, int16_t ax, int16_t ay, int16_t bx, int16_t by) {
  switch (order) {
    case StrokeOrder::kExtending:
      DrawOffsetLine(ax, ay, bx, by, 0, -1);
      DrawOffsetLine(ax, ay, bx, by, 0, 1);
      DrawOffsetLine(ax, ay, bx, by, -1, 0);
      DrawOffsetLine(ax, ay, bx, by, 1, 0);
      DrawLine(ax, ay, bx, by, kLightBlue);
      break;
    case StrokeOrder::kClosing:
      // Centre first, from lastPoint (B) to chainStart (A): the rim lines then cover it.
      DrawLine(bx, by, ax, ay, kLightBlue);
      DrawOffsetLine(ax, ay, bx, by, 0, -1);
      DrawOffsetLine(ax, ay, bx, by, 0, 1);
      DrawOffsetLine(ax, ay, bx, by, -1, 0);
      DrawOffsetLine(ax, ay, bx, by, 1, 0);
      break;
    case StrokeOrder::kLoading:
      DrawOffsetLine(ax, ay, bx, by, -1, 0);
      DrawOffsetLine(ax, ay, bx, by, 1, 0);
      DrawOffsetLine(ax, ay, bx, by, 0, -1);
      DrawOffsetLine(ax, ay, bx, by, 0, 1);
      DrawLine(ax, ay, bx, by, kLightBlue);
      break;
  }
}

void PlaceWallPoint() {
  if (walls.nextWall < 1 || walls.nextWall > kMaxWalls) {
    // The list is full: the click places nothing, and the 500 walls stay as they are.
    Beep(37, 1);
    WaitButtonsReleased();
    return;
  }
  const PointerSample sample = MouseStatus();
  int16_t x = sample.x;
  int16_t y = sample.y;
  if (CheckBoxState(kSnapCheckBox) == 1) {
    x = SnapToGrid(x);
    y = SnapToGrid(y);
  }
  const int16_t slot = walls.nextWall;
  if (chain.startNewChain == 1) {
    chain.lastX = chain.startX = x;
    chain.lastY = chain.startY = y;
    walls.x1[slot] = walls.x2[slot] = x;
    walls.y1[slot] = walls.y2[slot] = y;
    chain.startNewChain = 0;
  } else if (chain.startX - 4 < x && x < chain.startX + 4 && chain.startY - 4 < y &&
             y < chain.startY + 4) {
    Beep(300, 0.1f);
    chain.startNewChain = 1;
    MouseHide();
    DrawWallStroke(StrokeOrder::kClosing, chain.startX, chain.startY, chain.lastX, chain.lastY);
    x = chain.startX;
    y = chain.startY;
    walls.x1[slot] = chain.lastX;
    walls.y1[slot] = chain.lastY;
    walls.x2[slot] = chain.startX;
    walls.y2[slot] = chain.startY;
    MouseShow();
  } else {
    MouseHide();
    chain.startNewChain = 0;
    DrawWallStroke(StrokeOrder::kExtending, x, y, chain.lastX, chain.lastY);
    MouseShow();
    walls.x1[slot] = chain.lastX;
    walls.y1[slot] = chain.lastY;
    walls.x2[slot] = x;
    walls.y2[slot] = y;
    chain.lastX = x;
    chain.lastY = y;
  }
  MouseHide();
  DrawVertexMarker(x, y);
  MouseShow();
  walls.nextWall = static_cast<int16_t>(slot + 1);
  WaitButtonsReleased();
}

void DrawGrid(int16_t stepX, int16_t stepY) {
  // A step that is not positive would never reach the far edge.
  if (stepX <= 0 || stepY <= 0) return;
  for (int32_t x = 0; x <= kScreenWidth; x += stepX) {
    DrawLine(static_cast<int16_t>(x), 0, static_cast<int16_t>(x), kMode12Height, kDarkGrey);
  }
  for (int32_t y = 0; y <= kMode12Height; y += stepY) {
    DrawLine(0, static_cast<int16_t>(y), kScreenWidth, static_cast<int16_t>(y), kDarkGrey);
  }
}

void NewMap() {
  MouseHide();
  FillBox(0, 0, kScreenWidth, kMode12Height, kLightGrey);
  DrawGrid(10, 10);
  toolWindow.visible = -1;
  MouseShow();
  walls.nextWall = 1;
}
