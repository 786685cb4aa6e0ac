// The pointer's cursor as a back end shows it: where and in which shape, and the picture with
// the cursor drawn over the visible page.
#pragma once
#include <cstdint>

// The cursor as it is drawn: where, and with which shape.
struct CursorView {
  bool shown;    // the pointer service draws the cursor (a device, hide level 0)
  int16_t x, y;  // the pointer's pixel; the shape's hot spot goes there
  int16_t hotX, hotY;
  uint16_t screenMask[16], cursorMask[16];
};

// The cursor of the pointer service at the given pixel.
CursorView CursorAt(int16_t x, int16_t y);

// Whether the two would draw the same (two hidden cursors are the same wherever they are).
bool SameCursor(const CursorView& a, const CursorView& b);

// out = the rows x 640 colour numbers of page with the cursor drawn over them: the screen mask
// keeps a pixel, the cursor mask inverts it, as on a PC.
void ComposeWithCursor(const uint8_t* page, int16_t rows, const CursorView& cursor, uint8_t* out);
