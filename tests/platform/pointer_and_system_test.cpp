// The pointer gateway and its hide level, cursor files, the wait loops, keys, clock texts, the
// command line and external programs.
#include "platform/pointer_and_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "editor/map_file.h"
#include "platform/failures.h"
#include "platform/headless/display_headless.h"
#include "platform/text_file.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace {

// A fresh back end, a reset pointer, and a folder of its own with the handler armed.
class PointerAndSystem : public ProgramTest {
 protected:
  // The handler is armed after the base set-up, so nothing done there can change the flag again.
  // The failure tests then read Raised() and lastFailureCode.
  void SetUp() override {
    ProgramTest::SetUp();
    errorHandlerArmed = true;
  }
};

// A cross: screen mask clear on row 7 and column 7, cursor mask set there; hot spot (7, 7).
const int16_t kCrossScreen[16] = {-257, -257, -257, -257, -257, -257, -257, 0,
                                  -257, -257, -257, -257, -257, -257, -257, -1};
// As 16 bits, 256 is 0x0100, which is column 7 counted from the left (0x8000 >> 7), and -257 is
// its complement 0xFEFF. Row 7 is drawn across its full width; row 15 draws nothing, so the arms
// reach 7 pixels to each side.
const int16_t kCrossCursor[16] = {256, 256, 256, 256, 256, 256, 256, -1,
                                  256, 256, 256, 256, 256, 256, 256, 0};

// The tables are signed as in a cursor file, the masks unsigned. Without the casts -257 would be
// compared with 65279 and never match.
void ExpectCross() {
  EXPECT_EQ(pointer.hotX, 7);
  EXPECT_EQ(pointer.hotY, 7);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(pointer.screenMask[row], static_cast<uint16_t>(kCrossScreen[row])) << row;
    EXPECT_EQ(pointer.cursorMask[row], static_cast<uint16_t>(kCrossCursor[row])) << row;
  }
}

// Builds the 34 numbers in the order of the file: hot spot x and y, the 16 words of the screen
// mask, then the 16 of the cursor mask.
std::string CrossNumbers(const char* separator) {
  std::string text = "7" + std::string(separator) + "7";
  for (int16_t word : kCrossScreen) text += separator + std::to_string(word);
  for (int16_t word : kCrossCursor) text += separator + std::to_string(word);
  return text + "\r\n";
}

}  // namespace

// Two hides need two shows, but a surplus show is not saved up: after two shows in a row, a single
// hide is enough to hide the pointer.
TEST_F(PointerAndSystem, HideLevelNestsAndNeverGoesBelowZero) {
  EXPECT_EQ(pointer.hideLevel, 1);  // reset leaves it hidden
  MouseShow();
  EXPECT_EQ(pointer.hideLevel, 0);
  MouseShow();
  EXPECT_EQ(pointer.hideLevel, 0);
  MouseHide();
  EXPECT_EQ(pointer.hideLevel, 1);
  MouseHide();
  MouseShow();
  EXPECT_EQ(pointer.hideLevel, 1);
}

TEST_F(PointerAndSystem, StatusMapsButtonBitsAndPosition) {
  Script("move 10 20\npress right\n");
  PointerSample sample = MouseStatus();
  EXPECT_EQ(sample.left, 0);
  EXPECT_EQ(sample.right, -1);
  EXPECT_EQ(sample.x, 10);
  EXPECT_EQ(sample.y, 20);
  // Only the left press is new. The right button is still down from the script before, because
  // loading another script here does not release it.
  Script("press left\n");
  sample = MouseStatus();
  EXPECT_EQ(sample.left, -1);
  EXPECT_EQ(sample.right, -1);
}

TEST_F(PointerAndSystem, WithoutDeviceEverythingIsHarmlessButStillPolls) {
  headless.noMouse = true;
  EXPECT_EQ(MouseReset(), 0);
  MouseShow();
  EXPECT_EQ(pointer.hideLevel, 1);
  MouseHide();
  EXPECT_EQ(pointer.hideLevel, 1);
  uint16_t before = pointer.screenMask[0];
  uint16_t masks[32] = {};
  // The hot spot of 3, 3 must not get through while there is no device.
  MouseSetCursor(3, 3, masks);
  EXPECT_EQ(pointer.hotX, 0);
  EXPECT_EQ(pointer.screenMask[0], before);
  Script("move 5 5\npress left\n");
  int64_t polls = HeadlessPollCount();
  PointerSample sample = MouseStatus();
  EXPECT_EQ(sample.left, 0);
  // The button is not reported, yet the poll is still made; without it a script would stand still
  // for a program that runs without a mouse.
  EXPECT_EQ(HeadlessPollCount(), polls + 1);
  headless.noMouse = false;
  EXPECT_EQ(MouseReset(), -1);
}

TEST_F(PointerAndSystem, CursorFileLayoutsGiveTheSameShape) {
  const char* separators[] = {",", "\r\n", " , "};
  for (const char* separator : separators) {
    SCOPED_TRACE(testing::PrintToString(separator));
    // Without a reset between rounds, the cross loaded in the round before could satisfy
    // ExpectCross by itself.
    MouseReset();
    // The two numbers added after the 34 must be left unread.
    ASSERT_TRUE(WriteFile("C.CUR", CrossNumbers(separator) + "123,456\r\n"));
    LoadCursorFile("C.CUR");
    ExpectCross();
  }
  EXPECT_EQ(Raised(), 0);
}

TEST_F(PointerAndSystem, ShortCursorFileFailsOncePerMissingNumber) {
  ASSERT_TRUE(WriteFile("C.CUR", "1,2,-1,-1\r\n"));
  LoadCursorFile("C.CUR");
  // Four of 34 numbers are there, so 30 reads fail. The loader goes on after each failure and
  // still sets the shape: the words it got are kept, here -1 as 0xFFFF, and the others are 0.
  EXPECT_EQ(Raised(), 30);
  EXPECT_EQ(lastFailureCode, kInputPastEndOfFile);
  EXPECT_EQ(pointer.hotX, 1);
  EXPECT_EQ(pointer.hotY, 2);
  EXPECT_EQ(pointer.screenMask[1], 0xFFFF);
  EXPECT_EQ(pointer.screenMask[2], 0);  // words start at 0
  EXPECT_EQ(pointer.cursorMask[15], 0);
}

TEST_F(PointerAndSystem, CursorValueOutOfRangeFailsWithOverflow) {
  std::string text = CrossNumbers(",");
  // Replaces the leading "7", the hot spot's x, with a number above the 16-bit limit of 32767. The
  // failed value becomes 0 but is used up, so y still reads its own 7 and only one failure is
  // raised.
  text.replace(0, 1, "40000");
  ASSERT_TRUE(WriteFile("C.CUR", text));
  LoadCursorFile("C.CUR");
  EXPECT_EQ(Raised(), 1);
  EXPECT_EQ(lastFailureCode, kOverflow);
  EXPECT_EQ(pointer.hotX, 0);
  EXPECT_EQ(pointer.hotY, 7);
}

TEST_F(PointerAndSystem, MissingCursorFileFails53ThenEveryRead52) {
  LoadCursorFile("NOSUCH.CUR");
  // One failure for the open and one for each of the 34 reads that follow. The last code is
  // therefore that of a read, and the shape ends up all zeros.
  EXPECT_EQ(Raised(), 1 + 34);
  EXPECT_EQ(lastFailureCode, kBadFileNameOrNumber);
  EXPECT_EQ(pointer.hotX, 0);
  EXPECT_EQ(pointer.screenMask[0], 0);
}

// The shipped cursor: hot spot inside the cell, marked (never see-through), with both a white
// and a black pixel so it shows on the grey canvas and on black lines.
TEST_F(PointerAndSystem, ShippedPreciseCursorLoads) {
  LoadCursorFile(KORVANE_SOURCE_DIR "/resources/PRECISE.CUR");
  EXPECT_EQ(Raised(), 0);
  ASSERT_GE(pointer.hotX, 0);
  ASSERT_LT(pointer.hotX, 16);
  ASSERT_GE(pointer.hotY, 0);
  ASSERT_LT(pointer.hotY, 16);
  // The leftmost column is the highest bit, so a hot spot at x = 7 tests 0x0100. A pixel is
  // see-through when its screen bit is set and its cursor bit clear.
  uint16_t bit = static_cast<uint16_t>(0x8000u >> pointer.hotX);
  bool seeThrough = (pointer.screenMask[pointer.hotY] & bit) != 0 &&
                    (pointer.cursorMask[pointer.hotY] & bit) == 0;
  EXPECT_FALSE(seeThrough);
  bool white = false, black = false;
  for (int row = 0; row < 16; ++row) {
    white |= (~pointer.screenMask[row] & pointer.cursorMask[row] & 0xFFFF) != 0;
    // The ~ works on int and sets the bits above the 16 of the mask. Without 0xFFFF the black test
    // would be true for every row.
    black |= (~pointer.screenMask[row] & ~pointer.cursorMask[row] & 0xFFFF) != 0;
  }
  EXPECT_TRUE(white);
  EXPECT_TRUE(black);
}

TEST_F(PointerAndSystem, DefaultShapeIsAnArrowWithItsPointAtTheHotSpot) {
  EXPECT_EQ(pointer.hotX, 0);
  EXPECT_EQ(pointer.hotY, 0);
  EXPECT_EQ(pointer.screenMask[0] & 0x8000, 0);  // the point is drawn
  // The other 15 columns of the top row keep their screen bits, so the arrow's point is a single
  // pixel.
  EXPECT_EQ(pointer.screenMask[0] & 0x7FFF, 0x7FFF);
}

TEST_F(PointerAndSystem, WaitButtonsReleasedFollowsTheRightButton) {
  Script("");
  int64_t polls = HeadlessPollCount();
  WaitButtonsReleased();
  EXPECT_EQ(HeadlessPollCount(), polls + 1);  // returns at once
  // The first five polls see the button down and the sixth runs the release, so a wait that
  // returned early would leave the count too low.
  Script("press right\nhold 5\nrelease right\n");
  WaitButtonsReleased();
  EXPECT_GT(HeadlessPollCount(), polls + 5);
  EXPECT_EQ(MouseStatus().right, 0);
}

TEST_F(PointerAndSystem, WaitForKeyOrClickUsesUpTheKey) {
  Script("key ab\n");
  WaitForKeyOrClick();
  EXPECT_EQ(ReadKey(), "b");
  Script("press left\n");
  WaitForKeyOrClick();  // returns while the button is held
  EXPECT_EQ(MouseStatus().left, -1);
  headless.maxPolls = 100;  // a wait that missed the press would end the run
  // The left button goes up in the same poll that presses the right one, so this wait can end only
  // on the right button.
  Script("release left\npress right\n");
  WaitForKeyOrClick();
  EXPECT_EQ(MouseStatus().right, -1);
}

TEST_F(PointerAndSystem, ReadKeyArrowIsNulAndScanCode) {
  Script("scan 72\n");
  // One arrow is one key of two characters, NUL and 'H' for code 72; the next read finds nothing
  // left of it.
  EXPECT_EQ(ReadKey(), std::string("\0H", 2));
  EXPECT_EQ(ReadKey(), "");
}

TEST(PointerAndSystemClock, DateAndRoundedTime) {
  struct Row {
    ClockReading clock;
    const char* date;
    const char* time;
  };
  // Fifty hundredths round up to the next second and 49 do not. The carry runs through minutes and
  // hours but stops at the day: 23:59:59.50 reads 24:00:00, still with the old date.
  const Row rows[] = {
      {{2000, 1, 5, 13, 4, 59, 50}, "01-05-2000", "13:05:00"},
      {{2000, 1, 5, 13, 4, 59, 49}, "01-05-2000", "13:04:59"},
      {{1999, 12, 31, 23, 59, 59, 50}, "12-31-1999", "24:00:00"},
      {{2024, 10, 9, 0, 0, 0, 0}, "10-09-2024", "00:00:00"},
      {{2024, 2, 29, 9, 8, 7, 99}, "02-29-2024", "09:08:08"},
  };
  HeadlessReset();
  headless.clockFixed = true;
  for (const Row& row : rows) {
    headless.fixedClock = row.clock;
    EXPECT_EQ(DateText(), row.date);
    EXPECT_EQ(TimeText(), row.time);
  }
  // This test has no fixture to clean up after it, so it resets the back end itself.
  HeadlessReset();
}

TEST(PointerAndSystemCommandLine, LeadingBlanksGoAndLettersRise) {
  struct Row {
    std::vector<std::string> arguments;
    const char* text;
  };
  // The words are joined with a blank before the leading blanks are removed, so an empty first
  // word leaves no trace. Bytes outside a to z, such as those of accented letters, stay as they
  // are.
  const Row rows[] = {
      {{}, ""},
      {{"  map1"}, "MAP1"},
      {{"abcdefg", "house"}, "ABCDEFG HOUSE"},
      {{"", "x"}, "X"},
      {{"\xe9t\xc3\xa9 z"}, "\xe9T\xc3\xa9 Z"},  // only a to z change
  };
  for (const Row& row : rows) {
    programArguments = row.arguments;
    EXPECT_EQ(CommandLineText(), row.text);
  }
  // The arguments are global and would otherwise still be set for later tests.
  programArguments.clear();
}

TEST_F(PointerAndSystem, RunProgramHandsTheArgumentOverExactly) {
  ASSERT_TRUE(WriteFile("w.sh", "printf %s \"$1\" > out\n"));
  // Blanks, quotes, a variable, a semicolon, a pipe and backquotes would all change if a shell
  // read the argument again. The script writes its $1 without a newline, so the file must equal
  // the argument byte for byte.
  const std::string argument = "a  b \"q\" 'p' $HOME; rm -rf x | `y` \\z";
  EXPECT_TRUE(RunProgram("sh w.sh", argument));
  EXPECT_EQ(ReadFile("out"), argument);
  EXPECT_TRUE(RunProgram("false", ""));  // its exit status is not a failure
  EXPECT_EQ(Raised(), 0);
}

// Only a program that cannot be started counts as a failure. One that starts and exits with an
// error, such as "false" above, still returns true.
TEST_F(PointerAndSystem, RunProgramThatCannotStartFailsWith53) {
  EXPECT_FALSE(RunProgram("no-such-program-korvane", "x"));
  EXPECT_EQ(Raised(), 1);
  EXPECT_EQ(lastFailureCode, kFileNotFound);
}
