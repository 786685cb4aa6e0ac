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
#include "support/together.h"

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
// temporary file. With a link at every such name the save is refused (at the open of a named
// temporary file, or when an unnamed one is to be named); with one name left it takes that one.
// The linked file keeps its bytes and its mode.
TEST_F(MapFileSaveFailureTest, LinksPlantedAtTheTemporaryNamesAreNeverWrittenThrough) {
  ASSERT_TRUE(WriteFile("VICTIM", "precious\n"));
  ASSERT_EQ(chmod("VICTIM", 0600), 0);
  temporaryNameSeed = 20261222;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    unnamedTemporaries = unnamed;
    std::remove("ERROR.LOG");
    std::vector<std::string> links;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
      links.push_back(TemporaryName("KEEP.M3D", temporaryNameSeed, attempt));
    }
    for (const std::string& link : links) ASSERT_EQ(symlink("VICTIM", link.c_str()), 0) << link;
    const std::string before = ReadFile("KEEP.M3D");
    std::string name = "KEEP";
    EXPECT_FALSE(SaveMap(name));
    const std::vector<int> refused =
        unnamed ? std::vector<int>{75} : std::vector<int>{75, 52, 52, 52, 52, 52, 52, 52};
    EXPECT_EQ(LoggedCodes(), refused);
    EXPECT_EQ(ReadFile("KEEP.M3D"), before);

    ASSERT_EQ(unlink(links.back().c_str()), 0);
    links.pop_back();
    EXPECT_TRUE(SaveMap(name));
    EXPECT_NE(ReadFile("KEEP.M3D"), old_);
    EXPECT_EQ(ReadFile("VICTIM"), "precious\n");
    struct stat st;
    ASSERT_EQ(stat("VICTIM", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const std::string& link : links) {
      EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
      ASSERT_EQ(unlink(link.c_str()), 0);
    }
  }
  unnamedTemporaries = true;
}

// A save clears what killed saves of the map left beside it, and only what it can tell is that:
// a regular file of the save's own name form (five letters or digits and their check letter)
// for this map, in the current folder, of the saver's own user, that no running save holds
// locked. Names a person might give, other maps' temporaries, links (and what they name),
// folders, and anything in another folder (reached through a link at the map's name, or named
// with its folder) stay.
TEST_F(MapFileSaveFailureTest, ASaveRemovesOnlyWhatKilledSavesOfTheMapLeft) {
  enum Kind { kFile, kFolder, kLink, kLocked, kOtherUser };
  struct Case {
    std::string name;
    Kind kind;
    bool removed;
  };
  const std::string left1 = TemporaryName("KEEP.M3D", 1, 0);
  const std::string left2 = TemporaryName("KEEP.M3D", 2, 5);
  std::string wrongCheck = TemporaryName("KEEP.M3D", 3, 0);
  wrongCheck.back() = wrongCheck.back() == 'A' ? 'B' : 'A';
  const std::string suffix = left1.substr(std::string(".KEEP.M3D.tmp-").size());
  std::vector<Case> cases = {
      {left1, kFile, true},
      {left2, kFile, true},
      {".KEEP.M3D.tmp-notes", kFile, false},
      {".KEEP.M3D.tmp-1", kFile, false},
      {".KEEP.M3D.tmp-backup2024dec", kFile, false},
      {".KEEP.M3D.tmp-31337", kFile, false},
      {".KEEP.M3D.tmp-", kFile, false},
      {".KEEP.M3D.tmp-ab.c12", kFile, false},
      {wrongCheck, kFile, false},
      {TemporaryName("OTHER.M3D", 1, 0), kFile, false},
      {"KEEP.M3D.tmp-" + suffix, kFile, false},
      {".keep.M3D.tmp-" + suffix, kFile, false},
      {TemporaryName("KEEP.M3D", 4, 0), kLocked, false},
      {TemporaryName("KEEP.M3D", 5, 0), kFolder, false},
      {TemporaryName("KEEP.M3D", 6, 0), kLink, false},
      {"VICTIM", kFile, false},
  };
  if (geteuid() == 0) cases.push_back({TemporaryName("KEEP.M3D", 7, 0), kOtherUser, false});
  int busy = -1;
  for (const Case& c : cases) {
    if (c.kind == kFolder) {
      ASSERT_EQ(mkdir(c.name.c_str(), 0755), 0);
    } else if (c.kind == kLink) {
      ASSERT_EQ(symlink("VICTIM", c.name.c_str()), 0);
    } else {
      ASSERT_TRUE(WriteFile(c.name, "kept\n"));
    }
    if (c.kind == kOtherUser) {
      ASSERT_EQ(chown(c.name.c_str(), 65534, 65534), 0);
    }
    if (c.kind == kLocked) {
      busy = open(c.name.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(busy, 0);
      ASSERT_EQ(flock(busy, LOCK_EX), 0);
    }
  }
  // Leftovers of the form in another folder, reached through a link at a map's name and through
  // a name with its folder.
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  const std::string away = "elsewhere/" + left1;
  ASSERT_TRUE(WriteFile(away, "kept\n"));
  ASSERT_TRUE(WriteFile("elsewhere/KEEP.M3D", old_));
  ASSERT_EQ(symlink("elsewhere/KEEP.M3D", "LINK.M3D"), 0);

  for (const char* map : {"KEEP", "LINK", "elsewhere/KEEP"}) {
    std::string name = map;
    EXPECT_TRUE(SaveMap(name)) << map;
  }
  close(busy);
  EXPECT_TRUE(LoggedCodes().empty());
  for (const Case& c : cases) {
    struct stat st;
    EXPECT_EQ(lstat(c.name.c_str(), &st) != 0, c.removed) << c.name;
    if (!c.removed && c.kind != kFolder && c.kind != kLink) {
      EXPECT_EQ(ReadFile(c.name), "kept\n") << c.name;
    }
  }
  EXPECT_EQ(ReadFile(away), "kept\n");
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.M3D"));
  EXPECT_EQ(ReadFile("VICTIM"), "kept\n");
}

// A save killed while it writes leaves nothing behind where its temporary file is unnamed; a
// named one stays until the next save of the map clears it.
TEST_F(MapFileSaveFailureTest, ASaveKilledWhileItWritesLeavesNothingOrWhatTheNextClears) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    unnamedTemporaries = unnamed;
    const std::string before = ReadFile("KEEP.M3D");
    const std::vector<int> statuses = RunTogether(1, [](int) {
      FileReplacement target = PlanReplacement("KEEP.M3D");
      TextFile file{};
      if (!OpenReplacement(target, file, "KEEP.M3D") || !WriteLine(file, "3D Map File v1.2")) {
        return 1;
      }
      FlushFile(file);
      return 0;  // ends here, as if killed: no close, no rename
    });
    EXPECT_EQ(statuses, std::vector<int>{0});
    EXPECT_EQ(ReadFile("KEEP.M3D"), before);
    EXPECT_EQ(FolderNames().size(), unnamed ? 1u : 2u);
    std::string name = "KEEP";
    EXPECT_TRUE(SaveMap(name));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"KEEP.M3D"});
  }
  unnamedTemporaries = true;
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
