// The flood fill over runs of a row, reading the pixels eight at a time.
#include "platform/flood_fill.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// Whole blocks of 128 pixels, each painted in the same pass that finds it holds no stop (a or
// b): `blocks` blocks from the one at `block`, the next one `step` bytes on, up to the first
// that holds a stop. Returns the number painted. With wide vectors where the processor has
// them, eight pixels at a time otherwise.
constexpr int32_t kBlock = 128;
static_assert(kWidth % kBlock == 0, "rows are whole blocks");

int32_t PaintBlocksByWords(uint8_t* block, int32_t blocks, int32_t step, uint8_t a, uint8_t b,
                           uint8_t paint) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t aBytes = kOnes * a, bBytes = kOnes * b, paintBytes = kOnes * paint;
  int32_t done = 0;
  for (; done < blocks; ++done, block += step) {
    uint64_t fillable = kHighBits;
    for (int32_t i = 0; i < kBlock; i += 8) {
      const uint64_t w = Load8(block + i);
      fillable &= NonZeroBytes(w ^ aBytes) & NonZeroBytes(w ^ bBytes);
    }
    if (fillable != kHighBits) break;
    for (int32_t i = 0; i < kBlock; i += 8) std::memcpy(block + i, &paintBytes, 8);
  }
  return done;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int32_t PaintBlocksAvx2(uint8_t* block, int32_t blocks,
                                                        int32_t step, uint8_t a, uint8_t b,
                                                        uint8_t paint) {
  const __m256i av = _mm256_set1_epi8(static_cast<char>(a));
  const __m256i bv = _mm256_set1_epi8(static_cast<char>(b));
  const __m256i pv = _mm256_set1_epi8(static_cast<char>(paint));
  int32_t done = 0;
  for (; done < blocks; ++done, block += step) {
    __m256i* p = reinterpret_cast<__m256i*>(block);
    const __m256i v0 = _mm256_loadu_si256(p), v1 = _mm256_loadu_si256(p + 1);
    const __m256i v2 = _mm256_loadu_si256(p + 2), v3 = _mm256_loadu_si256(p + 3);
    __m256i hits =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v0, av), _mm256_cmpeq_epi8(v1, av)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v2, av), _mm256_cmpeq_epi8(v3, av)));
    if (a != b) {
      hits = _mm256_or_si256(
          hits,
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v0, bv), _mm256_cmpeq_epi8(v1, bv)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v2, bv), _mm256_cmpeq_epi8(v3, bv))));
    }
    if (!_mm256_testz_si256(hits, hits)) break;
    _mm256_storeu_si256(p, pv);
    _mm256_storeu_si256(p + 1, pv);
    _mm256_storeu_si256(p + 2, pv);
    _mm256_storeu_si256(p + 3, pv);
  }
  return done;
}
#endif

int32_t PaintBlocks(uint8_t* block, int32_t blocks, int32_t step, uint8_t a, uint8_t b,
                    uint8_t paint) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return PaintBlocksAvx2(block, blocks, step, a, b, paint);
#endif
  return PaintBlocksByWords(block, blocks, step, a, b, paint);
}

// Past whole-row run y in direction dy, the rows beyond are children of a whole-row parent,
// so each of their fillable pixels is painted: the rows without a stop are painted block by
// block as they are scanned, up to the block that holds the first stop. The row of that stop
// (row r) is then done as the fill would find it from its whole-row parent: the run that
// reaches the painted blocks is finished and pushed, and the rest of the row is searched for
// runs. Returns the new stack depth; top and bottom take in the rows painted.
template <bool OneColour>
int32_t PaintWholeRows(uint8_t* page, int32_t y, int32_t dy, int32_t depth, const FillStops& f,
                       int32_t& top, int32_t& bottom) {
  const Span whole{0, 0, kWidth - 1, 0, 0, 0};
  const int32_t rows = dy > 0 ? Height() - 1 - y : y;
  const int32_t n = rows * kWidth;
  if (dy > 0) {
    const int32_t done = kBlock * PaintBlocks(page + (y + 1) * kWidth, n / kBlock, kBlock, f.border,
                                              f.painted, f.painted);
    bottom = std::max(bottom, y + (done + kWidth - 1) / kWidth);
    if (done == n) return depth;
    const int32_t r = y + 1 + done / kWidth;
    uint8_t* row = page + r * kWidth;
    const int32_t from = done % kWidth;  // row[0, from) painted
    const int32_t stop = FirstStop<OneColour>(row, from, f);
    std::memset(row + from, f.painted, static_cast<size_t>(stop - from));
    if (stop > 0) Push(depth, r, 0, stop - 1, dy, 0, kWidth - 1);
    bottom = std::max(bottom, r);
    return PaintRuns<OneColour>(page, r, stop + 1, kWidth - 1, dy, whole, depth, f);
  }
  const int32_t done = kBlock * PaintBlocks(page + y * kWidth - kBlock, n / kBlock, -kBlock,
                                            f.border, f.painted, f.painted);
  top = std::min(top, y - (done + kWidth - 1) / kWidth);
  if (done == n) return depth;
  const int32_t r = y - 1 - done / kWidth;
  uint8_t* row = page + r * kWidth;
  const int32_t to = kWidth - done % kWidth;  // row[to, kWidth) painted
  int32_t stop = to - 1;
  while (Fillable<OneColour>(row[stop], f)) --stop;  // the block before `to` holds a stop
  std::memset(row + stop + 1, f.painted, static_cast<size_t>(to - stop - 1));
  if (stop < kWidth - 1) Push(depth, r, stop + 1, kWidth - 1, dy, 0, kWidth - 1);
  top = std::min(top, r);
  return PaintRuns<OneColour>(page, r, 0, stop - 1, dy, whole, depth, f);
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
      if (dy == -s.dy) {  // back towards the parent: only past either end of its run
        depth = PaintRuns<OneColour>(page, y, s.xl, s.pl - 1, dy, s, depth, f);
        depth = PaintRuns<OneColour>(page, y, s.pr + 1, s.xr, dy, s, depth, f);
      } else if (s.xl == 0 && s.xr == kWidth - 1) {
        depth = PaintWholeRows<OneColour>(page, s.y, dy, depth, f, top, bottom);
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
