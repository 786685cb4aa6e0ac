// STUB
#include "editor/wall_list.h"
WallList walls;
ChainState chain;
void ResetWallList() {}
void PlaceWallPoint() {}
void NewMap() {}
void DrawGrid(int16_t, int16_t) {}
void DrawVertexMarker(int16_t, int16_t) {}
void DrawWallStroke(StrokeOrder, int16_t, int16_t, int16_t, int16_t) {}
