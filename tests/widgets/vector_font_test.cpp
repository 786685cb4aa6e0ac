// The vector font: shipped glyph metrics, loader limits, DrawText's passes, a golden sample page.
#include "widgets/vector_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/map_file.h"
#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/text_file.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace {

const std::string kGoldenPath = KORVANE_SOURCE_DIR "/tests/widgets/golden/font_sample.png";

struct Ink {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  bool empty() const { return left > right; }
};

// The box around every pixel of the active page that is not colour 0.
Ink InkBox() {
  Ink ink;
  const uint8_t* p = surface.pixels[surface.activePage];
  for (int y = 0; y < surface.height; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (p[y * kScreenWidth + x] == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

std::string Printable() {
  std::string s;
  for (int c = 32; c <= 126; ++c) s += static_cast<char>(c);
  return s;
}

// The shipped font loaded (through the program folder), a fresh screen and folder.
class VectorFontTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(DrawMacro("S4 C15 TA0"));
    LoadFont();
  }
  // Replaces the font by one written into the test's folder, one glyph and one width a line.
  void UseFont(const std::vector<std::string>& glyphs, const std::vector<std::string>& widths) {
    std::string fon, wth;
    for (const std::string& g : glyphs) fon += g + "\r\n";
    for (const std::string& w : widths) wth += w + "\r\n";
    ASSERT_TRUE(WriteFile("FONT14.FON", fon));
    ASSERT_TRUE(WriteFile("FONT.WTH", wth));
    LoadFont();
  }
};

TEST_F(VectorFontTest, EveryPrintableGlyphAdvancesByItsWidthAlongTheBaseline) {
  for (int code = 32; code <= 126; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const std::string& glyph = font.glyphs[code - 31];
    ASSERT_FALSE(glyph.empty());
    const int width = font.glyphWidths[code];
    EXPECT_GE(width, 2);
    for (int size : {4, 8, 20}) {
      SetPen(100, 300);
      ASSERT_TRUE(DrawMacro("S" + std::to_string(size)));
      ASSERT_TRUE(DrawMacro(glyph));
      EXPECT_EQ(surface.penX, 100 + width * size / 4);
      EXPECT_EQ(surface.penY, 300);
    }
  }
}

TEST_F(VectorFontTest, GlyphInkStaysInsideItsAdvanceAndTheLineHeight) {
  // At size 4 a unit is a pixel: at most 7 units above the baseline and 2 below, and never
  // reaching the next character's origin.
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(std::string("character ") + static_cast<char>(code));
    ClearScreen();
    DrawText(std::string(1, static_cast<char>(code)), 100, 100, 4, 15, 0, 0);
    const Ink ink = InkBox();
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 100);
    EXPECT_LE(ink.right, 100 + font.glyphWidths[code] - 1);
    EXPECT_GE(ink.top, 100 - 7);
    EXPECT_LE(ink.bottom, 100 + 2);
  }
  ClearScreen();
  DrawText(" ", 100, 100, 4, 15, 0, 0);
  EXPECT_TRUE(InkBox().empty());
}

TEST_F(VectorFontTest, CapitalsDigitsAndLowerCaseKeepTheirHeights) {
  struct Case {
    std::string text;
    int top, bottom;  // ink rows relative to the baseline at size 4
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", -5, 0},
      {"acemnorsuvwxz", -3, 0},
      {"bdhkl", -5, 0},
      {"gpqy", -3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (char ch : c.text) {
      ClearScreen();
      DrawText(std::string(1, ch), 100, 100, 4, 15, 0, 0);
      const Ink ink = InkBox();
      EXPECT_EQ(ink.top - 100, c.top) << ch;
      EXPECT_EQ(ink.bottom - 100, c.bottom) << ch;
    }
  }
}

TEST_F(VectorFontTest, CaptionsFitTheirButtons) {
  // A caption starts 5 pixels inside its button, baseline 8 above the bottom, drawn heavy at
  // size 8; the bevel takes 2 pixels on each side.
  struct Case {
    const char* caption;
    int width;
  };
  for (const Case& c : {Case{"Load", 50}, Case{"Save", 45}, Case{"New", 40}}) {
    SCOPED_TRACE(c.caption);
    EXPECT_LT(2 * TextWidth(c.caption), c.width - 5 - 2);
    ClearScreen();
    const int x = 50, y = 85, h = 25;
    DrawText(c.caption, x + 5, y + h - 8, 8, 8, 1, 0);
    DrawText(c.caption, x + 5, y + h - 8, 8, 15, 0, 0);
    const Ink ink = InkBox();
    EXPECT_LE(ink.right, x + c.width - 3);
    EXPECT_GE(ink.top, y + 2);
    EXPECT_LE(ink.bottom, y + h - 3);
  }
}

TEST_F(VectorFontTest, FileListRowsOfFileNamesDoNotTouch) {
  // Names as the listing gives them, rows 13 pixels apart at size 8: a blank pixel row between.
  const std::string names[] = {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "0123456789", "MY_MAP-2.M3D",
                               "KORV$$.M3D"};
  for (const std::string& upper : names) {
    for (const std::string& lower : names) {
      ClearScreen();
      DrawText(upper, 13, 130, 8, 15, 0, 0);
      DrawText(lower, 13, 143, 8, 15, 0, 0);
      const uint8_t* p = surface.pixels[0];
      bool blankRow = false;
      for (int y = 131; y < 143 && !blankRow; ++y) {
        blankRow = std::all_of(p + y * kScreenWidth, p + (y + 1) * kScreenWidth,
                               [](uint8_t v) { return v == 0; });
      }
      EXPECT_TRUE(blankRow) << upper << " over " << lower;
    }
  }
}

TEST_F(VectorFontTest, ExitTitleFitsTheScreen) {
  const char* title = "Thanks for using Korvane";
  EXPECT_LT(TextWidth(title) * 5, 600);
  // The exit screen's layers: heavy shadow, the edge at four offsets, the face.
  ClearScreen();
  DrawText(title, 29, 249, 20, 1, 1, 0);
  for (const auto& [x, y] : {std::pair{30, 250}, {31, 250}, {30, 251}, {31, 251}}) {
    DrawText(title, static_cast<int16_t>(x), static_cast<int16_t>(y), 20, 9, 0, 0);
  }
  DrawText(title, 30, 250, 20, 7, 0, 0);
  const Ink ink = InkBox();
  EXPECT_GE(ink.left, 29);
  EXPECT_LT(ink.right, 620);
  EXPECT_GE(ink.top, 249 - 7 * 5);
  EXPECT_LE(ink.bottom, 249 + 4 + 2 * 5);
}

TEST_F(VectorFontTest, WidthsAddUpAndCodesWithoutGlyphMeasureNothing) {
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("Save"), font.glyphWidths['S'] + font.glyphWidths['a'] +
                                   font.glyphWidths['v'] + font.glyphWidths['e']);
  for (const char* text : {"\x01", "\x1f", "\x7f", "\xC3\xA9", "\xFF"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(TextWidth(text), 0);
    ClearScreen();
    DrawText(text, 100, 100, 8, 15, 1, 0);
    DrawText(text, 200, 200, 8, 15, 0, 0);
    EXPECT_TRUE(InkBox().empty());
    EXPECT_EQ(surface.penX, 200);
    EXPECT_EQ(surface.penY, 200);
  }
}

TEST_F(VectorFontTest, EmptyTextOnlyMovesThePen) {
  FillBox(0, 0, 639, 479, 7);
  SetPixel(300, 200, 3);
  const std::vector<uint8_t> before = Snapshot();
  DrawText("", 300, 200, 8, 0, 0, 0);
  EXPECT_EQ(surface.penX, 300);
  EXPECT_EQ(surface.penY, 200);
  DrawText("", 300, 200, 20, 0, 1, 0);  // the offset square's pixels keep their colours
  EXPECT_EQ(surface.penX, 304);
  EXPECT_EQ(surface.penY, 204);
  DrawText("", -20, 900, 8, 0, 1, 0);  // off the screen only the pen moves
  EXPECT_EQ(surface.penX, -19);
  EXPECT_EQ(surface.penY, 901);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(VectorFontTest, HeavyTextIsDrawnOncePerPixelOfItsOffsetSquare) {
  // A font whose "A" is a dot shows every pass as one pixel.
  std::vector<std::string> glyphs(34, "BR2"), widths(34, "2");
  glyphs[33] = "U0";
  UseFont(glyphs, widths);
  struct Case {
    int16_t x, y, size;
    int columns, rows;  // of the offset square
  };
  const Case cases[] = {
      {50, 60, 4, 1, 1},  {50, 60, 8, 2, 2}, {50, 60, 20, 5, 5},
      {50, 60, 6, 1, 1},  {51, 61, 6, 2, 2}, {50, 61, 6, 1, 2},
      {50, 60, 12, 3, 3}, {50, 60, 2, 1, 1}, {51, 61, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " at " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    ClearScreen();
    DrawText("A", c.x, c.y, c.size, 14, 1, 0);
    for (int y = c.y - 2; y <= c.y + 6; ++y) {
      for (int x = c.x - 2; x <= c.x + 6; ++x) {
        const bool inSquare = x >= c.x && x < c.x + c.columns && y >= c.y && y < c.y + c.rows;
        EXPECT_EQ(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), inSquare ? 14 : 0)
            << x << "," << y;
      }
    }
    EXPECT_EQ(InkBox().empty(), c.columns * c.rows == 0);
  }
}

TEST_F(VectorFontTest, EachGlyphRunsAfterItsOwnPrefixAndAFailingGlyphIsSkipped) {
  // "A" begins with a digit: run together with "S4 C1" it would draw in colour 14. Run on its
  // own it is not DRAW at all and fails; "B" is still drawn, in the colour of the prefix.
  errorHandlerArmed = true;
  std::vector<std::string> glyphs(35, "BR2"), widths(35, "2");
  glyphs[33] = "4R4";
  glyphs[34] = "R3";
  UseFont(glyphs, widths);
  const int32_t failuresBefore = failureCount;
  DrawText("AB", 100, 100, 4, 1, 0, 0);
  EXPECT_EQ(failureCount, failuresBefore + 1);
  EXPECT_EQ(lastFailureCode, kIllegalFunctionCall);
  for (int x = 98; x <= 106; ++x) {
    EXPECT_EQ(GetPixel(static_cast<int16_t>(x), 100), x >= 100 && x <= 103 ? 1 : 0) << x;
  }
  EXPECT_EQ(surface.macroScale, 4);
  EXPECT_EQ(surface.macroColour, 1);
}

TEST_F(VectorFontTest, AngleTurnsTheGlyphsAndStaysInForce) {
  std::vector<std::string> glyphs(34, "BR2"), widths(34, "2");
  glyphs[33] = "R3";
  UseFont(glyphs, widths);
  DrawText("A", 100, 100, 4, 15, 0, 90);  // a quarter turn: "R3" draws upwards
  EXPECT_EQ(surface.macroAngle, 90);
  EXPECT_EQ(GetPixel(100, 97), 15);
  EXPECT_EQ(GetPixel(103, 100), 0);
  DrawText("A", 200, 100, 4, 15, 0, 0);  // 0 leaves the turn as it was
  EXPECT_EQ(GetPixel(200, 97), 15);
  DrawText("A", 300, 100, 4, 15, 0, 361);  // outside 1 .. 360: no change either
  EXPECT_EQ(surface.macroAngle, 90);
  DrawText("A", 400, 100, 4, 15, 0, 360);
  EXPECT_EQ(surface.macroAngle, 360);
  EXPECT_EQ(GetPixel(403, 100), 15);
}

TEST_F(VectorFontTest, LoaderRestoresCommasRoundsWidthsAndStopsAtTheTablesEnd) {
  // 300 glyphs and widths: those past code 255 are read and dropped. With the handler armed a
  // width that does not fit 16 bits is logged and skipped.
  std::vector<std::string> glyphs, widths;
  for (int i = 1; i <= 300; ++i) {
    glyphs.push_back("BM+" + std::to_string(i) + ";+0");
    widths.push_back(std::to_string(i));
  }
  widths[33 - 32] = "4.5";  // code 33: ties to even
  widths[34 - 32] = "5.5";
  widths[35 - 32] = "  7  ";
  widths[36 - 32] = "-2.5";
  widths[37 - 32] = "six";  // no number: 0
  widths[38 - 32] = "";
  widths[39 - 32] = "3e1";
  widths[40 - 32] = "2.5D1";
  widths[41 - 32] = "1" + std::string(400, '0') + "e-399";  // no overflow on the way
  widths[42 - 32] = "1" + std::string(400, '0') + "e-999";
  widths[43 - 32] = "40000";  // beyond 16 bits: failure 6, the width stays 0
  widths[44 - 32] = "1e400";
  errorHandlerArmed = true;
  const int32_t failuresBefore = failureCount;
  UseFont(glyphs, widths);
  EXPECT_EQ(failureCount, failuresBefore + 2);
  EXPECT_EQ(lastFailureCode, kOverflow);
  EXPECT_EQ(font.glyphs[1], "BM+1,+0");
  EXPECT_EQ(font.glyphs[kGlyphCapacity], "BM+224,+0");
  EXPECT_EQ(font.glyphWidths[32], 1);
  EXPECT_EQ(font.glyphWidths[33], 4);
  EXPECT_EQ(font.glyphWidths[34], 6);
  EXPECT_EQ(font.glyphWidths[35], 7);
  EXPECT_EQ(font.glyphWidths[36], -2);
  EXPECT_EQ(font.glyphWidths[37], 0);
  EXPECT_EQ(font.glyphWidths[38], 0);
  EXPECT_EQ(font.glyphWidths[39], 30);
  EXPECT_EQ(font.glyphWidths[40], 25);
  EXPECT_EQ(font.glyphWidths[41], 10);
  EXPECT_EQ(font.glyphWidths[42], 0);
  EXPECT_EQ(font.glyphWidths[43], 0);
  EXPECT_EQ(font.glyphWidths[44], 0);
  EXPECT_EQ(font.glyphWidths[255], 224);
  EXPECT_EQ(font.glyphWidths[31], 0);
  EXPECT_FALSE(inputFile.open);

  // A shorter font loaded afterwards leaves nothing of the longer one.
  UseFont({"R2", "R3"}, {"2", "3"});
  EXPECT_EQ(font.glyphs[2], "R3");
  EXPECT_TRUE(font.glyphs[3].empty());
  EXPECT_EQ(font.glyphWidths[34], 0);
  SetPen(10, 10);
  DrawText("#", 10, 10, 4, 15, 0, 0);  // never loaded: nothing drawn, the pen stays
  EXPECT_EQ(surface.penX, 10);
  EXPECT_TRUE(InkBox().empty());
}

TEST_F(VectorFontTest, MissingFontFileEndsTheProgramBeforeAnyMapIsLoaded) {
  programFolder = folder;  // nothing there either
  EXPECT_EXIT(LoadFont(), testing::ExitedWithCode(1), "^korvane: File not found: FONT14.FON\n$");
}

// Draws the sample page: every printable character and a sample line at sizes 4 and 8, the
// sample at size 20, the program's captions, and the exit title in its layers.
void DrawSamplePage() {
  SetScreenMode(12);
  const std::string printable = Printable();
  DrawText(printable, 4, 12, 4, 15, 0, 0);
  DrawText("Korvane 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ .-_$", 4, 26,
           4, 15, 0, 0);
  DrawText("Korvane 0123456789 abcdefghijklmnopqrstuvwxyz", 4, 50, 8, 15, 0, 0);
  DrawText("ABCDEFGHIJKLMNOPQRSTUVWXYZ .-_$", 4, 72, 8, 15, 0, 0);
  DrawText(printable.substr(1, 32), 4, 94, 8, 15, 0, 0);
  DrawText(printable.substr(59, 6) + printable.substr(91), 4, 116, 8, 15, 0, 0);
  DrawText("HOUSE.M3D  MAZE.M3D  KORV$$.M3D  my_map-2.m3d", 4, 138, 8, 15, 0, 0);
  // Captions as the tool window draws them: heavy grey under white, and the check box caption.
  FillBox(420, 100, 635, 130, 7);
  DrawText("Load", 425, 122, 8, 8, 1, 0);
  DrawText("Load", 425, 122, 8, 15, 0, 0);
  DrawText("Save", 480, 122, 8, 8, 1, 0);
  DrawText("Save", 480, 122, 8, 15, 0, 0);
  DrawText("New", 530, 122, 8, 8, 1, 0);
  DrawText("New", 530, 122, 8, 15, 0, 0);
  DrawText("S T G", 575, 122, 4, 0, 0, 0);
  const char* lines[] = {"Korvane 0123456789", "abcdefghijklm", "nopqrstuvwxyz", "ABCDEFGHIJKLM",
                         "NOPQRSTUVWXYZ .-_$"};
  int y = 185;
  for (const char* line : lines) {
    DrawText(line, 4, static_cast<int16_t>(y), 20, 15, 0, 0);
    y += 44;
  }
  const char* title = "Thanks for using Korvane";
  DrawText(title, 29, 429, 20, 1, 1, 0);
  for (const auto& [dx, dy] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}}) {
    DrawText(title, static_cast<int16_t>(29 + dx), static_cast<int16_t>(429 + dy), 20, 9, 0, 0);
  }
  DrawText(title, 30, 430, 20, 7, 0, 0);
  DrawText("Walls in the third dimension", 35, 455, 8, 8, 1, 0);
  DrawText("Walls in the third dimension", 35, 455, 8, 7, 0, 0);
}

TEST_F(VectorFontTest, SamplePageMatchesTheGoldenPicture) {
  DrawSamplePage();
  const std::vector<uint8_t> page = Snapshot();
  ExpectGolden(page.data(), kScreenWidth, kMode12Height, kGoldenPath);
}

}  // namespace
