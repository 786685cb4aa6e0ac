// The headless back end: script lines, hold counting, keys, shots, the trace and exit statuses.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/headless_script.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace {

// What one pointer poll reported. In buttons, left is 1 and right is 2, so both held reads 3.
struct PollSeen {
  int16_t x, y;
  uint16_t buttons;
};

// Each call is one real poll: it runs the script lines that are due and counts against a hold. A
// test that needs several fields of the same poll must keep the result rather than call again.
PollSeen PointerPoll() {
  RawPointer p = DisplayPollPointer();
  return {p.x, p.y, p.buttons};
}

// Resets the back end first, so poll counts start again from zero. A failed ASSERT here leaves
// only this function; the calling test carries on.
void Load(const std::string& text) {
  HeadlessReset();
  std::string error;
  ASSERT_TRUE(HeadlessLoadScript(text, error)) << error;
}

// Shots of a surface set up by hand; the fixture puts the screen back afterwards.
class HeadlessSurface : public ProgramTest {
 protected:
  // Sets only the surface's fields and opens no screen. The height picks the rest: 350 rows give
  // mode 9 with two pages, any other height mode 12 with one.
  void FakeMode(int16_t height, int16_t visiblePage) {
    surface.mode = height == kMode9Height ? 9 : 12;
    surface.height = height;
    surface.pageCount = height == kMode9Height ? 2 : 1;
    surface.activePage = visiblePage;
    surface.visiblePage = visiblePage;
    for (int page = 0; page < 2; ++page) {
      for (int p = 0; p < kScreenWidth * kMode12Height; ++p) {
        // A row is 640 pixels and 640 * 7 is a multiple of 16, so without the p / kScreenWidth
        // term all rows would be alike and a shifted row would go unnoticed. The page term makes
        // the two pages differ by 5 at every pixel. Pixel 0 of page 0 is 0.
        surface.pixels[page][p] = uint8_t((p * 7 + p / kScreenWidth + page * 5) % 16);
      }
    }
  }
};

}  // namespace

TEST(HeadlessScript, BadLinesNameTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Blank lines and comment lines count towards the line number, as the first and last cases show,
  // and commands are case-sensitive: "Move" is unknown.
  const Case cases[] = {
      {"move 1 2\n\n# comment\njump 3\n", "line 4: unknown command 'jump'"},
      {"move 10\n", "line 1: move needs two whole numbers X Y"},
      {"move 1 2 3\n", "line 1: unexpected '3' after move"},
      {"press middle\n", "line 1: press needs left or right"},
      {"hold -1\n", "line 1: hold needs a count of polls"},
      {"hold\n", "line 1: hold needs a count of polls"},
      {"scan 256\n", "line 1: scan needs a scan code 0..255"},
      {"key\n", "line 1: key needs a text"},
      {"key a\\q\n", "line 1: unknown escape '\\q'"},
      {"key ab\\\n", "line 1: key text ends in a lone backslash"},
      {"shot\n", "line 1: shot needs a name (without '/')"},
      {"\r\n  # indented comment\r\nMove 1 2\r\n", "line 3: unknown command 'Move'"},
  };
  for (const Case& c : cases) {
    HeadlessReset();
    std::string error;
    EXPECT_FALSE(HeadlessLoadScript(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

// The failing script opens with a valid line, so a loader that took lines over as it parsed them
// would answer "b". The second poll shows that nothing of it was added behind the old script
// either.
TEST(HeadlessScript, FailedLoadKeepsThePreviousScript) {
  Load("key a\n");
  std::string error;
  EXPECT_FALSE(HeadlessLoadScript("key b\nbogus\n", error));
  EXPECT_EQ(DisplayPollKey(), "a");
  EXPECT_EQ(DisplayPollKey(), "");
}

// A poll runs lines until a hold stops it, and that same poll is the first one the hold counts.
// With "hold 1" the very next poll therefore goes on with the script.
TEST(HeadlessScript, HoldLetsItsPollsPassThisOneIncluded) {
  Load("key \\e\nhold 1\nkey x\n");
  EXPECT_EQ(DisplayPollKey(), "\x1b");
  EXPECT_EQ(DisplayPollKey(), "x");
  EXPECT_EQ(DisplayPollKey(), "");

  // Pointer and key polls count alike; hold 0 holds nothing.
  Load("move 5 6\npress left\nhold 3\nhold 0\nrelease left\nmove 7 8\npress right\n");
  // This poll runs the move, the press and "hold 3", and is the first of the three held polls. The
  // key poll and the next pointer poll are the second and third; the fourth runs all the remaining
  // lines at once.
  PollSeen first = PointerPoll();
  EXPECT_EQ(first.x, 5);
  EXPECT_EQ(first.y, 6);
  EXPECT_EQ(first.buttons, 1);
  EXPECT_EQ(DisplayPollKey(), "");
  EXPECT_EQ(PointerPoll().buttons, 1);
  PollSeen fourth = PointerPoll();
  EXPECT_EQ(fourth.x, 7);
  EXPECT_EQ(fourth.y, 8);
  EXPECT_EQ(fourth.buttons, 2);
  EXPECT_EQ(HeadlessPollCount(), 4);
}

// Lines run by one poll take effect together, so only the state after the last of them is
// reported. The left press is gone before the first poll answers, while "hold 2" keeps the right
// button down for two.
TEST(HeadlessScript, PressAndReleaseWithoutHoldIsNeverSeen) {
  Load("press left\nrelease left\npress right\nhold 2\nrelease right\n");
  EXPECT_EQ(PointerPoll().buttons, 2);
  EXPECT_EQ(PointerPoll().buttons, 2);
  EXPECT_EQ(PointerPoll().buttons, 0);
}

TEST(HeadlessScript, KeyEscapesAndScanCodes) {
  // The strings for scan codes need an explicit length, since a plain literal would end at its
  // NUL. Code 72 is 'H', so it arrives as NUL and "H". The "\s" and the plain blank after it are
  // two separate keys.
  Load("key a\\e\\r\\b\\\\\\s b\nscan 72\nscan 0\n");
  const std::string expected[] = {
      "a", "\x1b", "\r", "\b", "\\", " ", " ", "b", std::string("\0H", 2), std::string("\0\0", 2),
      ""};
  for (const std::string& key : expected) EXPECT_EQ(DisplayPollKey(), key);
}

// A key line's text starts after the blanks that follow "key" and ends before its trailing
// blanks and tabs; blanks and tabs inside it are keys.
TEST(HeadlessScript, KeyTextLeavesOutTheBlanksAroundIt) {
  // The three lines give a and b, then a, blank and b, then one blank. An edge blank has to be
  // written as "\s" to survive the trimming. With no hold, the first poll runs all three lines and
  // the keys queue up, one to a poll.
  Load("key  \t ab \t \nkey a b\t\r\nkey \\s \n");
  for (const char* key : {"a", "b", "a", " ", "b", " ", ""}) EXPECT_EQ(DisplayPollKey(), key);
}

// A hold on the last line keeps the script going for its polls: only after the last of them has
// the script run out.
TEST(HeadlessScript, AFinalHoldEndsTheScriptWithItsLastPoll) {
  Load("key a\nhold 3\n");
  EXPECT_FALSE(ScriptFinished());
  EXPECT_EQ(DisplayPollKey(), "a");  // the key line and the hold's first poll
  EXPECT_FALSE(ScriptFinished());
  DisplayPollKey();
  EXPECT_FALSE(ScriptFinished());
  DisplayPollKey();
  EXPECT_TRUE(ScriptFinished());
}

// Positions are cut to 0..639 across and to the last row of the mode: 479 in mode 12, 349 in mode
// 9. Row 300 fits both modes and passes unchanged.
TEST_F(HeadlessSurface, MoveIsClampedToTheCurrentMode) {
  FakeMode(kMode12Height, 0);
  Load("move -5 900\nhold 1\nmove 700 300\n");
  PollSeen corner = PointerPoll();
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 479);
  FakeMode(kMode9Height, 0);
  EXPECT_EQ(PointerPoll().y, 300);
  // The position stays where the last move left it once the script has run out.
  EXPECT_EQ(PointerPoll().x, 639);  // no script lines left
  Load("move 10 400\n");
  EXPECT_EQ(PointerPoll().y, 349);
}

TEST_F(HeadlessSurface, ShotHoldsTheVisiblePageAtItsNativeSize) {
  for (int16_t height : {kMode12Height, kMode9Height}) {
    int16_t page = height == kMode9Height ? 1 : 0;
    FakeMode(height, page);
    // In mode 9 the visible page is 1, so writing the active page would give values that are off
    // by 5 everywhere.
    surface.activePage = 0;  // the shot follows the visible page, not the active one
    std::string path = folder + "/page.png";
    ASSERT_TRUE(HeadlessWriteShot(path));
    PngIndices shot = LoadShot(path);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, height);
    // The number of pixels compared comes from the shot, so in mode 9 the rows of the buffer below
    // the 350th are not looked at.
    EXPECT_TRUE(std::equal(shot.indices.begin(), shot.indices.end(), surface.pixels[page]));
  }
}

TEST_F(HeadlessSurface, ShotLineWritesIntoTheShotsFolder) {
  FakeMode(kMode12Height, 0);
  headless.shotsDir = folder;
  std::string error;
  // Loaded directly and not through Load, whose reset would come after shotsDir has been set.
  ASSERT_TRUE(HeadlessLoadScript("shot start\nhold 1\nshot later\n", error)) << error;
  DisplayPollKey();
  // Changed between the two polls. "start" was written during the first poll and keeps the
  // pattern's 0; "later" is written by the second, after the hold, and must show 12.
  surface.pixels[0][0] = 12;
  DisplayPollKey();
  EXPECT_EQ(LoadShot(folder + "/start.png").indices[0], 0);
  EXPECT_EQ(LoadShot(folder + "/later.png").indices[0], 12);
}

TEST(HeadlessPng, TrueColourFilesReadAsPaletteNumbers) {
  std::string folder = MakeTempFolder();
  // Writes packed RGB bytes through libpng's simplified interface, which needs a zeroed image with
  // its version set. The height follows from the data: 12 bytes at width 2 make 2 rows. A row
  // stride of 0 lets libpng work it out from the width.
  auto writeRgb = [&folder](const std::vector<uint8_t>& rgb, int width) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(rgb.size() / 3 / size_t(width));
    image.format = PNG_FORMAT_RGB;
    EXPECT_TRUE(
        png_image_write_to_file(&image, (folder + "/rgb.png").c_str(), 0, rgb.data(), 0, nullptr));
    png_image_free(&image);
  };
  PngIndices back;
  std::string error;
  // Brown (AA5500) and light blue (5555FF) are the two that differ from a plain 2-bit ramp.
  writeRgb({0x00, 0x00, 0x00, 0xAA, 0x55, 0x00, 0x55, 0x55, 0xFF, 0xFF, 0xFF, 0xFF}, 2);
  ASSERT_TRUE(ReadPngIndices(folder + "/rgb.png", back, error)) << error;
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.indices, (std::vector<uint8_t>{0, 6, 9, 15}));

  // One step of blue away from brown. A colour outside the palette must be refused with its
  // position, not rounded to the nearest entry.
  writeRgb({0x00, 0x00, 0x00, 0xAA, 0x55, 0x01}, 2);
  EXPECT_FALSE(ReadPngIndices(folder + "/rgb.png", back, error));
  EXPECT_NE(error.find("pixel (1, 0) has colour AA5501"), std::string::npos) << error;
  EXPECT_FALSE(ReadPngIndices(folder + "/missing.png", back, error));
  RemoveFolder(folder);
}

TEST(HeadlessDeathTest, RunOutScriptAllowsMaxPollsMore) {
  // The poll that runs the last line, then exactly maxPolls more; the next one ends with 3.
  auto pollAndEnd = [](int polls) {
    Load("key a\n");
    headless.maxPolls = 5;
    for (int i = 0; i < polls; ++i) DisplayPollKey();
    std::exit(7);
  };
  EXPECT_EXIT(pollAndEnd(6), testing::ExitedWithCode(7), "");
  EXPECT_EXIT(pollAndEnd(7), testing::ExitedWithCode(3),
              "the script ran out and the program did not end within 5 more polls");
}

TEST(HeadlessDeathTest, TraceIsKeptWhenTheProgramEnds) {
  std::string folder = MakeTempFolder();
  std::string trace = folder + "/trace.txt";
  // Runs in the child process of EXPECT_EXIT, so the trace can reach the parent only through the
  // file, which must be complete when DisplayEndProgram ends the child. An empty argument leaves
  // no blank after the program's name.
  auto run = [&trace] {
    HeadlessReset();
    headless.tracePath = trace;
    DisplayBeep(300, 0.1f);
    DisplayBeep(37, 1);
    DisplayRunProgram("EDIT", "HOUSE.M3D");
    DisplayRunProgram("EDIT", "");
    DisplayEndProgram(1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFile(trace), "beep 300 0.1\nbeep 37 1\nrun EDIT HOUSE.M3D\nrun EDIT\n");
  RemoveFolder(folder);
}

TEST(HeadlessHarness, BadOptionsAndScriptLinesEndWithStatusTwo) {
  std::string folder = MakeTempFolder();
  struct Case {
    std::vector<std::string> options;
    std::string script;
    std::string message;
  };
  // The bad clocks have month 13, no seconds, or a single digit of hundredths. A good clock is
  // proved indirectly: the run gets as far as the script and fails on "jump" instead.
  const Case cases[] = {
      {{}, "move 1 2\n\njump\n", "korvane-headless: script line 3: unknown command 'jump'"},
      {{"--bogus"}, "", "unknown option '--bogus'"},
      {{"--max-polls", "many"}, "", "bad --max-polls 'many'"},
      {{"--clock", "2000-13-01 00:00:00.00"}, "", "bad --clock"},
      {{"--disk-full-after", "-1"}, "", "bad --disk-full-after"},
      {{"--log-full-after", "1k"}, "", "bad --log-full-after '1k'"},
      {{"--clock", "2000-01-05 13:04"}, "", "bad --clock"},
      {{"--clock", "2000-01-05 13:04:59.5"}, "", "bad --clock"},
      // A good clock, with and without hundredths, passes on to the script's own error.
      {{"--clock", "2000-01-05 13:04:59.50"}, "jump\n", "script line 1: unknown command"},
      {{"--clock", "2000-01-05 23:59:59"}, "jump\n", "script line 1: unknown command"},
      {{"--trace"}, "", "--trace needs a value"},
      {{"stray"}, "", "unknown option 'stray'"},
  };
  for (const Case& c : cases) {
    SessionResult result = RunSession(folder, c.script, c.options);
    EXPECT_EQ(result.status, 2) << c.message << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  RemoveFolder(folder);
}

// --help and --version are options only as the whole argument list; with another word beside
// them they are unknown options, and nothing is printed on standard output.
TEST(HeadlessHarness, HelpAndVersionWithMoreWordsAreUnknownOptions) {
  std::string folder = MakeTempFolder();
  const char* cases[] = {"--version extra", "--help extra", "--version --version",
                         "--help --version", "extra --version"};
  for (const char* words : cases) {
    // The words stay unquoted so that the shell splits them into separate arguments, while the
    // program and the folder are quoted against blanks in their paths.
    const std::string command = std::string("'") + KORVANE_HEADLESS + "' " + words + " >'" +
                                folder + "/out' 2>'" + folder + "/err'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS means something only after WIFEXITED has
    // held.
    ASSERT_TRUE(WIFEXITED(status)) << words;
    EXPECT_EQ(WEXITSTATUS(status), 2) << words;
    EXPECT_EQ(ReadFile(folder + "/out"), "") << words;
    EXPECT_NE(ReadFile(folder + "/err").find("unknown option"), std::string::npos) << words;
  }
  RemoveFolder(folder);
}

// The single move runs out at once while the program goes on polling for input, so the poll limit
// is what ends it. The message must carry the limit given on the command line.
TEST(HeadlessHarness, ProgramOutlivingItsScriptEndsWithStatusThree) {
  std::string folder = MakeTempFolder();
  SessionResult result = RunSession(folder, "move 100 100\n", {"--max-polls", "50"});
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_NE(result.err.find("within 50 more polls"), std::string::npos) << result.err;
  RemoveFolder(folder);
}
