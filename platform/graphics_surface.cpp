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

// The incremental trace of a styled line over count pixels from idx with error term e, one
// pattern bit per pixel (the top bit, then the pattern rotates).
void TraceStyled(int32_t idx, int32_t count, int32_t e, int32_t major, int32_t minor,
                 int32_t majorStep, int32_t minorStep, uint8_t colour, uint16_t pattern) {
  uint8_t* page = Page();
  const int32_t up = 4 * minor;
  const int32_t down = 4 * (minor - major);
  for (int32_t n = 0; n < count; ++n) {
    if (pattern & 0x8000) page[idx] = colour;
    pattern = static_cast<uint16_t>((pattern << 1) | (pattern >> 15));
    if (e < 0) {
      e += up;
    } else {
      e += down;
      idx += minorStep;
    }
    idx += majorStep;
  }
}

// Solid lines by runs. Along the major axis the pixels come in runs, each run one error step:
// either runs of one minor coordinate (axial runs, when the line is at least twice as long as
// it is wide) or runs of diagonal steps between the single axial ones (diagonal runs, when the
// minor step comes at more than every other pixel). Run v starts at k = ceil((4 major v +
// offset) / unit), so its length is floor(4 major / unit) or one more; r, the remainder of that
// ceiling, tells which: the run is the longer one when the carry (4 major mod unit) exceeds it.
struct RunSteps {
  int32_t whole;  // the shorter run's length, at least 2
  int32_t carry;  // 4 major mod unit
  int32_t unit;
  int32_t along;   // address step within a run
  int32_t across;  // address step from a run's last pixel past the next run's first, less along
};

uint8_t runSink;  // takes a run's last store when the run is the shorter one

// n pixels from p, along apart.
inline void StoreRun(uint8_t* p, int32_t n, int32_t along, uint8_t colour) {
  if (along == 1 && n >= 16) {
    std::memset(p, colour, static_cast<size_t>(n));
    return;
  }
  for (int32_t i = 0; i < n; ++i) p[i * along] = colour;
}

// count pixels from p: a first run of `first` pixels, then whole runs while the longer one
// fits (its last pixel stored into the run or the sink, so the loop has no branch but its
// own), then the last run cut short by the end. Fixed is the shorter run's length when it is
// small, so that its stores are unrolled; 0 takes it from st.
template <int Fixed>
void TraceRuns(uint8_t* p, int32_t count, int32_t first, int32_t r, const RunSteps& st,
               uint8_t colour) {
  const int32_t along = st.along;
  if (first >= count) {
    StoreRun(p, count, along, colour);
    return;
  }
  StoreRun(p, first, along, colour);
  p += first * along + st.across;
  count -= first;
  const int32_t whole = Fixed > 0 ? Fixed : st.whole;
  while (count > whole) {
    const int32_t e = r - st.carry;
    const int32_t longer = e < 0;
    r = longer ? e + st.unit : e;
    if constexpr (Fixed > 0) {
#pragma GCC unroll 8
      for (int32_t i = 0; i < Fixed; ++i) p[i * along] = colour;
    } else {
      StoreRun(p, whole, along, colour);
    }
    *(longer ? p + whole * along : &runSink) = colour;
    p += (whole + longer) * along + st.across;
    count -= whole + longer;
  }
  StoreRun(p, count, along, colour);
}

constexpr int32_t kShortTrace = 48;

// The solid trace of count pixels from idx, whose first pixel is pixel k of the major axis at
// minor offset q.
void SolidTrace(int32_t idx, int32_t count, int32_t k, int32_t q, int32_t major, int32_t minor,
                int32_t majorStep, int32_t minorStep, uint8_t colour) {
  uint8_t* p = Page() + idx;
  if (count <= kShortTrace) {
    // A few pixels: the steps without a branch cost less than setting up the runs. The mask is
    // all ones while the error term is negative.
    int32_t e = 4 * minor - major;  // at k = 0, the usual case: no division
    if (k > 0) {
      const int64_t t = 4 * static_cast<int64_t>(k) * minor + 3 * major, big4 = 4 * major;
      e = static_cast<int32_t>(t % big4 + 4 * minor - big4);
    }
    const int32_t up = 4 * minor, down = 4 * (minor - major);
    for (int32_t n = 0; n < count; ++n) {
      p[0] = colour;
      const int32_t negative = e >> 31;
      e += up + ((down - up) & ~negative);
      p += majorStep + (minorStep & ~negative);
    }
    return;
  }
  const bool axial = 2 * minor <= major;
  // Axial runs: run q starts at ceil((4 major q - 3 major) / (4 minor)). Diagonal runs count the
  // axial steps u = k - q, and run u starts at ceil((4 major u - major + 1) / (4 (major -
  // minor))).
  const int32_t unit = 4 * (axial ? minor : major - minor);
  const int32_t along = axial ? majorStep : majorStep + minorStep;
  if (unit == 0) {  // |dy| = dx: one diagonal run
    for (int32_t i = 0; i < count; ++i) p[i * along] = colour;
    return;
  }
  const int64_t v = axial ? q : k - q;
  const int64_t next = 4 * static_cast<int64_t>(major) * (v + 1) + (axial ? -3 * major : 1 - major);
  // A line that starts on the screen has v = 0 and a 32-bit quotient, which is much quicker.
  const int64_t nextK = next + unit <= INT32_MAX ? (static_cast<int32_t>(next) + unit - 1) / unit
                                                 : (next + unit - 1) / unit;
  const int32_t first = static_cast<int32_t>(nextK - k);
  const int32_t r = static_cast<int32_t>(nextK * unit - next);
  const RunSteps st{4 * major / unit, 4 * major % unit, unit, along,
                    axial ? minorStep : -minorStep};
  switch (st.whole) {  // once per line
    case 2:
      return TraceRuns<2>(p, count, first, r, st, colour);
    case 3:
      return TraceRuns<3>(p, count, first, r, st, colour);
    case 4:
      return TraceRuns<4>(p, count, first, r, st, colour);
    case 5:
      return TraceRuns<5>(p, count, first, r, st, colour);
    case 6:
      return TraceRuns<6>(p, count, first, r, st, colour);
    case 7:
      return TraceRuns<7>(p, count, first, r, st, colour);
    case 8:
      return TraceRuns<8>(p, count, first, r, st, colour);
    default:
      return TraceRuns<0>(p, count, first, r, st, colour);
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

// The part of a trace that lies on the screen: its first pixel, pixel k of the major axis at
// minor offset q, and its number of pixels. Pixel k sits at minor offset floor(k * minor /
// major + 3/4), so the range of k on the screen follows with 64-bit arithmetic from where the
// line crosses the edges; false when no pixel is on the screen.
bool ClipTrace(bool flat, int32_t s, int32_t x1, int32_t y1, int32_t major, int32_t minor,
               int32_t& k, int32_t& q, int32_t& count) {
  const int32_t h = Height();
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
  if (kLo > kHi || qLo > qHi) return false;
  const int64_t m4 = 4 * static_cast<int64_t>(minor);
  const int64_t big4 = 4 * static_cast<int64_t>(major);
  if (minor > 0) {
    // q(k) >= qLo  <=>  4 k minor + 3 major >= 4 major qLo.
    const int64_t first = big4 * qLo - 3 * static_cast<int64_t>(major);
    if (first > 0) kLo = std::max(kLo, (first + m4 - 1) / m4);
    // q(k) <= qHi  <=>  4 k minor + 3 major <= 4 major (qHi + 1) - 1.
    const int64_t last = big4 * (qHi + 1) - 1 - 3 * static_cast<int64_t>(major);
    kHi = std::min(kHi, last / m4);
    if (kLo > kHi) return false;
  }
  k = static_cast<int32_t>(kLo);
  q = static_cast<int32_t>((kLo * m4 + 3 * static_cast<int64_t>(major)) / big4);
  count = static_cast<int32_t>(kHi - kLo + 1);
  return true;
}

}  // namespace

// The line between two points as the trace from the end with the smaller x sets it, restricted
// to the screen; a line with an end off the screen starts its trace where it enters it, so the
// pixels and their pattern bits are the unclipped ones.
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
  if (dx == 0 && dy == 0) {
    if ((style & 0x8000) && OnScreen(x1, y1)) Page()[y1 * kWidth + x1] = colour;
    return;
  }
  const bool flat = ady < dx;
  const int32_t major = flat ? dx : ady;
  const int32_t minor = flat ? ady : dx;
  int32_t k = 0, q = 0, count = major + 1;
  if (!RectOnScreen(x1, y1, x2, y2) && !ClipTrace(flat, s, x1, y1, major, minor, k, q, count)) {
    return;
  }
  const int32_t x = flat ? x1 + k : x1 + q;
  const int32_t y = flat ? y1 + s * q : y1 + s * k;
  const int32_t majorStep = flat ? 1 : s * kWidth;
  const int32_t minorStep = flat ? s * kWidth : 1;
  const int32_t idx = y * kWidth + x;
  if (style != kSolidLine) {
    // The error term of pixel k: 4 (k minor + 3/4 major) mod 4 major, less 4 (major - minor).
    const int64_t big4 = 4 * static_cast<int64_t>(major);
    const int64_t t = 4 * static_cast<int64_t>(k) * minor + 3 * static_cast<int64_t>(major);
    const int32_t e = static_cast<int32_t>(t % big4 + 4 * static_cast<int64_t>(minor) - big4);
    const int r = k & 15;
    const uint16_t pattern =
        static_cast<uint16_t>(r == 0 ? style : (style << r) | (style >> (16 - r)));
    TraceStyled(idx, count, e, major, minor, majorStep, minorStep, colour, pattern);
  } else if (minor == 0 && flat) {
    std::memset(Page() + idx, colour, static_cast<size_t>(count));
  } else if (minor == 0) {
    FillColumn(x, s > 0 ? y : y - (count - 1), s > 0 ? y + count - 1 : y, colour);
  } else {
    SolidTrace(idx, count, k, q, major, minor, majorStep, minorStep, colour);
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
  // Only the mode's own pages: mode 12 never shows or draws on page 1, and leaving it alone
  // spares a start-up the first touch of 300 KB.
  std::memset(surface.pixels, 0, sizeof surface.pixels[0] * static_cast<size_t>(surface.pageCount));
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
