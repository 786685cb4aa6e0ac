// The vector font: loading the glyph and width files, and drawing and measuring text with it.
#include "widgets/vector_font.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/failures.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

VectorFont font;

namespace {

// The value of a width line the way a number is read from text: blanks, a sign, digits with an
// optional fraction and an exponent (E or D); whatever follows is ignored, and a line with no
// number is 0. Only the matched characters reach strtod, so no hexadecimal, "inf" or "nan".
double LineValue(const std::string& line) {
  auto digitsFrom = [&line](size_t i) {
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    return i;
  };
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const size_t start = i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  const size_t mantissa = i;
  i = digitsFrom(i);
  bool digits = i > mantissa;
  if (i < line.size() && line[i] == '.') {
    const size_t fraction = i + 1;
    i = digitsFrom(fraction);
    digits = digits || i > fraction;
  }
  if (!digits) return 0;
  std::string number = line.substr(start, i - start);
  if (i < line.size() && (line[i] == 'E' || line[i] == 'e' || line[i] == 'D' || line[i] == 'd')) {
    size_t j = i + 1;
    if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
    const size_t end = digitsFrom(j);
    if (end > j) number += 'e' + line.substr(i + 1, end - i - 1);
  }
  return std::strtod(number.c_str(), nullptr);
}

// Moves the pen to (x, y) by rewriting that pixel with its own colour; off the screen there is
// no pixel to rewrite and only the pen moves.
void PenTo(int16_t x, int16_t y) {
  const int16_t colour = GetPixel(x, y);
  if (colour < 0) {
    SetPen(x, y);
  } else {
    SetPixel(x, y, colour);
  }
}

void DrawCharacters(std::string_view text, std::string_view prefix) {
  for (const char c : text) {
    const int g = static_cast<unsigned char>(c) - 31;
    DrawMacro(prefix);
    // Codes below 32 have no entry; a failing glyph has raised its failure inside DrawMacro.
    if (g >= 1 && g <= kGlyphCapacity && !font.glyphs[g].empty()) DrawMacro(font.glyphs[g]);
  }
}

}  // namespace

void LoadFont() {
  font = VectorFont{};  // a reload leaves no glyph of an earlier, longer font behind

  if (OpenForReading(inputFile, ResourcePath(kFontGlyphFile))) {
    std::string item;
    bool atEnd = false;
    for (int k = 1; !atEnd; ++k) {
      // Items past the table's end are read and dropped.
      item.clear();
      if (ReadTextItem(inputFile, item) && k <= kGlyphCapacity) {
        for (char& c : item) {
          if (c == ';') c = ',';
        }
        font.glyphs[k] = item;
      }
      if (!AtEndOfFile(inputFile, atEnd)) break;
    }
  }
  CloseFile(inputFile);

  if (OpenForReading(inputFile, ResourcePath(kFontWidthFile))) {
    std::string line;
    bool atEnd = false;
    for (int i = 1; !atEnd; ++i) {
      line.clear();
      if (ReadLine(inputFile, line) && i + 31 <= 255) {
        const double width = std::nearbyint(LineValue(line));
        if (!(width >= -32768 && width <= 32767)) {
          RaiseFailure(kOverflow, inputFile.name);
        } else {
          font.glyphWidths[i + 31] = static_cast<int16_t>(width);
        }
      }
      if (!AtEndOfFile(inputFile, atEnd)) break;
    }
  }
  CloseFile(inputFile);
}

void DrawText(std::string_view text, int16_t x, int16_t y, int16_t size, int16_t colour,
              int16_t heavy, int16_t angle) {
  // "S 8 C 0" loses every blank that does not stand before a command letter: "S8 C0".
  const std::string spaced = "S" + NumberText(size) + " C" + NumberText(colour);
  std::string prefix;
  for (size_t i = 0; i < spaced.size(); ++i) {
    const bool keep = spaced[i] != ' ' ||
                      (i + 1 < spaced.size() && (spaced[i + 1] == 'S' || spaced[i + 1] == 'C'));
    if (keep) prefix += spaced[i];
  }

  PenTo(x, y);
  if (angle >= 1 && angle <= 360) DrawMacro("TA" + NumberText(angle));

  if (heavy == 1) {
    // The offset square runs to the nearest integer of x + size / 4 - 1, halves to even.
    const double last = size / 4.0 - 1;
    const int32_t lastY = static_cast<int32_t>(std::nearbyint(y + last));
    const int32_t lastX = static_cast<int32_t>(std::nearbyint(x + last));
    for (int32_t yy = y; yy <= lastY; ++yy) {
      for (int32_t xx = x; xx <= lastX; ++xx) {
        PenTo(static_cast<int16_t>(xx), static_cast<int16_t>(yy));
        DrawCharacters(text, prefix);
      }
    }
  } else {
    DrawCharacters(text, prefix);
  }
}

float TextWidth(std::string_view text) {
  float w = 0;
  for (const char c : text) w += font.glyphWidths[static_cast<unsigned char>(c)];
  return w;
}
