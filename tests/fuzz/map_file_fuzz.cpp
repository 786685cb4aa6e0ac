// Fuzzes the map reader: any bytes as a .M3D file, loaded onto the canvas, then saved and loaded
// again, which must give back the same walls without a single failure.
#include <cstring>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/failures.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void CheckWallCount() {
  fuzz::Check(walls.nextWall >= 1 && walls.nextWall <= kMaxWalls + 1,
              "nextWall outside 1 .. 501 after LoadMap");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartTarget("map_file", 12);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TrimErrorLog();
  fuzz::WriteFile("FUZZ.M3D", std::string_view(reinterpret_cast<const char*>(data), size));
  ResetWallList();

  std::string name = "fuzz";
  LoadMap(name);
  fuzz::Check(name == "fuzz.M3D", "LoadMap left another name than fuzz.M3D");
  CheckWallCount();
  fuzz::CheckNothingOffScreen();

  // What was loaded must survive a save and a load unchanged.
  static WallList loaded;
  std::memcpy(&loaded, &walls, sizeof walls);
  const int32_t failuresBefore = failureCount;
  std::string round = "ROUND";
  fuzz::Check(SaveMap(round), "SaveMap of a loaded wall list failed");
  LoadMap(round);
  CheckWallCount();
  fuzz::Check(walls.nextWall == loaded.nextWall, "a save and load changed the number of walls");
  for (int i = 1; i < walls.nextWall; ++i) {
    fuzz::Check(walls.x1[i] == loaded.x1[i] && walls.y1[i] == loaded.y1[i] &&
                    walls.z1[i] == loaded.z1[i] && walls.x2[i] == loaded.x2[i] &&
                    walls.y2[i] == loaded.y2[i] && walls.z2[i] == loaded.z2[i],
                "a save and load changed a wall");
  }
  // A saved empty map is the header alone, whose one read past the end is the only failure.
  const int32_t expected = loaded.nextWall == 1 ? 1 : 0;
  fuzz::Check(failureCount - failuresBefore == expected,
              "saving and loading a wall list raised failures");
  fuzz::CheckNothingOffScreen();
  return 0;
}
