// The viewer's scene: trigonometric tables, the temporary map's walls, vertices and wall ends.
#include "viewer/scene.h"

#include <cmath>

#include "platform/files.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "viewer/viewer_loop.h"
#include "widgets/tool_window.h"

namespace {

// The editor holds at most this many walls; a hand-edited file may hold more, but reading stops
// here so that no file can make the viewer's tables grow without bound.
constexpr int kMaxSceneWalls = 500;

// The lowest vertex index whose position equals (x, y, z); `limit` is always reached by the
// caller's own entry, so the search cannot fail.
int16_t FindVertex(const Scene& scene, int16_t x, int16_t y, int16_t z, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (scene.vertexX[i] == x && scene.vertexY[i] == y && scene.vertexZ[i] == z) {
      return static_cast<int16_t>(i);
    }
  }
  return static_cast<int16_t>(limit);
}

void AddUsedVertex(Scene& scene, int16_t v) {
  for (int i = 0; i < scene.usedCount; ++i) {
    if (scene.usedVertices[i] == v) return;
  }
  scene.usedVertices[scene.usedCount] = v;
  ++scene.usedCount;
}

}  // namespace

void BuildTrigTables(int32_t cosTable[361], int32_t sinTable[361]) {
  // The angle is accumulated in single precision on purpose: it falls slightly behind whole
  // degrees, and the tables must carry exactly the values that drift gives.
  const float kLast = 6.2657318115234375f;  // 359 degrees in radians, single precision
  const float kStep = 0.0174532923847436904907f;
  float a = 0.0f;
  int i = 0;
  while (a <= kLast && i < 360) {
    cosTable[i] = static_cast<int32_t>(std::floor(std::cos(static_cast<double>(a)) * 1024 + 0.5));
    sinTable[i] = static_cast<int32_t>(std::floor(std::sin(static_cast<double>(a)) * 1024 + 0.5));
    ++i;
    a = a + kStep;
  }
  cosTable[360] = 0;
  sinTable[360] = 0;
}

void ReadSceneWalls(Scene& scene, const char* fileName) {
  for (auto* table :
       {&scene.wallX1, &scene.wallY1, &scene.wallZ1, &scene.wallX2, &scene.wallY2, &scene.wallZ2}) {
    table->assign(1, 0);  // index 0 is not part of the scene
  }
  // Matched ignoring letter case as the save matched it, so the file read is the one written.
  OpenForReading(inputFile, LookUpIgnoringCase(fileName));
  std::string header;
  ReadLine(inputFile, header);  // not examined
  int w = 1;
  for (;;) {
    // A failed read leaves its field 0 and the reading goes on with the next one.
    int16_t x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    ReadNumberItem(inputFile, x1);
    ReadNumberItem(inputFile, y1);
    ReadNumberItem(inputFile, z1);
    ReadNumberItem(inputFile, x2);
    ReadNumberItem(inputFile, y2);
    ReadNumberItem(inputFile, z2);
    scene.wallX1.push_back(x1);
    scene.wallY1.push_back(Wrap16(y1 + 50));
    scene.wallZ1.push_back(Wrap16(z1 - 50));
    scene.wallX2.push_back(x2);
    scene.wallY2.push_back(Wrap16(y2 + 50));
    scene.wallZ2.push_back(Wrap16(z2 - 50));
    ++w;
    if (w > kMaxSceneWalls) break;
    // Tested after whole walls only; a failed test ends the reading too.
    bool atEnd = false;
    if (!AtEndOfFile(inputFile, atEnd) || atEnd) break;
  }
  CloseFile(inputFile);
  scene.wallCount = static_cast<int16_t>(w);
}

void BuildVertices(Scene& scene) {
  const int n = scene.wallCount - 1;
  const size_t ends = static_cast<size_t>(2 * n);
  scene.vertexX.assign(ends, 0);
  scene.vertexY.assign(ends, 0);
  scene.vertexZ.assign(ends, 0);
  scene.firstEnd.assign(static_cast<size_t>(n + 1), 0);
  scene.secondEnd.assign(static_cast<size_t>(n + 1), 0);
  scene.usedVertices.assign(ends, 0);
  scene.screenX.assign(ends, 0);
  scene.screenY.assign(ends, 0);
  // A page never carries more lines than there are walls.
  for (LineList& list : scene.lineList) {
    for (auto* table : {&list.x1, &list.y1, &list.x2, &list.y2}) {
      table->assign(static_cast<size_t>(n), 0);
    }
  }
  scene.lineCount[0] = scene.lineCount[1] = 0;

  int count = 0;
  for (int w = 1; w <= n; ++w) {
    scene.vertexX[count] = scene.wallX1[w];
    scene.vertexY[count] = scene.wallY1[w];
    scene.vertexZ[count] = scene.wallZ1[w];
    ++count;
    scene.vertexX[count] = scene.wallX2[w];
    scene.vertexY[count] = scene.wallY2[w];
    scene.vertexZ[count] = scene.wallZ2[w];
    ++count;
  }
  scene.vertexCount = static_cast<int16_t>(count);

  for (int w = 1; w <= n; ++w) {
    const int own = 2 * (w - 1);
    scene.firstEnd[w] = FindVertex(scene, scene.wallX1[w], scene.wallY1[w], scene.wallZ1[w], own);
    scene.secondEnd[w] =
        FindVertex(scene, scene.wallX2[w], scene.wallY2[w], scene.wallZ2[w], own + 1);
  }

  scene.usedCount = 0;
  for (int w = 1; w <= n; ++w) {
    AddUsedVertex(scene, scene.firstEnd[w]);
    AddUsedVertex(scene, scene.secondEnd[w]);
  }
}

void RunViewer() {
  ClearScreen();
  Scene scene{};  // every table zero-filled; all of them go when this run returns
  BuildTrigTables(scene.cosTable, scene.sinTable);
  ReadSceneWalls(scene, kTemporaryMapFile);
  BuildVertices(scene);
  ViewerState state;
  ResetViewerState(state);
  while (RunFrame(scene, state)) {
  }
  toolWindow.visible = -1;
}
