// Line drawing, whole-screen fills and flood fill on the surface, each timed beside SDL2's
// software renderer, a plain store per pixel or memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"

#ifdef KORVANE_BENCH_SDL
#include <SDL.h>
#endif

namespace {

constexpr int32_t kWidth = kScreenWidth;
constexpr int32_t kHeight = kMode12Height;
constexpr uint16_t kDottedStyle = 0x1249;  // the drag outline's pattern
constexpr uint8_t kColour = 14;

struct Line {
  int16_t x1, y1, x2, y2;
};

// A set of lines with the pixels they set, found once by tracing each line by the rule:
// traced from the end with the smaller x, pixel k of the major axis at minor offset
// floor(k * minor / major + 3/4), style bit 15 first.
struct LineSet {
  std::vector<Line> lines;
  uint16_t style = kSolidLine;
  std::vector<uint32_t> offsets;  // every pixel set, line after line, as y * 640 + x
  std::vector<Line> visible;      // per line, its first and last pixel on the screen
};

// The pixels of one line on the screen, appended to offsets; the first and last of them go to
// part. Returns false when none is on the screen.
bool TraceByRule(const Line& line, uint16_t style, std::vector<uint32_t>& offsets, Line& part) {
  int64_t xs = line.x1, ys = line.y1, xe = line.x2, ye = line.y2;
  if (xe < xs) {
    std::swap(xs, xe);
    std::swap(ys, ye);
  }
  const int64_t dx = xe - xs, dy = ye - ys;
  const int64_t s = dy < 0 ? -1 : 1, ady = dy < 0 ? -dy : dy;
  const bool flat = ady < dx;
  const int64_t major = flat ? dx : ady, minor = flat ? ady : dx;
  bool any = false;
  for (int64_t k = 0; k <= major; ++k) {
    const int64_t q = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
    const int64_t x = flat ? xs + k : xs + q;
    const int64_t y = flat ? ys + s * q : ys + s * k;
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
    const Line here{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x),
                    static_cast<int16_t>(y)};
    if (!any) part.x1 = here.x1, part.y1 = here.y1;
    part.x2 = here.x2, part.y2 = here.y2;
    any = true;
    if ((style >> (15 - (k & 15))) & 1) offsets.push_back(static_cast<uint32_t>(y * kWidth + x));
  }
  return any;
}

void TraceSet(LineSet& set) {
  for (const Line& line : set.lines) {
    Line part{};
    if (TraceByRule(line, set.style, set.offsets, part)) set.visible.push_back(part);
  }
}

// A fixed pseudo-random sequence, the same in every run.
struct Sequence {
  uint32_t seed;
  int32_t Next(int32_t lo, int32_t hi) {  // lo .. hi inclusive
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  }
};

enum SetId { kRandom, kHorizontal, kVertical, kStyled, kFarEnd, kFarVisible, kSetCount };

LineSet MakeSet(SetId id) {
  LineSet set;
  Sequence seq{static_cast<uint32_t>(7 + id)};
  auto inX = [&seq] { return static_cast<int16_t>(seq.Next(0, kWidth - 1)); };
  auto inY = [&seq] { return static_cast<int16_t>(seq.Next(0, kHeight - 1)); };
  switch (id) {
    case kRandom:
    case kStyled:
      seq.seed = 7;  // the same lines, solid and dotted
      for (int i = 0; i < 1000; ++i) set.lines.push_back({inX(), inY(), inX(), inY()});
      if (id == kStyled) set.style = kDottedStyle;
      break;
    case kHorizontal:
      for (int i = 0; i < 240; ++i) {
        const int16_t y = inY();
        set.lines.push_back(i % 2 ? Line{0, y, kWidth - 1, y} : Line{kWidth - 1, y, 0, y});
      }
      break;
    case kVertical:
      for (int i = 0; i < 320; ++i) {
        const int16_t x = inX();
        set.lines.push_back(i % 2 ? Line{x, 0, x, kHeight - 1} : Line{x, kHeight - 1, x, 0});
      }
      break;
    case kFarEnd:
    case kFarVisible:
      // One end on the screen, the other at +-30000 on one axis and anywhere in that range on
      // the other, as the viewer's projection throws them; either end may come first.
      seq.seed = 11;
      for (int i = 0; i < 1000; ++i) {
        const Line near{inX(), inY(), 0, 0};
        const int16_t edge = static_cast<int16_t>(seq.Next(0, 1) ? 30000 : -30000);
        const int16_t along = static_cast<int16_t>(seq.Next(-30000, 30000));
        const bool onX = seq.Next(0, 1) == 1;
        const int16_t fx = onX ? edge : along, fy = onX ? along : edge;
        set.lines.push_back(seq.Next(0, 1) ? Line{near.x1, near.y1, fx, fy}
                                           : Line{fx, fy, near.x1, near.y1});
      }
      break;
    default:
      break;
  }
  TraceSet(set);
  if (id == kFarVisible) {
    // The visible parts drawn alone, as lines of their own.
    set.lines = set.visible;
    set.offsets.clear();
    set.visible.clear();
    TraceSet(set);
  }
  return set;
}

const LineSet& Set(SetId id) {
  static std::vector<LineSet> sets;
  if (sets.empty()) {
    for (int i = 0; i < kSetCount; ++i) sets.push_back(MakeSet(static_cast<SetId>(i)));
  }
  return sets[id];
}

void StartSurface() {
  HeadlessReset();
  SetScreenMode(12);
}

void DrawSet(const LineSet& set, uint8_t colour) {
  for (const Line& l : set.lines) DrawLine(l.x1, l.y1, l.x2, l.y2, colour, set.style);
}

uint8_t storeScreen[kWidth * kHeight];

void StoreSet(const LineSet& set, uint8_t colour) {
  uint8_t* screen = storeScreen;
  benchmark::DoNotOptimize(screen);
  for (uint32_t off : set.offsets) screen[off] = colour;
  benchmark::ClobberMemory();
}

// The surface must set exactly the pixels the rule gives, or the comparison measures
// different work.
bool DrawsLikeTheRule(const LineSet& set) {
  StartSurface();
  DrawSet(set, kColour);
  std::memset(storeScreen, 0, sizeof storeScreen);
  StoreSet(set, kColour);
  const bool same = std::memcmp(surface.pixels[0], storeScreen, sizeof storeScreen) == 0;
  StartSurface();
  return same;
}

#ifdef KORVANE_BENCH_SDL
// SDL2's software renderer on an 8-bit indexed surface of the same size, with the 16 colours.
struct SdlTarget {
  SDL_Surface* screen = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool Open() {
    screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
    if (screen == nullptr) return false;
    SDL_Color colours[16];
    for (int i = 0; i < 16; ++i) {
      const Uint8 hi = (i & 8) ? 0x55 : 0;
      colours[i] = {static_cast<Uint8>(((i & 4) ? 0xAA : 0) + hi),
                    static_cast<Uint8>(((i & 2) ? 0xAA : 0) + hi),
                    static_cast<Uint8>(((i & 1) ? 0xAA : 0) + hi), 255};
    }
    SDL_SetPaletteColors(screen->format->palette, colours, 0, 16);
    renderer = SDL_CreateSoftwareRenderer(screen);
    if (renderer == nullptr) return false;
    SDL_SetRenderDrawColor(renderer, 0xFF, 0xFF, 0x55, 0xFF);  // yellow, colour 14
    return true;
  }
  void Close() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (screen) SDL_FreeSurface(screen);
  }
  void Draw(const LineSet& set) {
    for (const Line& l : set.lines) SDL_RenderDrawLine(renderer, l.x1, l.y1, l.x2, l.y2);
    SDL_RenderFlush(renderer);
  }
};
#endif

// DrawLine over a set of lines beside SDL2 drawing the same lines (solid: SDL has no line
// style) and a store of each pixel the set sets.
void BM_DrawLine(benchmark::State& state, SetId id) {
  const LineSet& set = Set(id);
  if (!DrawsLikeTheRule(set)) {
    state.SkipWithError("DrawLine sets other pixels than the tracing rule");
    return;
  }
  const int64_t pixels = static_cast<int64_t>(set.offsets.size());
#ifdef KORVANE_BENCH_SDL
  SdlTarget sdl;
  if (!sdl.Open()) {
    state.SkipWithError(SDL_GetError());
    sdl.Close();
    return;
  }
  RunSideBySide(state, {"sdl", "store"}, [&](size_t pass) {
    if (pass == 0) DrawSet(set, kColour);
    if (pass == 1) sdl.Draw(set);
    if (pass == 2) StoreSet(set, kColour);
    return true;
  });
  sdl.Close();
#else
  RunSideBySide(state, {"store"}, [&](size_t pass) {
    if (pass == 0) DrawSet(set, kColour);
    if (pass == 1) StoreSet(set, kColour);
    return true;
  });
#endif
  state.counters["lines"] = static_cast<double>(set.lines.size());
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK_CAPTURE(BM_DrawLine, random, kRandom)->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawLine, horizontal, kHorizontal)->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawLine, vertical, kVertical)->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawLine, styled, kStyled)->UseManualTime();

// Lines with one end at +-30000 beside their visible parts drawn alone, SDL2 drawing the far
// lines, and a store of each visible pixel.
void BM_DrawLineFarEnd(benchmark::State& state) {
  const LineSet& far = Set(kFarEnd);
  const LineSet& visible = Set(kFarVisible);
  if (!DrawsLikeTheRule(far)) {
    state.SkipWithError("DrawLine sets other pixels than the tracing rule");
    return;
  }
#ifdef KORVANE_BENCH_SDL
  SdlTarget sdl;
  if (!sdl.Open()) {
    state.SkipWithError(SDL_GetError());
    sdl.Close();
    return;
  }
  RunSideBySide(state, {"visible", "sdl", "store"}, [&](size_t pass) {
    if (pass == 0) DrawSet(far, kColour);
    if (pass == 1) DrawSet(visible, kColour);
    if (pass == 2) sdl.Draw(far);
    if (pass == 3) StoreSet(far, kColour);
    return true;
  });
  sdl.Close();
#else
  RunSideBySide(state, {"visible", "store"}, [&](size_t pass) {
    if (pass == 0) DrawSet(far, kColour);
    if (pass == 1) DrawSet(visible, kColour);
    if (pass == 2) StoreSet(far, kColour);
    return true;
  });
#endif
  state.counters["lines"] = static_cast<double>(far.lines.size());
  state.counters["pixels"] = static_cast<double>(far.offsets.size());
}
BENCHMARK(BM_DrawLineFarEnd)->UseManualTime();

// FillBox of the whole screen, beside memset of its 640 * 480 bytes.
void BM_FillBoxScreen(benchmark::State& state) {
  StartSurface();
  int n = 0;
  RunSideBySide(state, {"memset"}, [&](size_t pass) {
    const uint8_t colour = static_cast<uint8_t>(++n & 15);
    if (pass == 0) FillBox(0, 0, kWidth, kHeight, colour);
    if (pass == 1) {
      uint8_t* screen = storeScreen;
      benchmark::DoNotOptimize(screen);
      std::memset(screen, colour, sizeof storeScreen);
      benchmark::ClobberMemory();
    }
    return true;
  });
}
BENCHMARK(BM_FillBoxScreen)->UseManualTime();

// FloodFill of the whole one-colour screen from (10, 10), as start-up does, beside memset. The
// paint alternates between 7 and 0 so every fill covers the whole screen again.
void BM_FloodFillScreen(benchmark::State& state) {
  StartSurface();
  uint8_t paint = 0;
  RunSideBySide(state, {"memset"}, [&](size_t pass) {
    if (pass == 0) {
      paint = paint == 7 ? 0 : 7;
      FloodFill(10, 10, paint);
      return surface.pixels[0][kWidth * kHeight - 1] == paint;
    }
    uint8_t* screen = storeScreen;
    benchmark::DoNotOptimize(screen);
    std::memset(screen, paint, sizeof storeScreen);
    benchmark::ClobberMemory();
    return true;
  });
}
BENCHMARK(BM_FloodFillScreen)->UseManualTime();

}  // namespace
