// The web page's input: DOM keys to the PC codes the window gives, pointer positions to screen
// pixels, and presses that are not lost between two polls.
#include "platform/web/web_input.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMs = 1000000;

std::string Scan(int code) { return std::string(1, '\0') + char(code); }

WebEvent Pointer(WebEventKind kind, double x, double y, int32_t button = 0) {
  return WebEvent{kind, x, y, 1280, 960, button, false, false, ""};
}

WebEvent Key(const char* key) { return WebEvent{kWebKeyDown, 0, 0, 0, 0, 0, false, false, key}; }

class WebInputTest : public testing::Test {
 protected:
  void SetUp() override { webInput = WebInput{}; }
  void TearDown() override { webInput = WebInput{}; }
};

}  // namespace

TEST(PcKeyFor, GivesTheCodesOfTheWindow) {
  struct Case {
    const char* key;
    bool ctrl, meta;
    std::string expected;
  };
  const Case cases[] = {
      {"a", false, false, "a"},
      {"A", false, false, "A"},
      {"7", false, false, "7"},  // a digit, on the keypad too with NumLock on
      {" ", false, false, " "},
      {"~", false, false, "~"},
      {"Enter", false, false, "\r"},  // the keypad's Enter as well
      {"Enter", true, false, "\r"},
      {"Escape", false, false, "\x1b"},
      {"Backspace", false, false, "\b"},
      {"Tab", false, false, "\t"},
      {"ArrowUp", false, false, Scan(72)},  // keypad 8 with NumLock off as well
      {"ArrowDown", false, false, Scan(80)},
      {"ArrowLeft", false, false, Scan(75)},
      {"ArrowRight", false, false, Scan(77)},
      {"Home", false, false, Scan(71)},
      {"End", false, false, Scan(79)},
      {"PageUp", false, false, Scan(73)},
      {"PageDown", false, false, Scan(81)},
      {"Insert", false, false, Scan(82)},
      {"Delete", false, false, Scan(83)},
      {"Clear", false, false, Scan(76)},  // keypad 5 with NumLock off
      {"F1", false, false, Scan(59)},
      {"F9", false, false, Scan(67)},
      {"F10", false, false, Scan(68)},
      {"F11", false, false, Scan(133)},
      {"F12", false, false, Scan(134)},
      {"F13", false, false, ""},
      {"Shift", false, false, ""},
      {"Dead", false, false, ""},
      {"Unidentified", false, false, ""},
      {"\xc3\xa9", false, false, ""},  // a letter beyond ASCII, as the window drops it
      {"a", true, false, ""},          // the browser's shortcuts
      {"r", false, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyFor(c.key, c.ctrl, c.meta), c.expected) << c.key;
  }
}

TEST_F(WebInputTest, PositionsBecomePixelsOfTheCurrentMode) {
  struct Case {
    double x, y;
    int16_t height;
    int16_t expectedX, expectedY;
  };
  // The canvas is 1280 x 960 CSS pixels: two of them to a screen pixel in mode 12.
  const Case cases[] = {
      {0, 0, 480, 0, 0},           {1.9, 1.9, 480, 0, 0},
      {2, 3.99, 480, 1, 1},        {1279.9, 959.9, 480, 639, 479},
      {2000, 2000, 480, 639, 479}, {-50, -1, 480, 0, 0},
      {640, 480, 350, 320, 175},   {1279.9, 959.9, 350, 639, 349},
  };
  for (const Case& c : cases) {
    TakeWebEvent(Pointer(kWebPointerMove, c.x, c.y), true, 0);
    int16_t x = -1, y = -1;
    WebPointerPixel(c.height, x, y);
    EXPECT_EQ(x, c.expectedX) << c.x << ", " << c.y;
    EXPECT_EQ(y, c.expectedY) << c.x << ", " << c.y;
  }
}

TEST_F(WebInputTest, ATapBetweenTwoPollsIsSeenForAShortClick) {
  TakeWebEvent(Pointer(kWebButtonDown, 10, 10, 0), true, 100 * kMs);
  TakeWebEvent(Pointer(kWebButtonUp, 10, 10, 0), true, 101 * kMs);
  EXPECT_EQ(TakeWebButtons(102 * kMs), 1);
  EXPECT_EQ(TakeWebButtons(149 * kMs), 1);  // still within 50 ms of the press
  EXPECT_EQ(TakeWebButtons(150 * kMs), 0);
  // The right button is bit 1; the middle one is no button of the program's.
  TakeWebEvent(Pointer(kWebButtonDown, 10, 10, 2), true, 200 * kMs);
  TakeWebEvent(Pointer(kWebButtonDown, 10, 10, 1), true, 200 * kMs);
  EXPECT_EQ(TakeWebButtons(300 * kMs), 2);
  TakeWebEvent(Pointer(kWebButtonUp, 10, 10, 2), true, 301 * kMs);
  EXPECT_EQ(TakeWebButtons(302 * kMs), 0);
}

TEST_F(WebInputTest, InputThatIsNotKeptDropsKeysAndPressesButFollowsReleases) {
  TakeWebEvent(Pointer(kWebButtonDown, 10, 10, 0), true, 0);
  EXPECT_TRUE(TakeWebEvent(Key("x"), false, 0));
  EXPECT_TRUE(TakeWebEvent(Pointer(kWebButtonDown, 10, 10, 2), false, 0));
  EXPECT_TRUE(TakeWebEvent(Pointer(kWebButtonUp, 10, 10, 0), false, 0));
  ForgetWebPresses();
  EXPECT_TRUE(webInput.keys.empty());
  EXPECT_EQ(TakeWebButtons(1 * kMs), 2);  // the right button is held down all the same
  EXPECT_FALSE(TakeWebEvent(WebEvent{kWebNoEvent, 0, 0, 0, 0, 0, false, false, ""}, true, 0));
}

TEST_F(WebInputTest, KeysWaitInOrderUpToAPcKeyboardBuffer) {
  for (int i = 0; i < 20; ++i) TakeWebEvent(Key(i % 2 ? "ArrowUp" : "q"), true, 0);
  TakeWebEvent(Key("Shift"), true, 0);
  ASSERT_EQ(webInput.keys.size(), kWebKeyQueueLimit);
  EXPECT_EQ(webInput.keys[0], "q");
  EXPECT_EQ(webInput.keys[1], Scan(72));
}

TEST_F(WebInputTest, ThePointerIsOverTheCanvasOnlyInsideItsEdges) {
  EXPECT_FALSE(webInput.over) << "not seen yet";
  struct Case {
    double x, y;
    bool over;
  };
  const Case cases[] = {{0, 0, true},      {1279.9, 959.9, true}, {1280, 100, false},
                        {100, 960, false}, {-0.1, 100, false},    {100, -0.1, false},
                        {640, 480, true},  {2000, 2000, false}};
  for (const Case& c : cases) {
    TakeWebEvent(Pointer(kWebPointerMove, c.x, c.y), true, 0);
    EXPECT_EQ(webInput.over, c.over) << c.x << ", " << c.y;
  }
  // Off the page the pointer stays where it was for the program.
  TakeWebEvent(Pointer(kWebPointerMove, 641, 483), true, 0);
  EXPECT_TRUE(TakeWebEvent(WebEvent{kWebPointerLeave, 0, 0, 0, 0, 0, false, false, ""}, true, 0));
  EXPECT_FALSE(webInput.over);
  int16_t x = -1, y = -1;
  WebPointerPixel(480, x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 241);
}
