// The 16 colours: the numbers the program draws with, and the light each back end shows for them.
#pragma once
#include <cstdint>

constexpr int16_t kBlack = 0;
constexpr int16_t kBlue = 1;
constexpr int16_t kGreen = 2;
constexpr int16_t kCyan = 3;
constexpr int16_t kRed = 4;
constexpr int16_t kMagenta = 5;
constexpr int16_t kBrown = 6;
constexpr int16_t kLightGrey = 7;
constexpr int16_t kDarkGrey = 8;
constexpr int16_t kLightBlue = 9;
constexpr int16_t kLightGreen = 10;
constexpr int16_t kLightCyan = 11;
constexpr int16_t kLightRed = 12;
constexpr int16_t kLightMagenta = 13;
constexpr int16_t kYellow = 14;
constexpr int16_t kWhite = 15;

// The standard 16-colour palette as 0xRRGGBB, indexed by colour number.
constexpr uint32_t kPaletteRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The same palette as red, green and blue bytes, the colour map of a 16-colour PNG.
struct PaletteBytes {
  uint8_t rgb[16 * 3];
};
constexpr PaletteBytes MakePaletteBytes() {
  PaletteBytes bytes{};
  for (int i = 0; i < 16; ++i) {
    bytes.rgb[i * 3 + 0] = static_cast<uint8_t>(kPaletteRgb[i] >> 16);
    bytes.rgb[i * 3 + 1] = static_cast<uint8_t>(kPaletteRgb[i] >> 8);
    bytes.rgb[i * 3 + 2] = static_cast<uint8_t>(kPaletteRgb[i]);
  }
  return bytes;
}
inline constexpr PaletteBytes kPaletteBytes = MakePaletteBytes();
