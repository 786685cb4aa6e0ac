// The in-memory 16-colour surface: every drawing primitive, saved rectangles and DRAW texts.
#include "platform/graphics_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/display.h"
#include "platform/failures.h"

GraphicsSurface surface;
std::string_view macroReferences[kMacroReferenceCount + 1];

namespace {

constexpr int32_t kWidth = kScreenWidth;
constexpr int kMacroDepth = 8;  // nesting of DRAW "X" texts; one deeper is malformed

// Start state before the first SetScreenMode: mode 12 geometry and the DRAW defaults. Set by a
// dynamic initialiser so that the 600 KB of pixels stay in zero-filled storage.
bool SetStartState() {
  surface.height = kMode12Height;
  surface.pageCount = 1;
  surface.macroScale = 4;
  surface.macroColour = 15;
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

// The line between two points as the trace from the end with the smaller x sets it, restricted
// to the screen. Pixel k of the major axis sits at minor offset floor(k * minor / major + 3/4);
// the range of k whose pixel is on the screen is found with 64-bit arithmetic and the
// incremental trace starts there, so the pixels and their pattern bits are the unclipped ones.
void TraceLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour, uint16_t style) {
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

void Fill(int32_t seedX, int32_t seedY, uint8_t paint, uint8_t border) {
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

// DRAW text reader: one cursor over the current text, with the texts that "X" left behind.
struct MacroReader {
  std::string_view text;
  size_t pos;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(MacroReader& r) {
  while (r.pos < r.text.size() && (r.text[r.pos] == ' ' || r.text[r.pos] == '\t')) ++r.pos;
}

// Decimal digits with an optional sign when `signedOk`; false when there are none. `hadSign`
// tells whether a sign was written. The value saturates far beyond every legal range.
bool ReadNumber(MacroReader& r, bool signedOk, int32_t& value, bool* hadSign = nullptr) {
  SkipBlanks(r);
  bool negative = false, sign = false;
  if (signedOk && r.pos < r.text.size() && (r.text[r.pos] == '+' || r.text[r.pos] == '-')) {
    negative = r.text[r.pos] == '-';
    sign = true;
    ++r.pos;
  }
  if (r.pos >= r.text.size() || !IsDigit(r.text[r.pos])) return false;
  int32_t v = 0;
  while (r.pos < r.text.size() && IsDigit(r.text[r.pos])) {
    v = std::min(v * 10 + (r.text[r.pos] - '0'), 1000000);
    ++r.pos;
  }
  value = negative ? -v : v;
  if (hadSign) *hadSign = sign;
  return true;
}

// The number after a command, 1 when none is written; false when out of [lo, hi].
bool ReadArgument(MacroReader& r, bool signedOk, int32_t lo, int32_t hi, int32_t& value) {
  const size_t start = r.pos;
  if (!ReadNumber(r, signedOk, value)) {
    r.pos = start;
    value = 1;
  }
  return value >= lo && value <= hi;
}

bool ReadComma(MacroReader& r) {
  SkipBlanks(r);
  if (r.pos >= r.text.size() || r.text[r.pos] != ',') return false;
  ++r.pos;
  return true;
}

// One displacement component in pixels: the nearest whole pixel, ties to even. The longest move
// a text can write (32767 units at scale 255, rotated) is under 3e6 pixels, so the bound only
// guards the cast and the pen's 16-bit wrap stays exact.
int32_t ToPixels(double v) {
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1.0e7, 1.0e7)));
}

// A relative move of (ux, uy) units, rotated counter-clockwise by the DRAW angle and scaled by
// scale / 4. Quarter turns are exact integer arithmetic, so at those angles n units at scale s
// are exactly n * s / 4 pixels when that is whole.
void Displacement(int32_t ux, int32_t uy, int32_t& px, int32_t& py) {
  const int32_t scale = surface.macroScale;
  const int32_t turn = ((surface.macroAngle % 360) + 360) % 360;
  int64_t rx = ux, ry = uy;
  if (turn % 90 == 0) {
    for (int32_t i = 0; i < turn / 90; ++i) {
      const int64_t t = rx;  // a quarter turn counter-clockwise with y pointing down
      rx = ry;
      ry = -t;
    }
    px = ToPixels(static_cast<double>(rx * scale) / 4.0);
    py = ToPixels(static_cast<double>(ry * scale) / 4.0);
    return;
  }
  const double a = turn * (3.14159265358979323846 / 180.0);
  const double c = std::cos(a), s = std::sin(a);
  px = ToPixels((ux * c + uy * s) * scale / 4.0);
  py = ToPixels((uy * c - ux * s) * scale / 4.0);
}

bool MacroFailed() {
  RaiseFailure(kIllegalFunctionCall);
  return false;
}

bool RunMacro(std::string_view text) {
  MacroReader stack[kMacroDepth + 1];
  int depth = 0;
  stack[0] = {text, 0};
  bool noDraw = false, returnPen = false;  // the B and N prefixes, for the next move
  while (true) {
    MacroReader& r = stack[depth];
    while (r.pos < r.text.size() &&
           (r.text[r.pos] == ' ' || r.text[r.pos] == ';' || r.text[r.pos] == '\t')) {
      ++r.pos;
    }
    if (r.pos >= r.text.size()) {
      if (depth == 0) return true;
      --depth;
      continue;
    }
    char c = r.text[r.pos++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int32_t n = 0;
    bool haveMove = false;
    bool absolute = false;
    int32_t ux = 0, uy = 0;  // relative move in units
    int32_t ax = 0, ay = 0;  // absolute target
    switch (c) {
      case 'B':
        noDraw = true;
        break;
      case 'N':
        returnPen = true;
        break;
      case 'U':
      case 'D':
      case 'L':
      case 'R':
      case 'E':
      case 'F':
      case 'G':
      case 'H': {
        if (!ReadArgument(r, false, 0, 32767, n)) return MacroFailed();
        static constexpr char kLetters[] = "UDLREFGH";
        static constexpr int8_t kX[] = {0, 0, -1, 1, 1, 1, -1, -1};
        static constexpr int8_t kY[] = {-1, 1, 0, 0, -1, 1, 1, -1};
        const int i = static_cast<int>(std::strchr(kLetters, c) - kLetters);
        ux = kX[i] * n;
        uy = kY[i] * n;
        haveMove = true;
        break;
      }
      case 'M': {
        bool sign = false;
        int32_t x = 0, y = 0;
        if (!ReadNumber(r, true, x, &sign) || !ReadComma(r) || !ReadNumber(r, true, y))
          return MacroFailed();
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return MacroFailed();
        absolute = !sign;
        if (absolute) {
          ax = x;
          ay = y;
        } else {
          ux = x;
          uy = y;
        }
        haveMove = true;
        break;
      }
      case 'A':
        if (!ReadArgument(r, false, 0, 3, n)) return MacroFailed();
        surface.macroAngle = static_cast<int16_t>(90 * n);
        break;
      case 'T':
        SkipBlanks(r);
        if (r.pos >= r.text.size() || (r.text[r.pos] != 'A' && r.text[r.pos] != 'a'))
          return MacroFailed();
        ++r.pos;
        if (!ReadArgument(r, true, -360, 360, n)) return MacroFailed();
        surface.macroAngle = static_cast<int16_t>(n);
        break;
      case 'C':
        if (!ReadArgument(r, false, 0, 15, n)) return MacroFailed();
        surface.macroColour = static_cast<int16_t>(n);
        break;
      case 'S':
        if (!ReadArgument(r, false, 1, 255, n)) return MacroFailed();
        surface.macroScale = static_cast<int16_t>(n);
        break;
      case 'P': {
        int32_t paint = 0, border = 0;
        if (!ReadNumber(r, false, paint) || !ReadComma(r) || !ReadNumber(r, false, border))
          return MacroFailed();
        if (paint > 15 || border > 15) return MacroFailed();
        Fill(surface.penX, surface.penY, static_cast<uint8_t>(paint), static_cast<uint8_t>(border));
        break;
      }
      case 'X':
        if (!ReadArgument(r, false, 1, kMacroReferenceCount, n)) return MacroFailed();
        if (macroReferences[n].empty() || depth == kMacroDepth) return MacroFailed();
        stack[++depth] = {macroReferences[n], 0};
        break;
      default:
        return MacroFailed();
    }
    if (!haveMove) continue;
    const int32_t fromX = surface.penX, fromY = surface.penY;
    int32_t toX = ax, toY = ay;
    if (!absolute) {
      int32_t px = 0, py = 0;
      Displacement(ux, uy, px, py);
      toX = fromX + px;
      toY = fromY + py;
    }
    // The pen is a 16-bit point: a move past the coordinate range wraps.
    const int16_t endX = static_cast<int16_t>(toX), endY = static_cast<int16_t>(toY);
    if (!noDraw) TraceLine(fromX, fromY, endX, endY, Colour(surface.macroColour), kSolidLine);
    if (!returnPen) {
      surface.penX = endX;
      surface.penY = endY;
    }
    noDraw = returnPen = false;
  }
}

}  // namespace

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
  TraceLine(x1, y1, x2, y2, Colour(colour), style);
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

void FloodFill(int16_t seedX, int16_t seedY, int16_t paint, int16_t border) {
  Fill(seedX, seedY, Colour(paint), border < 0 ? Colour(paint) : Colour(border));
  surface.penX = seedX;
  surface.penY = seedY;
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

bool DrawMacro(std::string_view text) {
  ++surface.changeCount;
  return RunMacro(text);
}

void SetPen(int16_t x, int16_t y) {
  surface.penX = x;
  surface.penY = y;
}

const uint8_t* VisiblePixels() { return surface.pixels[surface.visiblePage]; }
