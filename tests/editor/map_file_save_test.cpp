// The map file's saves that fail or meet something odd: the old file is never harmed, the
// temporary file cannot be redirected, what killed saves left is cleared, owner and mode stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/map_file.h"
#include "platform/files.h"
#include "support/map_file_fixture.h"
#include "support/session.h"

namespace {

class MapFileSaveFailureTest : public MapFileTest {
 protected:
  void SetUp() override {
    MapFileTest::SetUp();
    SetWalls(kSample);
    std::string name = "KEEP";
    ASSERT_TRUE(SaveMap(name));
    old_ = ReadFile("KEEP.M3D");
    SetWalls({kSample[1], kSample[1], kSample[1], kSample[1], kSample[1], kSample[1]});
  }
  std::string old_;
};

TEST_F(MapFileSaveFailureTest, DiskFullHalfWayKeepsTheOldFile) {
  diskFullAfterBytes = bytesWritten + 70;  // the header and a wall and a half
  std::string name = "keep";
  EXPECT_FALSE(SaveMap(name));
  diskFullAfterBytes = -1;
  EXPECT_EQ(ReadFile("KEEP.M3D"), old_);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"KEEP.M3D"});
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{61, 61, 61, 61, 61}));  // the log is still written
}

TEST_F(MapFileSaveFailureTest, ReadOnlyMapIsNotReplaced) {
  ASSERT_EQ(chmod("KEEP.M3D", 0444), 0);
  std::string name = "KEEP";
  EXPECT_FALSE(SaveMap(name));
  EXPECT_EQ(ReadFile("KEEP.M3D"), old_);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"KEEP.M3D"});
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{70, 52, 52, 52, 52, 52, 52, 52}));
}

TEST_F(MapFileSaveFailureTest, DirectoryInTheWayIsAnAccessError) {
  ASSERT_EQ(mkdir("D.M3D", 0755), 0);
  std::string name = "D";
  EXPECT_FALSE(SaveMap(name));
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{75, 52, 52, 52, 52, 52, 52, 52}));
  EXPECT_TRUE(std::filesystem::is_directory("D.M3D"));
}

TEST_F(MapFileSaveFailureTest, ReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "a folder's write protection does not hold for root";
  headless.tracePath.clear();  // nothing can be created here now, the trace included
  ASSERT_EQ(chmod(".", 0555), 0);
  std::string name = "KEEP";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveMap(name));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(ReadFile("KEEP.M3D"), old_);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"KEEP.M3D"});
  // The log cannot be written either, so its records went to standard error.
  EXPECT_FALSE(std::filesystem::exists("ERROR.LOG"));
  EXPECT_NE(err.find("Error No.  70 Occured."), std::string::npos) << err;
  size_t records = 0;
  for (size_t at = err.find("Korvane v1.2"); at != std::string::npos;
       at = err.find("Korvane v1.2", at + 1)) {
    ++records;
  }
  EXPECT_EQ(records, 8u);  // the open, the header and six walls
}

TEST_F(MapFileSaveFailureTest, ReplacedFileKeepsItsPermissions) {
  ASSERT_EQ(chmod("KEEP.M3D", 0640), 0);
  std::string name = "KEEP";
  EXPECT_TRUE(SaveMap(name));
  struct stat st;
  ASSERT_EQ(stat("KEEP.M3D", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(ReadFile("KEEP.M3D"), old_);
}

TEST_F(MapFileSaveFailureTest, SaveThroughALinkReplacesItsTarget) {
  ASSERT_EQ(symlink("KEEP.M3D", "LINK.M3D"), 0);
  std::string name = "LINK";
  EXPECT_TRUE(SaveMap(name));
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.M3D"));
  EXPECT_NE(ReadFile("KEEP.M3D"), old_);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"KEEP.M3D", "LINK.M3D"}));
}

// Anyone who may write the folder could plant a link at a name the save might take for its
// temporary file. With a link at every such name (and at the name older saves used), the save is
// refused; with one name left it takes that one. The linked file keeps its bytes and its mode.
TEST_F(MapFileSaveFailureTest, LinksPlantedAtTheTemporaryNamesAreNeverWrittenThrough) {
  ASSERT_TRUE(WriteFile("VICTIM", "precious\n"));
  ASSERT_EQ(chmod("VICTIM", 0600), 0);
  temporaryNameSeed = 20261222;
  std::vector<std::string> links = {".KEEP.M3D.tmp-" + std::to_string(getpid())};
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    links.push_back(TemporaryName("KEEP.M3D", temporaryNameSeed, attempt));
  }
  for (const std::string& link : links) ASSERT_EQ(symlink("VICTIM", link.c_str()), 0) << link;
  std::string name = "KEEP";
  EXPECT_FALSE(SaveMap(name));
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{75, 52, 52, 52, 52, 52, 52, 52}));
  EXPECT_EQ(ReadFile("KEEP.M3D"), old_);

  ASSERT_EQ(unlink(links.back().c_str()), 0);
  links.pop_back();
  EXPECT_TRUE(SaveMap(name));
  EXPECT_NE(ReadFile("KEEP.M3D"), old_);
  EXPECT_EQ(ReadFile("VICTIM"), "precious\n");
  struct stat st;
  ASSERT_EQ(stat("VICTIM", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  for (const std::string& link : links) EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
}

// What killed saves of the map left beside it goes at its next save, and nothing else: not other
// maps' temporaries, nor names that only look alike, nor links (nor what they name), folders, or
// a temporary that a save still running holds.
TEST_F(MapFileSaveFailureTest, ASaveRemovesOnlyWhatKilledSavesOfTheMapLeft) {
  const std::vector<std::string> kept = {".KEEP.M3D.tmp-",       ".KEEP.M3D.tmp-ab.c12",
                                         ".KEEP.M3D.tmp-ab_c12", ".OTHER.M3D.tmp-x7Qk2P",
                                         "KEEP.M3D.tmp-x7Qk2P",  ".keep.M3D.tmp-x7Qk2P",
                                         ".KEEP.M3D.tmp-busy01", "VICTIM"};
  for (const std::string& file : kept) ASSERT_TRUE(WriteFile(file, "kept\n"));
  for (const char* left : {".KEEP.M3D.tmp-x7Qk2P", ".KEEP.M3D.tmp-31337"}) {
    ASSERT_TRUE(WriteFile(left, "left\n"));
  }
  ASSERT_EQ(mkdir(".KEEP.M3D.tmp-folder", 0755), 0);
  ASSERT_EQ(symlink("VICTIM", ".KEEP.M3D.tmp-link01"), 0);
  const int busy = open(".KEEP.M3D.tmp-busy01", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  std::string name = "KEEP";
  EXPECT_TRUE(SaveMap(name));
  close(busy);
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {".KEEP.M3D.tmp-folder", ".KEEP.M3D.tmp-link01", "KEEP.M3D"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(), expected);
  for (const std::string& file : kept) EXPECT_EQ(ReadFile(file), "kept\n") << file;
}

// A save by root of another user's map gives the new file the old one's owner and group as
// well as its mode, so that the user can still open their map.
TEST_F(MapFileSaveFailureTest, ASaveByRootKeepsTheOwnerAndTheMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  ASSERT_EQ(chown("KEEP.M3D", 1000, 1000), 0);
  ASSERT_EQ(chmod("KEEP.M3D", 0640), 0);
  std::string name = "KEEP";
  EXPECT_TRUE(SaveMap(name));
  struct stat st;
  ASSERT_EQ(stat("KEEP.M3D", &st), 0);
  EXPECT_EQ(st.st_uid, 1000u);
  EXPECT_EQ(st.st_gid, 1000u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(ReadFile("KEEP.M3D"), old_);
}

// Root's save keeps an owner and a group that differ from each other, and the set-id and sticky
// bits, which a change of owner after the mode would clear again.
TEST_F(MapFileSaveFailureTest, ASaveByRootKeepsOwnerGroupAndTheSpecialBits) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  for (const mode_t mode : {04755, 02775, 01644, 07751}) {
    ASSERT_EQ(chown("KEEP.M3D", 1234, 5678), 0);
    ASSERT_EQ(chmod("KEEP.M3D", mode), 0);
    std::string name = "KEEP";
    EXPECT_TRUE(SaveMap(name));
    struct stat st;
    ASSERT_EQ(stat("KEEP.M3D", &st), 0);
    EXPECT_EQ(st.st_uid, 1234u) << std::oct << mode;
    EXPECT_EQ(st.st_gid, 5678u) << std::oct << mode;
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
}

// Only a regular file is replaced: a FIFO at the map's name, or a link to one, stays as it is
// and the save is refused before anything is written.
TEST_F(MapFileSaveFailureTest, ASpecialFileAtTheNameIsNotReplaced) {
  ASSERT_EQ(mkfifo("PIPE.M3D", 0666), 0);
  ASSERT_EQ(symlink("PIPE.M3D", "TOPIPE.M3D"), 0);
  for (const char* map : {"PIPE", "TOPIPE"}) {
    std::remove("ERROR.LOG");
    std::string name = map;
    EXPECT_FALSE(SaveMap(name)) << map;
    EXPECT_EQ(LoggedCodes(), (std::vector<int>{75, 52, 52, 52, 52, 52, 52, 52})) << map;
  }
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"KEEP.M3D", "PIPE.M3D", "TOPIPE.M3D"}));
  EXPECT_TRUE(std::filesystem::is_fifo("PIPE.M3D"));
  EXPECT_TRUE(std::filesystem::is_symlink("TOPIPE.M3D"));
}

}  // namespace
