// The listing file the start-up leaves: replaced whole, and only when it changed; two start-ups
// in one folder at the same moment both read their file list whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/failures.h"
#include "platform/files.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "support/together.h"
#include "widgets/text_box_and_list.h"

namespace {

class FileListingTest : public ProgramTest {};

// Each pair meets a changed folder (a map that grows by a byte), so both write the listing. A
// start-up that read the listing while the other emptied it would end with "Input past end of
// file"; the failure path is not armed, as at start-up.
TEST_F(FileListingTest, TwoStartUpsAtOnceBothListEveryMap) {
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

// What the start-up does with FILES.$$$ as it finds it. The list is the same in every case.
TEST_F(FileListingTest, TheListingIsReplacedOnlyWhenItChanged) {
  ASSERT_TRUE(WriteFile("ROOM.M3D", "3D Map File v1.2\r\n"));
  std::string listing;
  for (const std::string& line : DirectoryListing()) listing += line + "\r\n";
  enum Found { kSame, kOlder, kLink, kFifo, kReadOnly };
  struct Case {
    const char* what;
    Found found;
    bool replaced;  // FILES.$$$ is then a new regular file holding the listing
  };
  const Case cases[] = {
      {"the same listing", kSame, false},      {"an older listing", kOlder, true},
      {"a link to another file", kLink, true}, {"a FIFO", kFifo, false},
      {"a read-only file", kReadOnly, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("FILES.$$$");
    std::remove("OTHER");
    switch (c.found) {
      case kSame:
        ASSERT_TRUE(WriteFile("FILES.$$$", listing));
        break;
      case kOlder:
      case kReadOnly:
        ASSERT_TRUE(WriteFile("FILES.$$$", "older\r\n"));
        if (c.found == kReadOnly) {
          ASSERT_EQ(chmod("FILES.$$$", 0444), 0);
        }
        break;
      case kLink:
        ASSERT_TRUE(WriteFile("OTHER", "other\r\n"));
        ASSERT_EQ(symlink("OTHER", "FILES.$$$"), 0);
        break;
      case kFifo:
        ASSERT_EQ(mkfifo("FILES.$$$", 0666), 0);
        break;
    }
    struct stat before, after;
    ASSERT_EQ(lstat("FILES.$$$", &before), 0);
    ReadFileList();
    ASSERT_EQ(fileList.listCount, 3);
    EXPECT_EQ(fileList.listEntries[1], "Room");
    ASSERT_EQ(lstat("FILES.$$$", &after), 0);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
    if (c.replaced || c.found == kSame) {
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(ReadFile("FILES.$$$"), listing);
    }
    if (c.found == kLink) {
      EXPECT_EQ(ReadFile("OTHER"), "other\r\n");
    }
  }
}

}  // namespace
