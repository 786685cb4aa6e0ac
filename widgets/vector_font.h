// The vector font: glyphs as DRAW texts loaded from FONT14.FON and FONT.WTH, and the text
// operations that draw and measure with it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kGlyphCapacity = 224;  // glyph entries 1 .. 224: codes 32 .. 255

struct VectorFont {
  std::string glyphs[kGlyphCapacity + 1];  // entry k: the DRAW text of code k + 31; 0 unused
  int16_t glyphWidths[256];                // advance in font units, by character code
};
extern VectorFont font;

// Reads both font files (from ResourcePath); called once at start-up.
void LoadFont();

// Draws text with its first character's origin at (x, y) on the baseline. size is the DRAW scale
// (4: one pixel per unit), heavy 1 draws the text once per pixel of a size/4 square, angle 1..360
// sets the DRAW turn. Codes without a loaded glyph draw nothing.
void DrawText(std::string_view text, int16_t x, int16_t y, int16_t size, int16_t colour,
              int16_t heavy, int16_t angle);

// The sum of the characters' widths in font units.
float TextWidth(std::string_view text);
