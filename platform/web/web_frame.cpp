// The page's picture and pacing: cursor composition, change detection, and the rest owed.
#include "platform/web/web_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/palette.h"

WebFrame webFrame{};
WebPacing webPacing{0, 0, INT64_MIN / 2, INT64_MIN / 2};

namespace {

int16_t ShownHeight() { return surface.height > 0 ? surface.height : kMode12Height; }

void PutColour(uint8_t* at, int colour) {
  uint32_t rgb = kPaletteRgb[colour & 15];
  at[0] = uint8_t(rgb >> 16);
  at[1] = uint8_t(rgb >> 8);
  at[2] = uint8_t(rgb);
  at[3] = 255;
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
  ComposeWithCursor(src, height, cursor, webFrame.composed);
  for (int i = 0; i < kScreenWidth * height; ++i) {
    PutColour(webFrame.rgba + 4 * i, webFrame.composed[i]);
  }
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

void NoteYield(int64_t from, int64_t to) {
  // The whole turn counts as rest, however long the browser kept it; a long one (a tab in the
  // background) is not carried further than one run.
  webPacing.owedNanos = std::max(webPacing.owedNanos - (to - from), -kLongestRunNanos);
  webPacing.lastYield = to;
}
