// Fuzzes the viewer's reader: any bytes as KORV$$.M3D, read into a scene, turned into vertices and
// shown for a few frames in mode 9. The first byte chooses the frames (bits 4-5, 1 to 4) and a
// count of keys (bits 0-3) taken from the next bytes and applied before the frames; the rest is
// the map file.
#include <string>

#include "platform/failures.h"
#include "tests/fuzz/fuzz_support.h"
#include "viewer/scene.h"
#include "viewer/viewer_loop.h"

namespace {

// A key byte: 0 to 3 are the arrows (NUL and the scan code), any other byte is that character.
std::string KeyText(uint8_t byte) {
  static const char kArrows[4] = {72, 80, 75, 77};
  if (byte < 4) return std::string(1, '\0') + kArrows[byte];
  return std::string(1, static_cast<char>(byte));
}

void CheckScene(const Scene& scene) {
  const int n = scene.wallCount - 1;
  fuzz::Check(n >= 1, "the scene holds no wall (one is always read)");
  fuzz::Check(n <= 500, "the scene holds more than 500 walls");
  fuzz::Check(
      static_cast<int>(scene.wallX1.size()) > n && static_cast<int>(scene.wallZ2.size()) > n,
      "the wall tables are shorter than wallCount");
  fuzz::Check(scene.vertexCount == 2 * n, "vertexCount is not twice the walls");
  fuzz::Check(scene.usedCount >= 1 && scene.usedCount <= scene.vertexCount,
              "usedCount outside 1 .. vertexCount");
  for (int w = 1; w <= n; ++w) {
    const int first = scene.firstEnd[w], second = scene.secondEnd[w];
    fuzz::Check(first >= 0 && first <= 2 * (w - 1), "firstEnd beyond the wall's own entry");
    fuzz::Check(second >= 0 && second <= 2 * (w - 1) + 1, "secondEnd beyond the wall's own entry");
    fuzz::Check(scene.vertexX[first] == scene.wallX1[w] &&
                    scene.vertexY[first] == scene.wallY1[w] &&
                    scene.vertexZ[first] == scene.wallZ1[w],
                "firstEnd names a vertex at another place");
    fuzz::Check(scene.vertexX[second] == scene.wallX2[w] &&
                    scene.vertexY[second] == scene.wallY2[w] &&
                    scene.vertexZ[second] == scene.wallZ2[w],
                "secondEnd names a vertex at another place");
  }
  for (int i = 0; i < scene.usedCount; ++i) {
    const int v = scene.usedVertices[i];
    fuzz::Check(v >= 0 && v < scene.vertexCount, "a used vertex outside the vertex table");
    for (int j = 0; j < i; ++j) {
      fuzz::Check(scene.usedVertices[j] != v, "a vertex listed twice in usedVertices");
    }
  }
}

}  // namespace

const fuzz::Target fuzz::kTarget{"scene", 9, ""};

void fuzz::RunInput(std::string_view input) {
  fuzz::ResetHarness();  // the frame's key poll must never run the harness out of polls
  size_t at = 0;
  const uint8_t control = input.empty() ? 0 : static_cast<uint8_t>(input[at++]);
  const int frames = 1 + ((control >> 4) & 3);
  const size_t keyCount = control & 15;
  std::string keys[15];
  size_t keysTaken = 0;
  while (keysTaken < keyCount && at < input.size()) {
    keys[keysTaken++] = KeyText(static_cast<uint8_t>(input[at++]));
  }
  fuzz::WriteFile("KORV$$.M3D", input.substr(at));

  Scene scene{};
  BuildTrigTables(scene.cosTable, scene.sinTable);
  ReadSceneWalls(scene, "KORV$$.M3D");
  BuildVertices(scene);
  CheckScene(scene);

  ViewerState state;
  ResetViewerState(state);
  for (size_t k = 0; k < keysTaken; ++k) ApplyViewerKey(state, keys[k]);
  ClearScreen();
  SetPages(1, 1);
  ClearScreen();
  SetPages(0, 0);
  for (int f = 0; f < frames; ++f) {
    RunFrame(scene, state);
    fuzz::Check(state.spinAngle >= 0 && state.spinAngle < 360 && state.turnAngle >= 0 &&
                    state.turnAngle < 360,
                "an angle outside 0 .. 359");
    for (int page = 0; page < 2; ++page) {
      fuzz::Check(scene.lineCount[page] >= 0 && scene.lineCount[page] <= scene.wallCount - 1,
                  "a page lists more lines than there are walls");
    }
  }
  fuzz::CheckNothingOffScreen();
}
