// The viewer's headless frame cost against the cost of its line drawing alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/headless/display_headless.h"
#include "platform/graphics_surface.h"
#include "viewer/scene.h"
#include "viewer/viewer_loop.h"

namespace {

// A map as the editor makes them: chains of grid-snapped walls of a few walls each, mostly at
// the default height, from a fixed pseudo-random sequence.
Scene MapOf(int walls) {
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  Scene scene{};
  BuildTrigTables(scene.cosTable, scene.sinTable);
  for (auto* table :
       {&scene.wallX1, &scene.wallY1, &scene.wallZ1, &scene.wallX2, &scene.wallY2, &scene.wallZ2}) {
    table->assign(1, 0);
  }
  int x = 0, y = 0, z = -10, left = 0;
  for (int w = 0; w < walls; ++w) {
    if (left == 0) {  // a new chain
      x = next(64) * 10 - 320;
      y = next(48) * 10 - 240;
      left = 1 + next(8);
    }
    const int x2 = x + (next(9) - 4) * 10, y2 = y + (next(9) - 4) * 10;
    const int z2 = next(4) == 0 ? -next(100) : -10;
    // Into the viewer's frame, as the reader shifts them.
    scene.wallX1.push_back(static_cast<int16_t>(x));
    scene.wallY1.push_back(static_cast<int16_t>(y + 50));
    scene.wallZ1.push_back(static_cast<int16_t>(z - 50));
    scene.wallX2.push_back(static_cast<int16_t>(x2));
    scene.wallY2.push_back(static_cast<int16_t>(y2 + 50));
    scene.wallZ2.push_back(static_cast<int16_t>(z2 - 50));
    x = x2, y = y2, z = z2, --left;
  }
  scene.wallCount = static_cast<int16_t>(walls + 1);
  BuildVertices(scene);
  return scene;
}

// A slow spin and turn with nothing else moving: the picture repeats every 360 frames.
ViewerState SpinningState() {
  ViewerState state;
  ResetViewerState(state);
  state.spinRate = 1;
  state.turnRate = 1;
  return state;
}

void StartSurface() {
  HeadlessReset();
  headless.maxPolls = std::numeric_limits<int64_t>::max();  // every frame polls the keyboard
  SetScreenMode(9);
}

constexpr int kCycle = 360;

// The lines of each frame of one whole cycle, as the viewer draws them.
struct Cycle {
  std::vector<LineList> frames;
  std::vector<int> counts;
};

Cycle RecordCycle(int walls) {
  StartSurface();
  Scene scene = MapOf(walls);
  ViewerState state = SpinningState();
  Cycle cycle;
  for (int f = 0; f < kCycle; ++f) {
    RunFrame(scene, state);
    cycle.frames.push_back(scene.lineList[state.drawPage]);
    cycle.counts.push_back(scene.lineCount[state.drawPage]);
  }
  return cycle;
}

// Frame f of the replay: erase what frame f - 2 left on this page, draw frame f's lines.
void ReplayFrame(const Cycle& cycle, int64_t f) {
  const int page = static_cast<int>(f % 2);
  SetPages(static_cast<int16_t>(page), static_cast<int16_t>(1 - page));
  if (f >= 2) {
    const int e = static_cast<int>((f - 2) % kCycle);
    const LineList& old = cycle.frames[e];
    for (int i = 0; i < cycle.counts[e]; ++i)
      DrawLine(old.x1[i], old.y1[i], old.x2[i], old.y2[i], 0);
  }
  const int d = static_cast<int>(f % kCycle);
  const LineList& now = cycle.frames[d];
  for (int i = 0; i < cycle.counts[d]; ++i)
    DrawLine(now.x1[i], now.y1[i], now.x2[i], now.y2[i], 14);
}

double MeanLines(const Cycle& cycle) {
  double sum = 0;
  for (int c : cycle.counts) sum += c;
  return sum / kCycle;
}

// One whole frame. Beside its own time it reports the time of the same frames' DrawLine calls
// alone (lines_only_ns) and frame_over_lines, the frame's cost as a multiple of those.
void BM_ViewerFrame(benchmark::State& state) {
  const int walls = static_cast<int>(state.range(0));
  const Cycle cycle = RecordCycle(walls);
  StartSurface();
  Scene scene = MapOf(walls);
  ViewerState viewer = SpinningState();
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunFrame(scene, viewer));
    ++frames;
  }
  const double frameNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(frames);

  StartSurface();
  const auto replayStart = std::chrono::steady_clock::now();
  for (int64_t f = 0; f < frames; ++f) ReplayFrame(cycle, f);
  const double linesNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - replayStart)
          .count() /
      static_cast<double>(frames);

  state.counters["walls"] = walls;
  state.counters["lines_per_frame"] = MeanLines(cycle);
  state.counters["lines_only_ns"] = linesNs;
  state.counters["frame_over_lines"] = frameNs / linesNs;
}
BENCHMARK(BM_ViewerFrame)->Arg(50)->Arg(250)->Arg(500);

// The erase and draw of the same lines with DrawLine alone, as its own timed benchmark.
void BM_ViewerLinesOnly(benchmark::State& state) {
  const int walls = static_cast<int>(state.range(0));
  const Cycle cycle = RecordCycle(walls);
  StartSurface();
  int64_t f = 0;
  for (auto _ : state) ReplayFrame(cycle, f++);
  state.counters["walls"] = walls;
  state.counters["lines_per_frame"] = MeanLines(cycle);
}
BENCHMARK(BM_ViewerLinesOnly)->Arg(50)->Arg(250)->Arg(500);

}  // namespace
