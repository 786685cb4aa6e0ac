// The in-memory 16-colour surface: modes, pages, lines, boxes, pixels, circles and saved
// rectangles.
#include "platform/graphics_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/display.h"
#include "platform/failures.h"
#include "platform/palette.h"

GraphicsSurface surface;

namespace {

constexpr int32_t kWidth = kScreenWidth;

// Start state before the first SetScreenMode: mode 12 geometry and the DRAW defaults. Set by a
// dynamic initialiser so that the 600 KB of pixels stay in zero-filled storage.
bool SetStartState() {
  surface.height = kMode12Height;
  surface.pageCount = 1;
  surface.macroScale = 4;
  surface.macroColour = kWhite;
  return true;
}
[[maybe_unused]] const bool startStateSet = SetStartState();

inline uint8_t* Page() { return surface.pixels[surface.activePage]; }
inline int32_t Height() { return surface.height; }
inline uint8_t Colour(int16_t colour) { return static_cast<uint8_t>(colour & 15); }
inline bool OnScreen(int32_t x, int32_t y) {
  return x >= 0 && x < kWidth && y >= 0 && y < Height();
}

// One row from xa to xb (xa <= xb), clipped.
void FillRow(int32_t y, int32_t xa, int32_t xb, uint8_t colour) {
  if (y < 0 || y >= Height()) return;
  xa = std::max(xa, 0);
  xb = std::min(xb, kWidth - 1);
  if (xa > xb) return;
  std::memset(Page() + y * kWidth + xa, colour, static_cast<size_t>(xb - xa + 1));
}

// One column from ya to yb (ya <= yb), clipped.
void FillColumn(int32_t x, int32_t ya, int32_t yb, uint8_t colour) {
  if (x < 0 || x >= kWidth) return;
  ya = std::max(ya, 0);
  yb = std::min(yb, Height() - 1);
  uint8_t* p = Page() + x;
  for (int32_t y = ya; y <= yb; ++y) p[y * kWidth] = colour;
}

// The incremental trace over `count` pixels starting at index idx with error term e. Styled
// tests the pattern's top bit per pixel and rotates it; the solid form skips that.
template <bool Styled>
void TraceSteps(int32_t idx, int32_t count, int32_t e, int32_t major, int32_t minor,
                int32_t majorStep, int32_t minorStep, uint8_t colour, uint16_t pattern) {
  uint8_t* page = Page();
  const int32_t up = 4 * minor;
  const int32_t down = 4 * (minor - major);
  for (int32_t n = 0; n < count; ++n) {
    if constexpr (Styled) {
      if (pattern & 0x8000) page[idx] = colour;
      pattern = static_cast<uint16_t>((pattern << 1) | (pattern >> 15));
    } else {
      page[idx] = colour;
    }
    if (e < 0) {
      e += up;
    } else {
      e += down;
      idx += minorStep;
    }
    idx += majorStep;
  }
}

// The midpoint circle: an 8-connected ring of whole pixels around the centre.
void Circle(int32_t cx, int32_t cy, int32_t r, uint8_t colour) {
  uint8_t* page = Page();
  auto plot = [page, colour](int32_t x, int32_t y) {
    if (OnScreen(x, y)) page[y * kWidth + x] = colour;
  };
  int32_t x = 0, y = r, d = 1 - r;
  while (x <= y) {
    plot(cx + x, cy + y);
    plot(cx - x, cy + y);
    plot(cx + x, cy - y);
    plot(cx - x, cy - y);
    plot(cx + y, cy + x);
    plot(cx - y, cy + x);
    plot(cx + y, cy - x);
    plot(cx - y, cy - x);
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
}

bool RectOnScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return OnScreen(x1, y1) && OnScreen(x2, y2);
}

}  // namespace

// The line between two points as the trace from the end with the smaller x sets it, restricted
// to the screen. Pixel k of the major axis sits at minor offset floor(k * minor / major + 3/4);
// the range of k whose pixel is on the screen is found with 64-bit arithmetic and the
// incremental trace starts there, so the pixels and their pattern bits are the unclipped ones.
void PlotLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t lineColour, uint16_t style) {
  const uint8_t colour = Colour(lineColour);
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  const int32_t s = dy < 0 ? -1 : 1;
  const int32_t ady = dy < 0 ? -dy : dy;
  const int32_t h = Height();
  if (dx == 0 && dy == 0) {
    if ((style & 0x8000) && OnScreen(x1, y1)) Page()[y1 * kWidth + x1] = colour;
    return;
  }
  const bool flat = ady < dx;
  const int32_t major = flat ? dx : ady;
  const int32_t minor = flat ? ady : dx;
  // Ranges of k (major axis) and of the minor offset q that land on the screen.
  int64_t kLo, kHi, qLo, qHi;
  if (flat) {
    kLo = -x1;
    kHi = kWidth - 1 - x1;
    qLo = s > 0 ? -y1 : y1 - (h - 1);
    qHi = s > 0 ? h - 1 - y1 : y1;
  } else {
    kLo = s > 0 ? -y1 : y1 - (h - 1);
    kHi = s > 0 ? h - 1 - y1 : y1;
    qLo = -x1;
    qHi = kWidth - 1 - x1;
  }
  kLo = std::max<int64_t>(kLo, 0);
  kHi = std::min<int64_t>(kHi, major);
  qLo = std::max<int64_t>(qLo, 0);
  qHi = std::min<int64_t>(qHi, minor);
  if (kLo > kHi || qLo > qHi) return;
  const int64_t m4 = 4 * static_cast<int64_t>(minor);
  const int64_t big4 = 4 * static_cast<int64_t>(major);
  if (minor > 0) {
    // q(k) >= qLo  <=>  4 k minor + 3 major >= 4 major qLo.
    const int64_t first = big4 * qLo - 3 * static_cast<int64_t>(major);
    if (first > 0) kLo = std::max(kLo, (first + m4 - 1) / m4);
    // q(k) <= qHi  <=>  4 k minor + 3 major <= 4 major (qHi + 1) - 1.
    const int64_t last = big4 * (qHi + 1) - 1 - 3 * static_cast<int64_t>(major);
    kHi = std::min(kHi, last / m4);
    if (kLo > kHi) return;
  }
  const int64_t t = kLo * m4 + 3 * static_cast<int64_t>(major);
  const int32_t q = static_cast<int32_t>(t / big4);
  const int32_t e = static_cast<int32_t>(t % big4 + m4 - big4);
  const int32_t k = static_cast<int32_t>(kLo);
  const int32_t count = static_cast<int32_t>(kHi - kLo + 1);
  const int32_t x = flat ? x1 + k : x1 + q;
  const int32_t y = flat ? y1 + s * q : y1 + s * k;
  const int32_t majorStep = flat ? 1 : s * kWidth;
  const int32_t minorStep = flat ? s * kWidth : 1;
  const int32_t idx = y * kWidth + x;
  if (style == kSolidLine) {
    if (minor == 0 && flat) {
      std::memset(Page() + idx, colour, static_cast<size_t>(count));
    } else if (minor == 0) {
      FillColumn(x, s > 0 ? y : y - (count - 1), s > 0 ? y + count - 1 : y, colour);
    } else {
      TraceSteps<false>(idx, count, e, major, minor, majorStep, minorStep, colour, style);
    }
  } else {
    const int r = k & 15;
    const uint16_t pattern =
        static_cast<uint16_t>(r == 0 ? style : (style << r) | (style >> (16 - r)));
    TraceSteps<true>(idx, count, e, major, minor, majorStep, minorStep, colour, pattern);
  }
}

void SetScreenMode(int16_t mode) {
  if (mode != 12 && mode != 9) {
    RaiseFailure(kIllegalFunctionCall);
    return;
  }
  surface.mode = mode;
  surface.height = mode == 12 ? kMode12Height : kMode9Height;
  surface.pageCount = mode == 12 ? 1 : 2;
  surface.activePage = 0;
  surface.visiblePage = 0;
  std::memset(surface.pixels, 0, sizeof surface.pixels);
  ++surface.changeCount;
  DisplayModeChanged();
}

void SetPages(int16_t activePage, int16_t visiblePage) {
  if (activePage < 0 || activePage >= surface.pageCount || visiblePage < 0 ||
      visiblePage >= surface.pageCount) {
    RaiseFailure(kIllegalFunctionCall);
    return;
  }
  surface.activePage = activePage;
  surface.visiblePage = visiblePage;
  DisplayPageShown();
}

void ClearScreen() {
  std::memset(Page(), 0, static_cast<size_t>(kWidth * Height()));
  ++surface.changeCount;
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, uint16_t style) {
  PlotLine(x1, y1, x2, y2, colour, style);
  surface.penX = x2;
  surface.penY = y2;
  ++surface.changeCount;
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  const uint8_t c = Colour(colour);
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  FillRow(top, left, right, c);
  FillRow(bottom, left, right, c);
  FillColumn(left, top, bottom, c);
  FillColumn(right, top, bottom, c);
  surface.penX = x2;
  surface.penY = y2;
  ++surface.changeCount;
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  const int32_t left = std::max<int32_t>(std::min(x1, x2), 0);
  const int32_t right = std::min<int32_t>(std::max(x1, x2), kWidth - 1);
  const int32_t top = std::max<int32_t>(std::min(y1, y2), 0);
  const int32_t bottom = std::min<int32_t>(std::max(y1, y2), Height() - 1);
  if (left == 0 && right == kWidth - 1 && top <= bottom) {  // whole rows: one block
    std::memset(Page() + top * kWidth, Colour(colour),
                static_cast<size_t>((bottom - top + 1) * kWidth));
  } else if (left <= right) {
    uint8_t* p = Page() + left;
    const size_t n = static_cast<size_t>(right - left + 1);
    for (int32_t y = top; y <= bottom; ++y) std::memset(p + y * kWidth, Colour(colour), n);
  }
  surface.penX = x2;
  surface.penY = y2;
  ++surface.changeCount;
}

void SetPixel(int16_t x, int16_t y, int16_t colour) {
  if (OnScreen(x, y)) Page()[y * kWidth + x] = Colour(colour);
  surface.penX = x;
  surface.penY = y;
  ++surface.changeCount;
}

int16_t GetPixel(int16_t x, int16_t y) {
  if (!OnScreen(x, y)) return -1;
  return Page()[y * kWidth + x];
}

void DrawCircle(int16_t centreX, int16_t centreY, float radius, int16_t colour) {
  // Every screen point lies within 48000 pixels of any 16-bit centre, so a larger ring misses
  // the screen entirely.
  if (radius >= 0.0f && radius <= 48000.0f) {
    Circle(centreX, centreY, static_cast<int32_t>(std::nearbyint(radius)), Colour(colour));
  }
  surface.penX = centreX;
  surface.penY = centreY;
  ++surface.changeCount;
}

bool SaveRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, RectBuffer& buffer) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  const int64_t w = right - left + 1, h = bottom - top + 1;
  if (!RectOnScreen(left, top, right, bottom) || buffer.data == nullptr ||
      w * h > static_cast<int64_t>(buffer.capacityWords) * 2) {
    RaiseFailure(kIllegalFunctionCall);
    return false;
  }
  const uint8_t* src = Page() + top * kWidth + left;
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(buffer.data + row * w, src + row * kWidth, static_cast<size_t>(w));
  }
  buffer.width = static_cast<int16_t>(w);
  buffer.height = static_cast<int16_t>(h);
  surface.penX = x2;
  surface.penY = y2;
  return true;
}

bool RestoreRect(int16_t x, int16_t y, RectBuffer& buffer) {
  const int32_t w = buffer.width, h = buffer.height;
  if (w <= 0 || h <= 0 || buffer.data == nullptr ||
      static_cast<int64_t>(w) * h > static_cast<int64_t>(buffer.capacityWords) * 2 ||
      !RectOnScreen(x, y, x + w - 1, y + h - 1)) {
    RaiseFailure(kIllegalFunctionCall);
    return false;
  }
  uint8_t* dst = Page() + y * kWidth + x;
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(dst + row * kWidth, buffer.data + row * w, static_cast<size_t>(w));
  }
  surface.penX = x;
  surface.penY = y;
  ++surface.changeCount;
  return true;
}

void SetPen(int16_t x, int16_t y) {
  surface.penX = x;
  surface.penY = y;
}

const uint8_t* VisiblePixels() { return surface.pixels[surface.visiblePage]; }
