// The picture in the window: composing the visible page with the cursor, finding the rows that
// changed since the last present, and enlarging them into the window's surface by whole factors.
#include "platform/sdl/picture_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/cursor_picture.h"
#include "platform/graphics_surface.h"
#include "platform/palette.h"
#include "platform/picture_changes.h"
#include "platform/picture_scale.h"
#include "platform/sdl/window_sdl.h"

namespace {

constexpr int kScreenPixels = kScreenWidth * kMode12Height;
// The unchanged window pixels worth copying to save a rectangle's request, as measured with
// the 3D view of 500 walls at three window pixels a screen pixel; see JoinGap.
constexpr int kJoinGapPixels = 400;

struct Picture {
  bool valid;           // shown[] is what the window shows
  SDL_Surface* target;  // the window's surface it was drawn on
  int targetWidth, targetHeight;
  PicturePlace place;
  int16_t rows;          // rows of the mode shown
  uint32_t colours[16];  // the palette in the target's pixel format
  uint32_t seenChange;   // surface.changeCount when the picture was last compared
  int16_t seenPage;
  CursorView cursor;  // the cursor as last drawn into the picture
  uint8_t* shown;     // colour numbers as shown, the cursor drawn in: one of the two buffers
  uint8_t* next;      // the picture to show, the other one
  uint8_t buffers[2][kScreenPixels];
  std::vector<uint32_t> line;   // one frame row being enlarged
  SDL_Surface* shadow;          // a 32-bit copy of the window for a target of another depth
  PictureChanges changes;       // what the last present found
  std::vector<SDL_Rect> rects;  // its boxes in window pixels
};

Picture pic{};

int16_t ShownRows() { return surface.height > 0 ? surface.height : kMode12Height; }

// The pointer service's cursor where the window's pointer is.
CursorView CursorNow() {
  int16_t x = 0, y = 0;
  PointerPixel(win.windowX, win.windowY, x, y);
  return CursorAt(x, y);
}

// Fits the picture to the target: its place, colours and a black background; the whole picture
// is to be drawn.
void StartOver(SDL_Surface* target) {
  pic.valid = false;
  pic.target = target;
  pic.targetWidth = target->w;
  pic.targetHeight = target->h;
  pic.place = PlaceInOutput(target->w, target->h);
  pic.line.assign(size_t(pic.place.width), 0);
  if (pic.shadow) SDL_FreeSurface(pic.shadow);
  pic.shadow = nullptr;
  if (target->format->BytesPerPixel != 4) {
    pic.shadow =
        SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_XRGB8888);
  }
  const SDL_PixelFormat* format = pic.shadow ? pic.shadow->format : target->format;
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = kPaletteRgb[i];
    pic.colours[i] = SDL_MapRGB(format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
  }
  SDL_FillRect(pic.shadow ? pic.shadow : target, nullptr, SDL_MapRGB(format, 0, 0, 0));
}

// The window rectangle that screen rows y0 .. y1 - 1, columns x0 .. x1 - 1, cover, clipped to
// the surface (empty when none of it shows).
SDL_Rect WindowRect(const SDL_Surface* into, int y0, int y1, int x0, int x1) {
  const PicturePlace& p = pic.place;
  int left = std::max(0, p.left + x0 * p.factor);
  int right = std::min(into->w, p.left + x1 * p.factor);
  int top = std::max(0, p.top + FirstFrameRow(y0, pic.rows, p.factor));
  int bottom = std::min(into->h, p.top + FirstFrameRow(y1, pic.rows, p.factor));
  if (left >= right || top >= bottom) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{left, top, right - left, bottom - top};
}

// Enlarges screen row y, columns x0 .. x1 - 1, into the frame rows it covers.
void DrawRow(SDL_Surface* into, int y, int x0, int x1) {
  const SDL_Rect r = WindowRect(into, y, y + 1, x0, x1);
  if (r.w == 0) return;
  const PicturePlace& p = pic.place;
  const uint8_t* src = pic.next + y * kScreenWidth;
  uint32_t* out = pic.line.data() + x0 * p.factor;
  for (int x = x0; x < x1; ++x) {
    uint32_t colour = pic.colours[src[x] & 15];
    for (int j = 0; j < p.factor; ++j) *out++ = colour;
  }
  const uint32_t* first = pic.line.data() + (r.x - p.left);
  uint8_t* base = static_cast<uint8_t*>(into->pixels) + size_t(r.x) * 4;
  for (int row = r.y; row < r.y + r.h; ++row) {
    std::memcpy(base + size_t(row) * into->pitch, first, size_t(r.w) * 4);
  }
}

// Unchanged screen pixels a row's runs of changes may have between them and still be sent as
// one: a screen pixel is factor x factor window pixels.
int JoinGap(int factor) { return std::max(8, kJoinGapPixels / (factor * factor)); }

// Draws what differs between next and shown, or all of the picture, and lists the window
// rectangles to send in pic.rects. Only the runs of changed columns are enlarged, and they are
// sent in boxes that follow them from row to row, so the X server copies little more than what
// changed.
void DrawChanges(SDL_Surface* into, bool everything) {
  pic.rects.clear();
  if (everything) {
    for (int y = 0; y < pic.rows; ++y) DrawRow(into, y, 0, kScreenWidth);
    pic.rects.push_back(SDL_Rect{0, 0, into->w, into->h});
    return;
  }
  FindChanges(pic.next, pic.shown, kScreenWidth, pic.rows, JoinGap(pic.place.factor), pic.changes);
  for (const ChangedRun& run : pic.changes.runs) DrawRow(into, run.y, run.x0, run.x1);
  for (const ChangeBox& box : pic.changes.boxes) {
    const SDL_Rect r = WindowRect(into, box.top, box.end, box.x0, box.x1);
    if (r.w > 0) pic.rects.push_back(r);
  }
}

}  // namespace

void PointerPixel(int windowX, int windowY, int16_t& x, int16_t& y) {
  x = 0;
  y = 0;
  if (!win.open) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  const PicturePlace p = PlaceInOutput(w, h);
  const int rows = ShownRows();
  int px = windowX - p.left, py = windowY - p.top;
  x = int16_t(std::clamp(px < 0 ? 0 : px / p.factor, 0, kScreenWidth - 1));
  y = int16_t(std::clamp(py < 0 ? 0 : SourceRow(py, rows, p.factor), 0, rows - 1));
}

bool PictureDiffers() {
  if (!pic.valid || win.windowDirty) return true;
  if (!SameCursor(CursorNow(), pic.cursor)) return true;
  if (ShownRows() != pic.rows) return true;
  if (surface.changeCount == pic.seenChange && surface.visiblePage == pic.seenPage) return false;
  // Drawing on the hidden page moves the count too; only the visible bytes matter.
  if (std::memcmp(VisiblePixels(), pic.shown, size_t(kScreenWidth) * pic.rows)) return true;
  pic.seenChange = surface.changeCount;
  pic.seenPage = surface.visiblePage;
  return false;
}

void PresentPicture() {
  win.lastPresent = MonotonicNanos();
  SDL_Surface* target = SDL_GetWindowSurface(win.window);
  if (!target) return;  // not drawable now; a later window event asks again
  bool everything = !pic.valid || win.windowDirty || ShownRows() != pic.rows ||
                    target != pic.target || target->w != pic.targetWidth ||
                    target->h != pic.targetHeight;
  if (everything) StartOver(target);
  // A surface of another depth is drawn through a 32-bit copy; without one nothing is drawn.
  if (!pic.shadow && target->format->BytesPerPixel != 4) return;
  if (!pic.shown) {
    pic.shown = pic.buffers[0];
    pic.next = pic.buffers[1];
  }
  pic.rows = ShownRows();
  pic.cursor = CursorNow();
  ComposeWithCursor(VisiblePixels(), pic.rows, pic.cursor, pic.next);
  SDL_Surface* into = pic.shadow ? pic.shadow : target;
  if (SDL_MUSTLOCK(into)) SDL_LockSurface(into);
  DrawChanges(into, everything);
  std::vector<SDL_Rect>& rects = pic.rects;
  if (SDL_MUSTLOCK(into)) SDL_UnlockSurface(into);
  if (pic.shadow) {
    for (SDL_Rect& r : rects) SDL_BlitSurface(pic.shadow, &r, target, &r);
  }
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(win.window, rects.data(), int(rects.size()));
  std::swap(pic.shown, pic.next);
  pic.valid = true;
  pic.seenChange = surface.changeCount;
  pic.seenPage = surface.visiblePage;
  win.windowDirty = false;
}
