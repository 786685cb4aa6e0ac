// The flood fill over runs of a row, reading the pixels eight at a time.
#include "platform/flood_fill.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/graphics_surface.h"

namespace {

constexpr int32_t kWidth = kScreenWidth;

inline uint8_t Colour(int16_t colour) { return static_cast<uint8_t>(colour & 15); }
inline uint8_t* Page() { return surface.pixels[surface.activePage]; }
inline int32_t Height() { return surface.height; }
inline bool OnScreen(int32_t x, int32_t y) {
  return x >= 0 && x < kWidth && y >= 0 && y < Height();
}

// Scanline flood fill over runs. A run is painted when found and pushed once, with the row it
// was found from and that row's run (its parent): looking back at the parent's row, only the
// parts beyond the parent's run can hold pixels still to fill, as the parent's run is painted.
// Stack bound: a run is painted out to the nearest stop on each side, and that stop is a border
// pixel (a run painted earlier there would have reached into this one), so the runs of a row
// are at least one pixel apart: at most kScreenWidth / 2 of them per row, and a fill pushes at
// most kScreenWidth / 2 * kMode12Height.
struct Span {
  int16_t y, xl, xr;  // the run, already painted
  int16_t dy;         // found from row y - dy; 0 for the seed's run, which has no parent
  int16_t pl, pr;     // the parent's run
};
Span spanStack[kScreenWidth / 2 * kMode12Height];

inline void Push(int32_t& depth, int32_t y, int32_t xl, int32_t xr, int32_t dy, int32_t pl,
                 int32_t pr) {
  spanStack[depth++] = {static_cast<int16_t>(y),  static_cast<int16_t>(xl),
                        static_cast<int16_t>(xr), static_cast<int16_t>(dy),
                        static_cast<int16_t>(pl), static_cast<int16_t>(pr)};
}

// The pixels that stop a fill: the border colour, and the pixels this fill has painted. When
// the border is the paint colour, as in every fill the program makes, these are one colour
// (OneColour) and each pixel takes one test. Rows are scanned eight pixels at a time.
struct FillStops {
  uint8_t border, painted;
  uint64_t borderBytes, paintedBytes;  // each byte the colour
};

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
static_assert(std::endian::native == std::endian::little, "the row scan reads pixels as words");

inline uint64_t Load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// The top bit of every byte of w that is not zero (exact: no carry crosses a byte).
inline uint64_t NonZeroBytes(uint64_t w) { return (((w & kLow7) + kLow7) | w) & kHighBits; }
// The top bit of every byte of w that does not stop the fill.
template <bool OneColour>
inline uint64_t FillableBytes(uint64_t w, const FillStops& f) {
  if constexpr (OneColour) return NonZeroBytes(w ^ f.paintedBytes);
  return NonZeroBytes(w ^ f.borderBytes) & NonZeroBytes(w ^ f.paintedBytes);
}
template <bool OneColour>
inline bool Fillable(uint8_t p, const FillStops& f) {
  if constexpr (OneColour) return p != f.painted;
  return p != f.border && p != f.painted;
}

// The first x in [x, end) whose pixel is fillable; end when there is none.
template <bool OneColour>
int32_t FirstFillable(const uint8_t* row, int32_t x, int32_t end, const FillStops& f) {
  for (; x + 8 <= end; x += 8) {
    const uint64_t m = FillableBytes<OneColour>(Load8(row + x), f);
    if (m != 0) return x + std::countr_zero(m) / 8;
  }
  while (x < end && !Fillable<OneColour>(row[x], f)) ++x;
  return x;
}

// The first x from x on whose pixel stops the fill; kWidth when there is none.
template <bool OneColour>
int32_t FirstStop(const uint8_t* row, int32_t x, const FillStops& f) {
  if constexpr (OneColour) {
    const void* stop = std::memchr(row + x, f.painted, static_cast<size_t>(kWidth - x));
    return stop == nullptr ? kWidth : static_cast<int32_t>(static_cast<const uint8_t*>(stop) - row);
  }
  for (; x + 8 <= kWidth; x += 8) {
    const uint64_t stops = FillableBytes<OneColour>(Load8(row + x), f) ^ kHighBits;
    if (stops != 0) return x + std::countr_zero(stops) / 8;
  }
  while (x < kWidth && Fillable<OneColour>(row[x], f)) ++x;
  return x;
}

// The left end of the fillable run that reaches x.
template <bool OneColour>
int32_t RunStart(const uint8_t* row, int32_t x, const FillStops& f) {
  if (x > 0 && !Fillable<OneColour>(row[x - 1], f)) return x;  // the usual case
  for (; x >= 8; x -= 8) {
    const uint64_t stops = FillableBytes<OneColour>(Load8(row + x - 8), f) ^ kHighBits;
    if (stops != 0) return x - 8 + (63 - std::countl_zero(stops)) / 8 + 1;
  }
  while (x > 0 && Fillable<OneColour>(row[x - 1], f)) --x;
  return x;
}

// Paints and pushes every run of row y that has a pixel in [from, to]; `parent` is the run of
// the row they are found from. Returns the new stack depth.
template <bool OneColour>
int32_t PaintRuns(uint8_t* page, int32_t y, int32_t from, int32_t to, int32_t dy,
                  const Span& parent, int32_t depth, const FillStops& f) {
  uint8_t* row = page + y * kWidth;
  for (int32_t x = from; x <= to;) {
    x = FirstFillable<OneColour>(row, x, to + 1, f);
    if (x > to) break;
    const int32_t a = RunStart<OneColour>(row, x, f);
    const int32_t b = FirstStop<OneColour>(row, x + 1, f) - 1;
    std::memset(row + a, f.painted, static_cast<size_t>(b - a + 1));
    Push(depth, y, a, b, dy, parent.xl, parent.xr);
    x = b + 2;  // b + 1 stops the fill
  }
  return depth;
}

// Past whole-row run y in direction dy, paints the rows that hold no stop at all as one block
// (one memset of many rows is several times faster than a memset per row). The fill would
// find each of them as one whole-row run from a whole-row parent, with nothing to look back
// at. Returns the last row painted; y when the next row has a stop.
template <bool OneColour>
int32_t PaintWholeRows(uint8_t* page, int32_t y, int32_t dy, const FillStops& f) {
  int32_t rows = 0;
  for (int32_t next = y + dy; next >= 0 && next < Height(); next += dy, ++rows) {
    if (FirstStop<OneColour>(page + next * kWidth, 0, f) < kWidth) break;
  }
  const int32_t first = dy > 0 ? y + 1 : y - rows;
  std::memset(page + first * kWidth, f.painted, static_cast<size_t>(rows * kWidth));
  return y + rows * dy;
}

// Fills from the seed; returns false when the seed stops the fill. Rows top to bottom hold
// every painted pixel.
template <bool OneColour>
bool FillRuns(uint8_t* page, int32_t seedX, int32_t seedY, const FillStops& f, int32_t& top,
              int32_t& bottom) {
  uint8_t* row = page + seedY * kWidth;
  if (!Fillable<OneColour>(row[seedX], f)) return false;
  const int32_t h = Height();
  const int32_t xl = RunStart<OneColour>(row, seedX, f);
  const int32_t xr = FirstStop<OneColour>(row, seedX + 1, f) - 1;
  std::memset(row + xl, f.painted, static_cast<size_t>(xr - xl + 1));
  int32_t depth = 0;
  Push(depth, seedY, xl, xr, 0, 0, 0);
  while (depth > 0) {
    const Span s = spanStack[--depth];
    top = std::min<int32_t>(top, s.y);
    bottom = std::max<int32_t>(bottom, s.y);
    for (int32_t dy = -1; dy <= 1; dy += 2) {
      const int32_t y = s.y + dy;
      if (y < 0 || y >= h) continue;
      int32_t last;
      if (dy == -s.dy) {  // back towards the parent: only past either end of its run
        depth = PaintRuns<OneColour>(page, y, s.xl, s.pl - 1, dy, s, depth, f);
        depth = PaintRuns<OneColour>(page, y, s.pr + 1, s.xr, dy, s, depth, f);
      } else if (s.xl == 0 && s.xr == kWidth - 1 &&
                 (last = PaintWholeRows<OneColour>(page, s.y, dy, f)) != s.y) {
        Push(depth, last, 0, kWidth - 1, dy, 0, kWidth - 1);
      } else {
        depth = PaintRuns<OneColour>(page, y, s.xl, s.xr, dy, s, depth, f);
      }
    }
  }
  return true;
}

}  // namespace

void FillPixels(int16_t seedX, int16_t seedY, uint8_t paint, uint8_t border) {
  if (!OnScreen(seedX, seedY)) return;
  uint8_t* page = Page();
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  int32_t top = seedY, bottom = seedY;
  if (border == paint) {
    FillRuns<true>(page, seedX, seedY, {paint, paint, kOnes * paint, kOnes * paint}, top, bottom);
    return;
  }
  // With a border other than the paint colour, painted pixels carry a mark so the fill does
  // not pass them twice; the marks become the paint colour at the end.
  const uint8_t painted = static_cast<uint8_t>(paint | 0x80);
  if (!FillRuns<false>(page, seedX, seedY, {border, painted, kOnes * border, kOnes * painted}, top,
                       bottom)) {
    return;
  }
  for (uint8_t *p = page + top * kWidth, *end = page + (bottom + 1) * kWidth; p < end; ++p) {
    if (*p == painted) *p = paint;
  }
}

void FloodFill(int16_t seedX, int16_t seedY, int16_t paint, int16_t border) {
  FillPixels(seedX, seedY, Colour(paint), border < 0 ? Colour(paint) : Colour(border));
  surface.penX = seedX;
  surface.penY = seedY;
  ++surface.changeCount;
}
