// The map file: exact bytes written, what the reader makes of odd files, failure records in
// ERROR.LOG, case-insensitive names, and saves that fail without harming the old file.
#include "editor/map_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/wall_list.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "support/fixtures.h"
#include "support/session.h"
#include "widgets/tool_window.h"

namespace {

void SetWalls(const std::vector<WallRow>& rows) {
  walls.nextWall = 1;
  for (const WallRow& w : rows) {
    const int i = walls.nextWall++;
    walls.x1[i] = w.x1, walls.y1[i] = w.y1, walls.z1[i] = w.z1;
    walls.x2[i] = w.x2, walls.y2[i] = w.y2, walls.z2[i] = w.z2;
  }
}

// Slot 0 of each table follows slot 500 of the one before it: a write past the last slot would
// land there (or in nextWall).
void MarkSlotZero() {
  for (int16_t* table : {walls.y1, walls.z1, walls.x2, walls.y2, walls.z2}) table[0] = 4321;
}
bool SlotZeroIntact() {
  for (int16_t* table : {walls.y1, walls.z1, walls.x2, walls.y2, walls.z2}) {
    if (table[0] != 4321) return false;
  }
  return true;
}

// Each test runs in a fresh folder with the handler armed, so failures land in its ERROR.LOG.
class MapFileTest : public testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    headless.tracePath = folder_ + "/trace";  // named without a dot: never taken for a map
    SetScreenMode(12);
    MouseReset();
    MouseShow();
    ResetWallList();
    errorHandlerArmed = true;
  }
  void TearDown() override {
    errorHandlerArmed = false;
    diskFullAfterBytes = -1;
    temporaryNameSeed = 0;
    CloseFile(inputFile);
    HeadlessReset();
    ASSERT_EQ(chdir(previous_), 0);
    RemoveFolder(folder_);
  }

  // The failure codes of the records in ERROR.LOG, in order.
  std::vector<int> LoggedCodes() {
    std::vector<int> codes;
    const std::string log = ReadFile("ERROR.LOG");
    for (size_t at = log.find("Error No. "); at != std::string::npos;
         at = log.find("Error No. ", at + 1)) {
      codes.push_back(std::stoi(log.substr(at + 10)));
    }
    return codes;
  }
  // Names in the folder other than the trace and the log.
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name != "trace" && name != "ERROR.LOG") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<WallRow> LoadText(const std::string& text) {
    EXPECT_TRUE(WriteFile("T.M3D", text));
    std::string name = "T";
    LoadMap(name);
    return ListedWalls();
  }

  std::string folder_;
  char previous_[4096];
};

const std::vector<WallRow> kSample = {
    {320, 240, -10, 370, 260, -10},
    {0, 0, 25, 10, 480, -10},
    {100, 100, 7, 100, 100, 8},  // zero-length, as every chain's first point is
    {640, 480, 0, 639, 479, 32767},
};

TEST_F(MapFileTest, SaveWritesExactBytesAndLoadGivesTheSameList) {
  SetWalls(kSample);
  std::string name = "room.m3d";
  EXPECT_TRUE(SaveMap(name));
  EXPECT_EQ(name, "room.M3D");
  EXPECT_EQ(ReadFile("room.M3D"),
            "3D Map File v1.2\r\n"
            " 0, 0,-10, 50, 20,-10\r\n"
            "-320,-240, 25,-310, 240,-10\r\n"
            "-220,-140, 7,-220,-140, 8\r\n"
            " 320, 240, 0, 319, 239, 32767\r\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"room.M3D"});  // no temporary file left

  for (int i = 1; i <= kMaxWalls; ++i) walls.z1[i] = walls.z2[i] = 99;
  walls.nextWall = 1;
  toolWindow.visible = 1;
  LoadMap(name);
  EXPECT_EQ(name, "room.M3D");
  EXPECT_EQ(ListedWalls(), kSample);
  EXPECT_EQ(toolWindow.visible, -1);
  EXPECT_EQ(pointer.hideLevel, 0);
  EXPECT_TRUE(LoggedCodes().empty());
  EXPECT_FALSE(inputFile.open);
}

TEST_F(MapFileTest, EmptyListIsTheHeaderAlone) {
  std::string name = "E";
  EXPECT_TRUE(SaveMap(name));
  EXPECT_EQ(ReadFile("E.M3D"), "3D Map File v1.2\r\n");
}

TEST_F(MapFileTest, NumbersMaySpreadOverLinesInAnyWay) {
  const std::vector<WallRow> two = {{320, 240, -10, 370, 260, -10}, {0, 0, 25, 10, 480, -10}};
  const char* texts[] = {
      "3D Map File v1.2\r\n 0, 0,-10, 50, 20,-10\r\n-320,-240, 25,-310, 240,-10\r\n",
      "3D Map File v1.2\n 0, 0,-10, 50, 20,-10\n-320,-240, 25,-310, 240,-10\n",  // LF only
      "header\r\n 0, 0,-10, 50, 20,-10,-320,-240, 25,-310, 240,-10\r\n",         // one line
      "header\r\n0\r\n0\r\n-10\r\n50\r\n20\r\n-10\r\n-320\r\n-240\r\n25\r\n-310\r\n240\r\n-10",
      "x\r\n 0, 0,-10\r\n 50, 20\r\n-10,-320,-240, 25,-310\r\n\r\n  240 ,  -10  \r\n",
      "x\r\n+0,0,-10,50,20,-10,-320,-240,+25,-310,240,-10",
      "3D Map File v1.2\r 0, 0,-10, 50, 20,-10\r-320,-240, 25,-310, 240,-10\r",  // CR only
  };
  for (const char* text : texts) {
    EXPECT_EQ(LoadText(text), two) << text;
  }
  EXPECT_EQ(LoggedCodes(), std::vector<int>{});
}

TEST_F(MapFileTest, IncompleteLastWallIsStoredButNotCounted) {
  EXPECT_EQ(LoadText("h\r\n 0, 0,-10, 50, 20,-10\r\n 1, 2, 3\r\n"),
            (std::vector<WallRow>{{320, 240, -10, 370, 260, -10}}));
  EXPECT_EQ(walls.x1[2], 321);
  EXPECT_EQ(walls.y1[2], 242);
  EXPECT_EQ(walls.z1[2], 3);
  EXPECT_TRUE(LoggedCodes().empty());
}

TEST_F(MapFileTest, NameRewriting) {
  const std::pair<const char*, const char*> cases[] = {
      {"room.m3d", "room.M3D"}, {"a.b.c", "a.M3D"}, {"ROOM", "ROOM.M3D"}, {"ROOM.M3D", "ROOM.M3D"},
      {"KORV$$", "KORV$$.M3D"}, {"", ".M3D"},       {".hidden", ".M3D"},  {"  x y.z", "  x y.M3D"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MapFileName(in), out) << in;

  std::string name = "a.b.c";
  EXPECT_TRUE(SaveMap(name));
  EXPECT_EQ(name, "a.M3D");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"a.M3D"});
}

TEST_F(MapFileTest, MissingMapGivesFourRecordsWithTheClock) {
  headless.clockFixed = true;
  headless.fixedClock = {2000, 1, 5, 13, 4, 59, 50};
  SetWalls(kSample);
  std::string name = "nothere";
  LoadMap(name);
  EXPECT_EQ(name, "nothere.M3D");
  EXPECT_EQ(walls.nextWall, 1);
  EXPECT_EQ(toolWindow.visible, -1);
  std::string expected;
  for (const char* code : {" 53", " 52", " 52", " 52"}) {
    expected += std::string("Korvane v1.2\r\nError No. ") + code +
                " Occured.\r\nDate Was : 01-05-2000\r\nTime Was : 13:05:00\r\n"
                "-=-=-=-=-=-=-=-=-=-=-\r\n";
  }
  EXPECT_EQ(ReadFile("ERROR.LOG"), expected);
  EXPECT_EQ(ReadFile("trace"), "beep 37 1\nbeep 37 1\nbeep 37 1\nbeep 37 1\n");
  // The canvas holds only the background and the grid.
  EXPECT_EQ(GetPixel(15, 15), 7);
  EXPECT_EQ(GetPixel(10, 15), 8);
  EXPECT_EQ(GetPixel(320, 240), 8);
  EXPECT_EQ(GetPixel(345, 250), 8);
  EXPECT_EQ(GetPixel(345, 251), 7);
}

TEST_F(MapFileTest, OddFilesGiveTheirRecords) {
  struct Case {
    const char* text;
    std::vector<int> codes;
    int16_t nextWall;
  };
  const Case cases[] = {
      {"3D Map File v1.2\r\n", {62}, 1},                       // a saved empty map
      {"", {62, 62}, 1},                                       // 0 bytes
      {"hello, world", {62}, 1},                               // taken whole as the header
      {"h\r\nhello, world\r\n", {6, 6}, 1},                    // ends at the end of the file
      {"h\r\nhello, world, 1, 2, 3, 4, 5, 6\r\n", {6, 6}, 2},  // bad reads that move on
      {"h\r\n1,x,2,y,3,z,4,5\r\n", {6, 6, 6}, 2},              // moving on between bad reads
      {"h\r\n1.5, 2, 3, 4, 5, 6\r\n", {6}, 2},                 // integers only
      {"h\r\n1,2,3,4,5,6\r\n\r\n", {62}, 2},                   // a blank line at the end
      {"h\r\n,,,,,,\r\n", {6, 6, 6, 6, 6, 6, 62}, 2},          // six empty items: a wall of zeros
      {"h\r\nx,x,x,x,x,x,x,x,x,x,x,x,x", std::vector<int>(13, 6), 3},
  };
  for (const Case& c : cases) {
    std::remove("ERROR.LOG");
    LoadText(c.text);
    EXPECT_EQ(LoggedCodes(), c.codes) << c.text;
    EXPECT_EQ(walls.nextWall, c.nextWall) << c.text;
  }
}

TEST_F(MapFileTest, OverflowKeepsThePreviousValue) {
  EXPECT_EQ(LoadText("h\r\n 1, 2, 32768, 4,-32769, 6\r\n"),
            (std::vector<WallRow>{{321, 242, 2, 324, 244, 6}}));
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{6, 6}));
}

// Each number out of range keeps the value before it, and the reading goes on: the second
// wall is read as it stands.
TEST_F(MapFileTest, OutOfRangeNumbersInARowLoseOnlyTheirValues) {
  EXPECT_EQ(LoadText("h\r\n-32769,32768, 0, 0, 0, 0\r\n 1, 2, 3, 4, 5, 6\r\n"),
            (std::vector<WallRow>{{320, 240, 0, 320, 240, 0}, {321, 242, 3, 324, 245, 6}}));
  EXPECT_EQ(LoggedCodes(), (std::vector<int>{6, 6}));
}

// Once the list is full a run of unreadable items ends the reading at its first item, as a
// number would: one record, not one per item left in the file.
TEST_F(MapFileTest, UnreadableItemsPastTheFullListEndTheReading) {
  std::string text = "h\r\n";
  for (int i = 1; i <= kMaxWalls; ++i) text += "1,2,3,4,5,6\r\n";
  text += std::string(3000, ',') + "\r\n";
  EXPECT_EQ(LoadText(text).size(), static_cast<size_t>(kMaxWalls));
  EXPECT_EQ(LoggedCodes(), std::vector<int>{6});
}

TEST_F(MapFileTest, OffsetsWrapInSixteenBits) {
  const std::vector<WallRow> loaded = LoadText("h\r\n 32448, 32528, 1, 32447,-32768, 2\r\n");
  EXPECT_EQ(loaded, (std::vector<WallRow>{{-32768, -32768, 1, 32767, -32528, 2}}));
  EXPECT_TRUE(LoggedCodes().empty());
  std::string name = "W";
  EXPECT_TRUE(SaveMap(name));
  EXPECT_EQ(ReadFile("W.M3D"), "3D Map File v1.2\r\n 32448, 32528, 1, 32447,-32768, 2\r\n");
}

TEST_F(MapFileTest, MoreThanFiveHundredWallsAreCutWithOneRecord) {
  for (int count : {500, 503}) {
    std::remove("ERROR.LOG");
    std::string text = "h\r\n";
    for (int i = 1; i <= count; ++i) {
      text += std::to_string(i) + ",0,0,0,0," + std::to_string(i) + "\r\n";
    }
    MarkSlotZero();
    const std::vector<WallRow> loaded = LoadText(text);
    ASSERT_EQ(loaded.size(), 500u);
    EXPECT_EQ(loaded.back(), (WallRow{820, 240, 0, 320, 240, 500}));
    EXPECT_EQ(LoggedCodes(), count == 500 ? std::vector<int>{} : std::vector<int>{7});
    EXPECT_TRUE(SlotZeroIntact());
    // The whole list goes back out.
    std::string name = "BIG";
    EXPECT_TRUE(SaveMap(name));
    std::string expected = "3D Map File v1.2\r\n";
    for (int i = 1; i <= 500; ++i) {
      expected += " " + std::to_string(i) + ", 0, 0, 0, 0, " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(ReadFile("BIG.M3D"), expected);
  }
}

TEST_F(MapFileTest, LoadingDrawsMarkersFirstThenTheStroke) {
  LoadText("h\r\n-220,-140,-10,-120,-140,-10\r\n");  // canvas (100,100)-(200,100)
  EXPECT_EQ(GetPixel(100, 100), 9);                  // centre line over the marker
  EXPECT_EQ(GetPixel(100, 99), 1);                   // the rim line covers the marker's blue inside
  EXPECT_EQ(GetPixel(101, 101), 1);
  EXPECT_EQ(GetPixel(99, 100), 1);  // the (-1, 0) line reaches past the end
  EXPECT_EQ(GetPixel(201, 100), 1);
  EXPECT_EQ(GetPixel(98, 100), 9);  // marker inside, outside the stroke
  EXPECT_EQ(GetPixel(97, 100), 1);  // marker rim
  EXPECT_EQ(GetPixel(150, 100), 9);
  EXPECT_EQ(GetPixel(150, 99), 1);
  EXPECT_EQ(GetPixel(150, 101), 1);
  EXPECT_EQ(GetPixel(155, 102), 7);
}

TEST_F(MapFileTest, NamesMatchIgnoringLetterCase) {
  SetWalls(kSample);
  std::string name = "room.M3D";  // as the text box may give it
  ASSERT_TRUE(SaveMap(name));
  for (const char* other : {"Room", "ROOM", "rOOm.m3d"}) {
    walls.nextWall = 1;
    name = other;
    LoadMap(name);
    EXPECT_EQ(ListedWalls(), kSample) << other;
  }
  EXPECT_TRUE(LoggedCodes().empty());

  SetWalls({kSample[0]});
  name = "ROOM";
  ASSERT_TRUE(SaveMap(name));
  EXPECT_EQ(name, "ROOM.M3D");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"room.M3D"});  // replaced, not doubled
  EXPECT_EQ(ReadFile("room.M3D"), "3D Map File v1.2\r\n 0, 0,-10, 50, 20,-10\r\n");

  ASSERT_TRUE(WriteFile("ROOM.M3D", "exact"));
  EXPECT_EQ(LookUpIgnoringCase("ROOM.M3D"), "ROOM.M3D");  // the exact name wins
  EXPECT_EQ(LookUpIgnoringCase("Room.M3D"), "ROOM.M3D");  // else the first in byte order
  EXPECT_EQ(LookUpIgnoringCase("new.M3D"), "new.M3D");
  ASSERT_EQ(mkdir("DIR.M3D", 0755), 0);
  EXPECT_EQ(LookUpIgnoringCase("dir.M3D"), "dir.M3D");  // only files are matched
}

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

// A disk that fills in the middle of a record: the part that landed is cut off again and the
// record goes to standard error whole, so the log holds whole records only. The file size limit
// makes the system cut the one write short, as a full disk does.
TEST_F(MapFileTest, ALogRecordIsWholeOrAbsent) {
  headless.clockFixed = true;
  headless.fixedClock = {2000, 1, 5, 13, 4, 59, 50};
  LogError(53);
  const std::string before = ReadFile("ERROR.LOG");
  ASSERT_EQ(LoggedCodes(), std::vector<int>{53});
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = before.size() + 50;
        setrlimit(RLIMIT_FSIZE, &limit);
        LogError(61);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^Korvane v1\\.2\r\nError No\\.  61 Occured\\.\r\n");
  EXPECT_EQ(ReadFile("ERROR.LOG"), before);
}

TEST_F(MapFileTest, UnwritableLogGoesToStandardError) {
  headless.clockFixed = true;
  headless.fixedClock = {2000, 1, 5, 13, 4, 59, 50};
  ASSERT_EQ(mkdir("ERROR.LOG", 0755), 0);
  testing::internal::CaptureStderr();
  LogError(61);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Korvane v1.2\r\nError No.  61 Occured.\r\nDate Was : 01-05-2000\r\n"
            "Time Was : 13:05:00\r\n-=-=-=-=-=-=-=-=-=-=-\r\n");
  EXPECT_EQ(ReadFile("trace"), "beep 37 1\n");
}

// Random bytes, and random runs of map-like text, fed to the reader: it always ends, stays
// within its 500 slots and leaves the input file closed.
TEST_F(MapFileTest, FuzzedFilesLoadSafely) {
  headless.tracePath.clear();
  std::mt19937 random(20240607);
  const char alphabet[] = "0123456789,,,   \r\n\n-+x.";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, round % 50 == 0 ? 6000 : 120)(random);
    const bool mapLike = round % 2 == 0;
    for (int i = 0; i < length; ++i) {
      text += mapLike ? alphabet[random() % (sizeof alphabet - 1)] : static_cast<char>(random());
    }
    MarkSlotZero();
    LoadText(text);
    ASSERT_GE(walls.nextWall, 1);
    ASSERT_LE(walls.nextWall, kMaxWalls + 1);
    ASSERT_TRUE(SlotZeroIntact());
    ASSERT_FALSE(inputFile.open);
    if (round % 100 == 0) std::remove("ERROR.LOG");
  }
  // Long runs of walls overfill the list the same safe way.
  std::string many = "h\r\n";
  for (int i = 0; i < 700; ++i) many += "1,2,3,4,5,6,";
  LoadText(many);
  EXPECT_EQ(walls.nextWall, kMaxWalls + 1);
}

}  // namespace
