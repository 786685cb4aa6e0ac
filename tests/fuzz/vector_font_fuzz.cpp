// Fuzzes the font loader and the text drawing: the input up to its first NUL byte is FONT14.FON,
// the rest FONT.WTH; both are written into the working folder, loaded, and a few texts drawn
// the ways the program draws them, plus every byte code once.
#include <cmath>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "widgets/vector_font.h"

namespace {

std::string EveryCode() {
  std::string text;
  for (int code = 1; code <= 255; ++code) text += static_cast<char>(code);
  return text;
}

void CheckFont() {
  for (int k = 1; k <= kGlyphCapacity; ++k) {
    fuzz::Check(font.glyphs[k].find(';') == std::string::npos, "a glyph kept a ';'");
  }
  fuzz::Check(font.glyphs[0].empty(), "glyph entry 0 was written");
  for (int code = 0; code < 32; ++code) {
    fuzz::Check(font.glyphWidths[code] == 0, "a width below code 32 was written");
  }
}

}  // namespace

const fuzz::Target fuzz::kTarget{"vector_font", 12, ""};

void fuzz::RunInput(std::string_view input) {
  std::string_view rest = input;
  fuzz::WriteFile("FONT14.FON", fuzz::TakePiece(rest, '\0'));
  fuzz::WriteFile("FONT.WTH", rest);
  LoadFont();
  CheckFont();

  static const std::string everyCode = EveryCode();
  FillBox(0, 0, kScreenWidth, kMode12Height, 7);
  surface.macroAngle = 0;
  // A caption (heavy shadow, then the face), the check box caption, the exit screen's size 20,
  // a turned text, and every code from 1 to 255 near the screen's edges.
  DrawText("Load", 15, 82, 8, 8, 1, 0);
  DrawText("Load", 15, 82, 8, 15, 0, 0);
  DrawText("S T G", 30, 120, 4, 0, 0, 0);
  DrawText("3D", 300, 400, 20, 9, 1, 0);
  DrawText("Korvane", 320, 240, 8, 0, 0, 90);
  surface.macroAngle = 0;
  DrawText(everyCode, 600, 470, 8, 0, 0, 0);
  DrawText(everyCode, -20, 5, 4, 1, 0, 0);
  fuzz::CheckNothingOffScreen();

  const float width = TextWidth(everyCode);
  fuzz::Check(std::isfinite(width) && std::fabs(width) <= 255.0f * 32768.0f,
              "TextWidth beyond the sum of 255 16-bit widths");
}
