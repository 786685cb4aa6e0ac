// The cursor over the picture, shared by the back ends that draw a cursor themselves.
#include "platform/cursor_picture.h"

#include <cstring>

#include "platform/graphics_surface.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"

// Copies the shared pointer state into a self-contained view, which can then be compared with an
// earlier one or drawn over a copy of the page, leaving the page itself unchanged.
CursorView CursorAt(int16_t x, int16_t y) {
  CursorView view{};
  view.shown = pointer.present && pointer.hideLevel == 0;
  view.x = x;
  view.y = y;
  view.hotX = pointer.hotX;
  view.hotY = pointer.hotY;
  std::memcpy(view.screenMask, pointer.screenMask, sizeof view.screenMask);
  std::memcpy(view.cursorMask, pointer.cursorMask, sizeof view.cursorMask);
  return view;
}

bool SameCursor(const CursorView& a, const CursorView& b) {
  if (a.shown != b.shown) return false;
  if (!a.shown) return true;
  return a.x == b.x && a.y == b.y && a.hotX == b.hotX && a.hotY == b.hotY &&
         std::memcmp(a.screenMask, b.screenMask, sizeof a.screenMask) == 0 &&
         std::memcmp(a.cursorMask, b.cursorMask, sizeof a.cursorMask) == 0;
}

void ComposeWithCursor(const uint8_t* page, int16_t rows, const CursorView& cursor, uint8_t* out) {
  std::memcpy(out, page, size_t(kScreenWidth) * rows);
  for (int r = 0; cursor.shown && r < 16; ++r) {
    // The shape may hang over an edge: with y 2 and hotY 5, rows 0 to 2 land on -3 to -1 and are
    // skipped.
    const int y = cursor.y - cursor.hotY + r;
    if (y < 0 || y >= rows) continue;
    for (int c = 0; c < 16; ++c) {
      const int x = cursor.x - cursor.hotX + c;
      if (x < 0 || x >= kScreenWidth) continue;
      uint8_t& p = out[y * kScreenWidth + x];
      // Bit 15 is the leftmost column.
      const int screenBit = (cursor.screenMask[r] >> (15 - c)) & 1;
      const int cursorBit = (cursor.cursorMask[r] >> (15 - c)) & 1;
      // A clear screen bit blacks the pixel first, so a set cursor bit then gives white; with both
      // set, colour 1 becomes 14.
      p = uint8_t(((screenBit ? p : kBlack) ^ (cursorBit ? kWhite : kBlack)) & 15);
    }
  }
}
