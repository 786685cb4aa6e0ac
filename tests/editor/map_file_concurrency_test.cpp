// Two saves of one map at the same moment, by two processes: both succeed, and the map is always
// one of the two versions whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/map_file.h"
#include "platform/files.h"
#include "support/map_file_fixture.h"
#include "support/session.h"
#include "support/together.h"

namespace {

// Pairs of processes saving over and over, with unnamed temporary files and with named ones, as
// on a file system without unnamed files. A save whose clean-up took the other's fresh temporary
// file for a killed save's leftover would make the other's rename fail (76).
TEST_F(MapFileTest, TwoSavesAtOnceBothSucceedAndLeaveOneWholeVersion) {
  constexpr int kPairs = 16, kSaves = 30;  // each of a pair saves kSaves times in a row
  std::vector<WallRow> small = {kSample[0]};
  std::vector<WallRow> large;
  for (int16_t i = 0; i < 400; ++i) large.push_back({i, 1, 2, 3, 4, 5});
  std::string versions[2];
  for (int k = 0; k < 2; ++k) {
    SetWalls(k == 0 ? small : large);
    std::string name = "V" + std::to_string(k);
    ASSERT_TRUE(SaveMap(name));
    versions[k] = ReadFile(name);
  }
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
    unnamedTemporaries = unnamed;
    int failedPairs = 0, brokenMaps = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
      const std::vector<int> statuses = RunTogether(2, [&](int k) {
        SetWalls(k == 0 ? small : large);
        for (int save = 0; save < kSaves; ++save) {
          std::string name = "SAME";
          if (!SaveMap(name)) return 1;
        }
        return 0;
      });
      if (statuses != std::vector<int>{0, 0}) ++failedPairs;
      const std::string map = ReadFile("SAME.M3D");
      if (map != versions[0] && map != versions[1]) ++brokenMaps;
    }
    EXPECT_EQ(failedPairs, 0) << "of " << kPairs;
    EXPECT_EQ(brokenMaps, 0) << "of " << kPairs;
    const std::vector<int> codes = LoggedCodes();
    EXPECT_TRUE(codes.empty()) << codes.size() << " records, the first " << codes.front();
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"SAME.M3D", "V0.M3D", "V1.M3D"}));
  }
  unnamedTemporaries = true;
}

}  // namespace
