// STUB
#include "viewer/scene.h"
void BuildTrigTables(int32_t[361], int32_t[361]) {}
void ReadSceneWalls(Scene&, const char*) {}
void BuildVertices(Scene&) {}
void RunViewer() {}
