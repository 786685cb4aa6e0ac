// Scene preparation: trigonometric tables, reading the temporary map, vertices and wall ends.
#include "viewer/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/map_file.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace {

// Each test that reads files works in a fresh folder of its own.
class SceneFiles : public ProgramTest {
 protected:
  static void WriteMap(const std::string& walls) {
    std::ofstream("KORV$$.M3D", std::ios::binary) << "3D Map File v1.2\r\n" << walls;
  }
  static Scene Read() {
    Scene scene{};
    ReadSceneWalls(scene, "KORV$$.M3D");
    return scene;
  }
};

using End = ScenePoint;

void ExpectWall(const Scene& scene, int w, End first, End second) {
  SCOPED_TRACE("wall " + std::to_string(w));
  EXPECT_EQ(scene.wallX1[w], first.x);
  EXPECT_EQ(scene.wallY1[w], first.y);
  EXPECT_EQ(scene.wallZ1[w], first.z);
  EXPECT_EQ(scene.wallX2[w], second.x);
  EXPECT_EQ(scene.wallY2[w], second.y);
  EXPECT_EQ(scene.wallZ2[w], second.z);
}

TEST(SceneTrig, AccumulatedAngleGivesTheDriftedEntries) {
  int32_t cosTable[361], sinTable[361];
  cosTable[360] = sinTable[360] = 99;
  BuildTrigTables(cosTable, sinTable);
  struct Entry {
    int index;
    int32_t cos, sin;
  };
  // Exact whole degrees would give 416, -416, 143 and -416 for the four odd ones.
  const Entry odd[] = {{156, -935, 417}, {246, -417, -935}, {278, 142, -1014}, {336, 935, -417}};
  for (const Entry& e : odd) {
    EXPECT_EQ(sinTable[e.index], e.sin) << e.index;
    EXPECT_EQ(cosTable[e.index], e.cos) << e.index;
  }
  const Entry telling[] = {{0, 1024, 0},    {1, 1024, 18},    {30, 887, 512},
                           {45, 724, 724},  {90, 0, 1024},    {180, -1024, 0},
                           {270, 0, -1024}, {359, 1024, -18}, {360, 0, 0}};
  for (const Entry& e : telling) {
    EXPECT_EQ(cosTable[e.index], e.cos) << e.index;
    EXPECT_EQ(sinTable[e.index], e.sin) << e.index;
  }
}

TEST_F(SceneFiles, WallsAreShiftedIntoTheViewersFrame) {
  WriteMap(" 10, 20,-10, 30, 40,-10\r\n 0, 32767,-32768, 0,-32768, 0\r\n");
  Scene scene = Read();
  EXPECT_EQ(scene.wallCount, 3);
  ExpectWall(scene, 1, {10, 70, -60}, {30, 90, -60});
  // The shifts wrap in 16 bits.
  ExpectWall(scene, 2, {0, -32719, 32718}, {0, -32718, -50});
}

TEST_F(SceneFiles, TheLastWallLineEndsTheReading) {
  // With or without a line end after it, the last wall is the last one attempted (no failure
  // would be raised here; an unarmed failure would end the test program).
  for (const char* tail : {"\r\n", ""}) {
    WriteMap(" 1, 2, 3, 4, 5, 6\r\n 7, 8, 9, 10, 11, 12" + std::string(tail));
    Scene scene = Read();
    EXPECT_EQ(scene.wallCount, 3) << "tail \"" << tail << "\"";
    ExpectWall(scene, 2, {7, 58, -41}, {10, 61, -38});
  }
}

TEST_F(SceneFiles, LinesEndingInACrAloneReadAsWell) {
  errorHandlerArmed = true;
  std::ofstream("KORV$$.M3D", std::ios::binary) << "3D Map File v1.2\r 1, 2, 3, 4, 5, 6\r"
                                                << " 7, 8, 9, 10, 11, 12\r";
  Scene scene = Read();
  EXPECT_EQ(scene.wallCount, 3);
  ExpectWall(scene, 1, {1, 52, -47}, {4, 55, -44});
  ExpectWall(scene, 2, {7, 58, -41}, {10, 61, -38});
  EXPECT_FALSE(std::filesystem::exists("ERROR.LOG"));
}

TEST_F(SceneFiles, TemporaryMapIsReadUnderItsOwnSpellingOnly) {
  // The temporary map is the program's own file, saved under its exact name: a file spelled in
  // other letter case is some other file, which the viewer never reads.
  errorHandlerArmed = true;
  std::ofstream("korv$$.m3d", std::ios::binary) << "h\r\n 1, 2, 3, 4, 5, 6\r\n";
  WriteMap(" 7, 8, 9, 10, 11, 12\r\n");
  Scene scene = Read();
  ExpectWall(scene, 1, {7, 58, -41}, {10, 61, -38});
  EXPECT_FALSE(std::filesystem::exists("ERROR.LOG"));
  ASSERT_TRUE(std::filesystem::remove("KORV$$.M3D"));
  scene = Read();
  ExpectWall(scene, 1, {0, 50, -50}, {0, 50, -50});
  EXPECT_EQ(LoggedCodes("ERROR.LOG").front(), 53);
}

TEST_F(SceneFiles, EmptyMapGivesOnePointWallAndSixFailures) {
  errorHandlerArmed = true;
  WriteMap("");
  Scene scene = Read();
  ASSERT_EQ(scene.wallCount, 2);
  ExpectWall(scene, 1, {0, 50, -50}, {0, 50, -50});
  BuildVertices(scene);
  EXPECT_EQ(scene.firstEnd[1], scene.secondEnd[1]);
  EXPECT_EQ(scene.usedCount, 1);
  // Six records of five lines each, one per read of wall 1.
  std::ifstream log("ERROR.LOG");
  int lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  EXPECT_EQ(lines, 30);
}

TEST_F(SceneFiles, EveryWallTheEditorHoldsIsKeptAndNoMore) {
  for (int walls : {500, 600}) {
    std::string text;
    for (int i = 0; i < walls; ++i) {
      text += " " + std::to_string(i) + ", 0,-10, " + std::to_string(i + 1) + ", 0,-10\r\n";
    }
    WriteMap(text);
    Scene scene = Read();
    ASSERT_EQ(scene.wallCount, 501) << walls;
    ExpectWall(scene, 500, {499, 50, -60}, {500, 50, -60});
    BuildVertices(scene);
    EXPECT_EQ(scene.vertexCount, 1000);
    EXPECT_EQ(scene.usedCount, 501);  // a chain: each wall starts where the last one ended
    EXPECT_EQ(scene.firstEnd[500], 997);
    EXPECT_EQ(scene.secondEnd[500], 999);
  }
}

TEST(SceneVertices, SharedEndsShareOneIndex) {
  const End a{0, 0, -60}, b{100, 0, -60}, c{0, 100, -60};
  Scene scene = SceneOf({{a, b}, {b, c}, {c, a}});
  BuildVertices(scene);
  EXPECT_EQ(scene.vertexCount, 6);
  EXPECT_EQ(scene.vertexX[4], c.x);
  EXPECT_EQ(scene.vertexY[4], c.y);
  const int16_t first[] = {0, 0, 1, 3}, second[] = {0, 1, 3, 0};
  for (int w = 1; w <= 3; ++w) {
    EXPECT_EQ(scene.firstEnd[w], first[w]) << w;
    EXPECT_EQ(scene.secondEnd[w], second[w]) << w;
  }
  ASSERT_EQ(scene.usedCount, 3);
  EXPECT_EQ(scene.usedVertices[0], 0);
  EXPECT_EQ(scene.usedVertices[1], 1);
  EXPECT_EQ(scene.usedVertices[2], 3);
}

TEST(SceneVertices, OneUnitApartIsAnotherVertexAndEqualEndsMeet) {
  // Wall 1 is a point; walls 2 and 3 start one unit off it in y and in z.
  Scene scene = SceneOf({{{5, 5, 5}, {5, 5, 5}}, {{5, 6, 5}, {5, 5, 5}}, {{5, 5, 4}, {9, 9, 9}}});
  BuildVertices(scene);
  EXPECT_EQ(scene.firstEnd[1], 0);
  EXPECT_EQ(scene.secondEnd[1], 0);
  EXPECT_EQ(scene.firstEnd[2], 2);
  EXPECT_EQ(scene.secondEnd[2], 0);
  EXPECT_EQ(scene.firstEnd[3], 4);
  EXPECT_EQ(scene.secondEnd[3], 5);
  ASSERT_EQ(scene.usedCount, 4);
  const int16_t used[] = {0, 2, 4, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.usedVertices[i], used[i]) << i;
}

}  // namespace
