// Two start-ups in one folder at the same moment, by two processes: both read their file list
// whole, and the listing left on disk is one whole listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failures.h"
#include "platform/files.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "support/together.h"
#include "widgets/text_box_and_list.h"

namespace {

class FileListTogether : public ProgramTest {};

// Each pair meets a changed folder (a map that grows by a byte), so both write the listing. A
// start-up that read the listing while the other emptied it would end with "Input past end of
// file"; the failure path is not armed, as at start-up.
TEST_F(FileListTogether, TwoStartUpsAtOnceBothListEveryMap) {
  constexpr int kPairs = 150;
  for (const char* map : {"ALPHA.M3D", "BETA.M3D", "GAMMA.M3D", "DELTA.M3D"}) {
    ASSERT_TRUE(WriteFile(map, "3D Map File v1.2\r\n"));
  }
  const std::vector<std::string> entries = {"Alpha", "Beta", "Delta", "Gamma", "Room"};
  int failedPairs = 0, wrongListings = 0;
  std::string room = "3D Map File v1.2\r\n";
  for (int pair = 0; pair < kPairs; ++pair) {
    room += ' ';
    ASSERT_TRUE(WriteFile("ROOM.M3D", room));
    const std::vector<int> statuses = RunTogether(2, [&](int) {
      errorHandlerArmed = false;
      ReadFileList();
      if (fileList.listCount != static_cast<int16_t>(entries.size() + 2)) return 3;
      for (size_t a = 0; a < entries.size(); ++a) {
        if (fileList.listEntries[a + 1] != entries[a]) return 4;
      }
      return 0;
    });
    if (statuses != std::vector<int>{0, 0}) ++failedPairs;
    std::string expected;
    for (const std::string& line : DirectoryListing()) expected += line + "\r\n";
    if (ReadFile("FILES.$$$") != expected) ++wrongListings;
  }
  EXPECT_EQ(failedPairs, 0) << "of " << kPairs;
  EXPECT_EQ(wrongListings, 0) << "of " << kPairs;
}

}  // namespace
