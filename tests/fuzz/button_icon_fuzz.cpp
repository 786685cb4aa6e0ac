// Fuzzes the .BGF icon reader: any bytes as an icon file, drawn on a plain face inside the screen
// and across its top left edge, then as the face of a pressed icon button.
#include <cstring>

#include "tests/fuzz/fuzz_support.h"
#include "widgets/buttons.h"

namespace {

// After an icon drawn at (x, y) on a plain colour 7 screen: only black pixels were added, and
// none left of column x + 1 or above row y + 1.
void CheckIconPixels(int16_t x, int16_t y) {
  static uint8_t plainRow[kScreenWidth];
  std::memset(plainRow, 7, sizeof plainRow);
  for (int row = 0; row < kMode12Height; ++row) {
    const uint8_t* pixels = surface.pixels[0] + row * kScreenWidth;
    if (std::memcmp(pixels, plainRow, kScreenWidth) == 0) continue;  // the common case
    for (int column = 0; column < kScreenWidth; ++column) {
      if (pixels[column] == 7) continue;
      fuzz::Check(pixels[column] == 0, "an icon set a pixel in another colour than black");
      fuzz::Check(column > x && row > y, "an icon set a pixel left of or above its cell");
    }
  }
}

}  // namespace

const fuzz::Target fuzz::kTarget{"button_icon", 12, "FUZZ.BGF"};

void fuzz::RunInput(std::string_view) {
  static const int16_t kPlaces[][2] = {{85, 17}, {-8, -8}};
  for (const auto& place : kPlaces) {
    FillBox(0, 0, kScreenWidth, kMode12Height, 7);
    DrawButtonIcon("FUZZ.BGF", place[0], place[1]);
    fuzz::Check(!inputFile.open, "DrawButtonIcon left its file open");
    CheckIconPixels(place[0], place[1]);
  }

  const ButtonGeometry button{85, 15, 14, 15, "FUZZ.BGF", 2};
  DrawButtonPressed(button);
  fuzz::CheckNothingOffScreen();
}
