// The web page's picture and pacing: the cursor composed over the visible page as the window
// draws it, presents only when something visible changed, and rests that keep idle polls at the
// window's rate.
#include "platform/web/web_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/palette.h"
#include "platform/picture_scale.h"
#include "support/fixtures.h"

namespace {

constexpr int64_t kMs = 1000000;

class WebFrameTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    webFrame = WebFrame{};
    surface.mode = 9;
    surface.height = kMode9Height;
    surface.pageCount = 2;
    surface.activePage = 1;
    surface.visiblePage = 0;
    std::memset(surface.pixels, kLightGrey, sizeof surface.pixels);
  }
  void TearDown() override {
    webFrame = WebFrame{};
    webPacing = WebPacing{0, 0, INT64_MIN / 2, INT64_MIN / 2};
    ProgramTest::TearDown();
  }
  // The colour number a composed pixel of screen row y shows (on the first canvas row that
  // shows it).
  static int Shown(int x, int y) {
    int row = FirstFrameRow(y, webFrame.height, 1);
    const uint8_t* at = webFrame.rgba + 4 * (row * kScreenWidth + x);
    uint32_t rgb = uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
    for (int colour = 0; colour < 16; ++colour) {
      if (kPaletteRgb[colour] == rgb && at[3] == 255) return colour;
    }
    return -1;
  }
  // A cursor whose first row keeps the picture with its leftmost pixel inverted and whose
  // second row is black with a white pixel second from the left; the rest leaves the picture.
  static CursorView Cursor(int16_t x, int16_t y, int16_t hotX, int16_t hotY) {
    CursorView cursor{true, x, y, hotX, hotY, {}, {}};
    for (uint16_t& row : cursor.screenMask) row = 0xFFFF;
    cursor.cursorMask[0] = 0x8000;
    cursor.screenMask[1] = 0x0000;
    cursor.cursorMask[1] = 0x4000;
    return cursor;
  }
};

}  // namespace

TEST_F(WebFrameTest, TheCursorKeepsOrInvertsThePictureAsOnAPc) {
  surface.pixels[0][100 * kScreenWidth + 200] = kBlue;
  ComposeWebFrame(Cursor(201, 101, 1, 1));
  EXPECT_EQ(webFrame.height, kMode9Height);
  EXPECT_EQ(Shown(200, 100), kBlue ^ 15);  // row 0: kept and inverted
  EXPECT_EQ(Shown(201, 100), kLightGrey);  // row 0: kept
  EXPECT_EQ(Shown(200, 101), kBlack);      // row 1: cleared
  EXPECT_EQ(Shown(201, 101), kWhite);      // row 1: cleared and inverted
  EXPECT_EQ(Shown(215, 101), kBlack);
  EXPECT_EQ(Shown(216, 101), kLightGrey);  // beyond the 16 columns
  EXPECT_EQ(Shown(200, 102), kLightGrey);
  EXPECT_EQ(Shown(10, 10), kLightGrey);

  // At the screen's corner only the part on the screen is drawn.
  ComposeWebFrame(Cursor(639, 349, 0, 0));
  EXPECT_EQ(Shown(639, 349), kLightGrey ^ 15);
  EXPECT_EQ(Shown(638, 349), kLightGrey);

  CursorView hidden = Cursor(201, 101, 1, 1);
  hidden.shown = false;
  ComposeWebFrame(hidden);
  EXPECT_EQ(Shown(200, 100), kBlue);
  EXPECT_EQ(Shown(200, 101), kLightGrey);
}

TEST_F(WebFrameTest, OnlyAVisibleChangeAsksForAPresent) {
  CursorView cursor = Cursor(50, 50, 0, 0);
  EXPECT_TRUE(WebFrameDiffers(cursor));  // nothing shown yet
  ComposeWebFrame(cursor);
  EXPECT_FALSE(WebFrameDiffers(cursor));

  // Drawing on the hidden page moves the change count but shows nothing new.
  surface.pixels[1][0] = kYellow;
  ++surface.changeCount;
  EXPECT_FALSE(WebFrameDiffers(cursor));
  surface.pixels[0][5] = kYellow;
  ++surface.changeCount;
  EXPECT_TRUE(WebFrameDiffers(cursor));
  ComposeWebFrame(cursor);

  EXPECT_TRUE(WebFrameDiffers(Cursor(51, 50, 0, 0)));
  CursorView reshaped = cursor;
  reshaped.cursorMask[7] = 1;
  EXPECT_TRUE(WebFrameDiffers(reshaped));
  surface.visiblePage = 1;  // the page exchange
  EXPECT_TRUE(WebFrameDiffers(cursor));
  surface.visiblePage = 0;
  webFrame.dirty = true;  // a new screen mode
  EXPECT_TRUE(WebFrameDiffers(cursor));
}

TEST_F(WebFrameTest, TheCanvasHas480RowsAndOnlyChangedRowsAreDrawnAgain) {
  // Mode 9's 350 rows stretched as the window stretches them at factor 1.
  for (int y = 0; y < kMode9Height; ++y) surface.pixels[0][y * kScreenWidth] = uint8_t(y % 16);
  CursorView hidden = Cursor(0, 0, 0, 0);
  hidden.shown = false;
  ComposeWebFrame(hidden);
  EXPECT_EQ(webFrame.firstRow, 0);
  EXPECT_EQ(webFrame.rowCount, kMode12Height);
  for (int r = 0; r < kMode12Height; ++r) {
    ASSERT_EQ(webFrame.composed[r * kScreenWidth], SourceRow(r, kMode9Height, 1) % 16) << r;
  }

  // One screen row changed: the canvas rows that show it, and no others.
  surface.pixels[0][100 * kScreenWidth + 5] = kYellow;
  ComposeWebFrame(hidden);
  EXPECT_EQ(webFrame.firstRow, FirstFrameRow(100, kMode9Height, 1));
  EXPECT_EQ(webFrame.firstRow + webFrame.rowCount, FirstFrameRow(101, kMode9Height, 1));
  // The cursor's rows alone.
  ComposeWebFrame(Cursor(300, 200, 0, 0));
  EXPECT_EQ(webFrame.firstRow, FirstFrameRow(200, kMode9Height, 1));
  EXPECT_EQ(webFrame.firstRow + webFrame.rowCount, FirstFrameRow(202, kMode9Height, 1));
  ComposeWebFrame(Cursor(300, 200, 0, 0));
  EXPECT_EQ(webFrame.rowCount, 0);
  // A new mode draws every row, even an equal picture.
  webFrame.dirty = true;
  ComposeWebFrame(Cursor(300, 200, 0, 0));
  EXPECT_EQ(webFrame.rowCount, kMode12Height);
}

TEST_F(WebFrameTest, IdlePollsRestInSlicesAtTheWindowsRate) {
  webPacing = WebPacing{0, 0, 0, 0};
  // 0.5 ms a poll: a 250 ms slice after 500 idle polls; busy polls earn no rest.
  constexpr int kPollsPerSlice = int(kRestSliceNanos / kIdlePollNanos);
  static_assert(kPollsPerSlice == 500);
  for (int i = 1; i < kPollsPerSlice; ++i) ASSERT_EQ(RestAfterPoll(true, 0), -1) << i;
  EXPECT_EQ(RestAfterPoll(false, 0), -1);
  EXPECT_EQ(RestAfterPoll(true, 0), 250 * kMs);

  // The browser kept the turn 260 ms: the next 20 idle polls pay the 10 ms back.
  NoteYield(0, 260 * kMs);
  for (int i = 0; i < kPollsPerSlice + 19; ++i) ASSERT_EQ(RestAfterPoll(true, 260 * kMs), -1) << i;
  EXPECT_EQ(RestAfterPoll(true, 260 * kMs), 250 * kMs);

  // Input forgives the rest owed: the next slice comes after a whole run of idle polls again.
  for (int i = 0; i < 99; ++i) RestAfterPoll(true, 60 * kMs);
  NoteInput();
  for (int i = 1; i < kRestSliceNanos / kIdlePollNanos; ++i) {
    ASSERT_EQ(RestAfterPoll(true, 60 * kMs), -1) << i;
  }
  EXPECT_EQ(RestAfterPoll(true, 60 * kMs), kRestSliceNanos);
  NoteYield(60 * kMs, 110 * kMs);

  // A tab kept in the background for a second is not owed more than one run of polls.
  NoteYield(110 * kMs, 1110 * kMs);
  EXPECT_EQ(webPacing.owedNanos, -kLongestRunNanos);

  // However busy the polls, the browser has its turn after 30 ms.
  EXPECT_EQ(RestAfterPoll(false, 1110 * kMs + kLongestRunNanos - 1), -1);
  EXPECT_EQ(RestAfterPoll(false, 1110 * kMs + kLongestRunNanos), 0);
}
