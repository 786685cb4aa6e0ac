// The page's picture and pacing: cursor composition, change detection, and the rest owed.
#include "platform/web/web_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/palette.h"
#include "platform/picture_scale.h"

WebFrame webFrame{};
WebPacing webPacing{0, 0, INT64_MIN / 2, INT64_MIN / 2};

namespace {

int16_t ShownHeight() { return surface.height > 0 ? surface.height : kMode12Height; }

// The 16 colours as the four bytes R, G, B, 255 in memory order, one 32-bit store a pixel.
struct RgbaTable {
  uint32_t colour[16];
};

RgbaTable MakeRgbaTable() {
  RgbaTable table{};
  for (int colour = 0; colour < 16; ++colour) {
    uint32_t rgb = kPaletteRgb[colour];
    uint8_t bytes[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    std::memcpy(&table.colour[colour], bytes, 4);
  }
  return table;
}

const RgbaTable kRgba = MakeRgbaTable();

// Copies a row of colour numbers over the one shown where they differ, eight bytes at a time (a
// WebAssembly build hands every copy of 512 bytes or more to JavaScript). True when any differed.
bool TakeRow(const uint8_t* row, uint8_t* shown) {
  bool differs = false;
  for (int at = 0; at < kScreenWidth; at += 8) {
    uint64_t now, before;
    std::memcpy(&now, row + at, 8);
    std::memcpy(&before, shown + at, 8);
    if (now != before) {
      std::memcpy(shown + at, &now, 8);
      differs = true;
    }
  }
  return differs;
}

void PutRow(const uint8_t* colours, uint8_t* rgba) {
  // Four-byte copies of a constant size are single stores.
  for (int x = 0; x < kScreenWidth; ++x)
    std::memcpy(rgba + 4 * x, &kRgba.colour[colours[x] & 15], 4);
}

}  // namespace

bool WebFrameDiffers(const CursorView& cursor) {
  if (!webFrame.valid || webFrame.dirty || !SameCursor(cursor, webFrame.cursor)) return true;
  int16_t height = ShownHeight();
  if (surface.changeCount == webFrame.seenChange && surface.visiblePage == webFrame.seenPage &&
      height == webFrame.height) {
    return false;
  }
  // Drawing on the hidden page moves the count too; only the visible bytes matter.
  if (height != webFrame.height ||
      std::memcmp(VisiblePixels(), webFrame.pixels, size_t(kScreenWidth) * height) != 0) {
    return true;
  }
  webFrame.seenChange = surface.changeCount;
  webFrame.seenPage = surface.visiblePage;
  return false;
}

void ComposeWebFrame(const CursorView& cursor) {
  int16_t height = ShownHeight();
  const uint8_t* src = VisiblePixels();
  ComposeWithCursor(src, height, cursor, webFrame.next);
  bool all = !webFrame.valid || webFrame.dirty || height != webFrame.height;
  // The canvas always has 480 rows: the 350-row mode's rows are stretched here as in the window
  // at factor 1, so that the browser scales every picture by a whole factor.
  int first = kMode12Height, last = -1;
  for (int r = 0; r < kMode12Height; ++r) {
    int y = height == kMode12Height ? r : SourceRow(r, height, 1);
    const uint8_t* row = webFrame.next + y * kScreenWidth;
    uint8_t* shown = webFrame.composed + r * kScreenWidth;
    if (!TakeRow(row, shown) && !all) continue;
    PutRow(row, webFrame.rgba + 4 * r * kScreenWidth);
    first = std::min(first, r);
    last = r;
  }
  webFrame.firstRow = int16_t(last < 0 ? 0 : first);
  webFrame.rowCount = int16_t(last < 0 ? 0 : last - first + 1);
  std::memcpy(webFrame.pixels, src, size_t(kScreenWidth) * height);
  webFrame.valid = true;
  webFrame.dirty = false;
  webFrame.height = height;
  webFrame.seenChange = surface.changeCount;
  webFrame.seenPage = surface.visiblePage;
  webFrame.cursor = cursor;
}

int64_t RestAfterPoll(bool idle, int64_t now) {
  if (idle) webPacing.owedNanos += kIdlePollNanos;
  if (webPacing.owedNanos >= kRestSliceNanos) return webPacing.owedNanos;
  return now - webPacing.lastYield >= kLongestRunNanos ? 0 : -1;
}

void NoteInput() { webPacing.owedNanos = std::min<int64_t>(webPacing.owedNanos, 0); }

void NoteYield(int64_t from, int64_t to) {
  // The whole turn counts as rest, however long the browser kept it; a long one (a tab in the
  // background) is not carried further than one run.
  webPacing.owedNanos = std::max(webPacing.owedNanos - (to - from), -kLongestRunNanos);
  webPacing.lastYield = to;
}
