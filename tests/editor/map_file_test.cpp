// The map file's reading and its log: exact bytes written and read back, what the reader makes
// of odd files, failure records in ERROR.LOG, case-insensitive names.
#include "editor/map_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "support/map_file_fixture.h"
#include "support/session.h"
#include "widgets/tool_window.h"

namespace {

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

// A map is loaded whole however far its numbers are spread: padding past a megabyte loses no
// wall and cuts no number. What is not read whole has its record: a gigabyte of zero bytes after
// the walls, or walls past the list's 500.
TEST_F(MapFileTest, LongMapsLoadWholeOrSayTheyWereNot) {
  struct Case {
    const char* what;
    int walls;         // walls written, each "i,0,0,0,0,-i"
    size_t padAfter;   // blanks after the header that make the file this long; 0: 4000 blanks
                       // and a line end before every wall instead
    int64_t sparseTo;  // zero bytes after the walls up to this length
    int loaded;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"300 walls padded apart past a megabyte", 300, 0, 0, 300, {}},
      {"a map of a megabyte and one byte", 3, (1 << 20) + 1, 0, 3, {}},
      {"300 walls, then zero bytes to a gigabyte", 300, 0, int64_t{1} << 30, 300, {7}},
      {"600 walls padded apart", 600, 0, 0, 500, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("ERROR.LOG");
    std::string walls;
    for (int i = 1; i <= c.walls; ++i) {
      if (c.padAfter == 0) walls += std::string(4000, ' ') + "\r\n";
      walls += std::to_string(i) + ",0,0,0,0,-" + std::to_string(i) + "\r\n";
    }
    std::string text = "3D Map File v1.2\r\n";
    if (c.padAfter > 0) text += std::string(c.padAfter - text.size() - walls.size(), ' ');
    text += walls;
    if (c.padAfter > 0) {
      ASSERT_EQ(text.size(), c.padAfter);
    }
    ASSERT_TRUE(WriteFile("T.M3D", text));
    if (c.sparseTo > 0) {
      ASSERT_EQ(truncate("T.M3D", c.sparseTo), 0);
    }
    std::string name = "T";
    LoadMap(name);
    const std::vector<WallRow> loaded = ListedWalls();
    ASSERT_EQ(loaded.size(), static_cast<size_t>(c.loaded));
    EXPECT_EQ(loaded.back(), (WallRow{static_cast<int16_t>(320 + c.loaded), 240, 0, 320, 240,
                                      static_cast<int16_t>(-c.loaded)}));
    EXPECT_EQ(LoggedCodes(), c.codes);
  }
}

TEST_F(MapFileTest, LoadingDrawsMarkersFirstThenTheStroke) {
  LoadText("h\r\n-220,-140,-10,-120,-140,-10\r\n");  // canvas (100,100)-(200,100)
  ExpectPixels({
      {100, 100, 9},  // centre line over the marker
      {100, 99, 1},   // the rim line covers the marker's blue inside
      {101, 101, 1},
      {99, 100, 1},  // the (-1, 0) line reaches past the end
      {201, 100, 1},
      {98, 100, 9},   // marker inside, outside the stroke
      {97, 100, 1},   // marker rim
      {202, 100, 9},  // the same at the second end
      {203, 100, 1},
      {150, 100, 9},
      {150, 99, 1},
      {150, 101, 1},
      {155, 102, 7},
  });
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
