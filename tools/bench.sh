#!/usr/bin/env bash
# Builds the benchmarks optimised (-O2, no debug checks), runs each one several times and prints
# the median of each figure as a ratio to the reference timed beside it in the same run. The
# repetitions are $KORVANE_BENCH_REPETITIONS (5 unless set). Extra arguments go to korvane_bench
# (for instance --benchmark_filter=DrawLine, or --benchmark_repetitions=N, which wins). The build
# folder is build-bench, or $KORVANE_BENCH_BUILD.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BENCH_BUILD:-$top/build-bench}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvane_bench korvane-headless >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The benchmarks make their map folder under TMPDIR; SDL needs no display.
TMPDIR=$scratch SDL_VIDEODRIVER=dummy "$build/bench/korvane_bench" \
  --benchmark_repetitions="${KORVANE_BENCH_REPETITIONS:-5}" \
  --benchmark_out="$scratch/result.json" --benchmark_out_format=json "$@"

# Which sources were measured: the commit, and the files changed since it.
source_state=$(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo "unknown")
changed=$(git -C "$top" status --porcelain --untracked-files=no 2>/dev/null | awk '{print $2}' |
  tr '\n' ' ')
[ -n "$changed" ] && source_state="$source_state, with uncommitted changes in: $changed"

python3 - "$scratch/result.json" "$source_state" <<'EOF'
import json, os, sys

data = json.load(open(sys.argv[1]))
# With repetitions, the figures are the medians Google Benchmark reports (each counter's median
# over the repetitions); a single run has no aggregates and stands for itself.
runs, medians, repetitions = {}, {}, 1
for b in data["benchmarks"]:
    if b.get("error_occurred"):
        continue
    name = b.get("run_name", b["name"]).replace("/manual_time", "")
    repetitions = max(repetitions, b.get("repetitions", 1))
    if b.get("run_type", "iteration") == "iteration":
        runs[name] = b
    elif b.get("aggregate_name") == "median":
        medians[name] = b
runs.update(medians)

unit_ns = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def own_ns(b):
    return b.get("subject_ns", b["real_time"] * unit_ns[b["time_unit"]])

def show(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    return "%.1f us" % (ns / 1e3)

rows = []  # figure, korvane, reference, ref time, ratio text, target text, met

def row(figure, name, ref, ref_label, mode="cost", target=None):
    """mode cost: korvane time / reference time; speedup: reference / korvane."""
    b = runs.get(name)
    if b is None or ref + "_ns" not in b:
        return
    k, r = own_ns(b), b[ref + "_ns"]
    ratio = r / k if mode == "speedup" else k / r
    text = ("%.2fx faster" if mode == "speedup" else "%.2fx") % ratio
    met = ""
    if target is not None:
        ok = ratio >= target if mode == "speedup" else ratio <= target
        met = "yes" if ok else "NO"
        target = (">= %.2fx faster" if mode == "speedup" else "<= %.2fx") % target
    rows.append((figure, show(k), ref_label, show(r), text, target or "", met))

lines = {"random": "1000 random lines", "horizontal": "240 full-width lines",
         "vertical": "320 full-height lines", "styled": "1000 random lines, style 4681"}
for key, label in lines.items():
    name = "BM_DrawLine/" + key
    row("DrawLine, " + label, name, "sdl",
        "SDL2 software renderer" + (" (solid)" if key == "styled" else ""),
        "speedup", 1.2 if key == "random" else None)
    row("DrawLine, " + label, name, "store", "one store per pixel")
far = "BM_DrawLineFarEnd"
row("DrawLine, 1000 lines with an end at +-30000", far, "visible", "their visible parts alone",
    "cost", 2.0)
row("DrawLine, 1000 lines with an end at +-30000", far, "sdl", "SDL2 software renderer", "speedup")
row("DrawLine, 1000 lines with an end at +-30000", far, "store", "one store per visible pixel")
row("FillBox of the whole screen", "BM_FillBoxScreen", "memset", "memset of 640*480 bytes",
    "cost", 2.0)
row("FloodFill of the whole screen", "BM_FloodFillScreen", "memset", "memset of 640*480 bytes",
    "cost", 4.0)
for walls in (50, 250, 500):
    b = runs.get("BM_ViewerFrame/%d" % walls)
    if b is None:
        continue
    k, r = own_ns(b), b["lines_only_ns"]
    target = walls == 500
    rows.append(("Viewer frame, %d walls" % walls, show(k), "its lines erased and drawn alone",
                 show(r), "%.2fx" % (k / r), "<= 1.25x" if target else "",
                 ("yes" if k / r <= 1.25 else "NO") if target else ""))
row("Exit screen (8 texts)", "BM_ExitScreenText", "heavy_title", "the heavy title alone")
row("Exit screen (8 texts)", "BM_ExitScreenText", "screen_memset", "memset of the screen")
row("RedrawToolWindow", "BM_RedrawToolWindow", "screen_memset", "memset of the screen")
row("LoadMap, 500 walls", "BM_LoadMap500", "drawing_only", "its drawing alone")
row("SaveMap, 500 walls", "BM_SaveMap500", "plain_calls",
    "the same bytes by plain calls (one write, fsync, rename)")
b = runs.get("BM_StartupProcess")
if b is not None:
    first, fail, true = b["first_poll_ns"], b["usage_failure_ns"], b["bin_true_ns"]
    rows.append(("Start-up to the first poll (process)", show(first), "/bin/true", show(true),
                 "%.2fx" % (first / true), "< 20 ms", "yes" if first < 20e6 else "NO"))
    rows.append(("Start-up to the first poll (process)", show(first),
                 "same program, refusing its command line", show(fail), "%.2fx" % (first / fail),
                 "", ""))
    rows.append(("Start, Escape, exit screen, key (process)", show(own_ns(b)),
                 "ending at the first poll", show(first), "%.2fx" % (own_ns(b) / first), "", ""))

b = runs.get("BM_StartupManyMaps")
if b is not None:
    many, few = own_ns(b), b["four_maps_ns"]
    rows.append(("Start-up and quit (process), 10,000 maps in the folder", show(many),
                 "the same in a folder of four maps", show(few), "%.2fx" % (many / few),
                 "< 20 ms", "yes" if many < 20e6 else "NO"))

head = ("Figure", "Korvane", "Reference", "Reference time", "Ratio", "Target", "Met")
print()
print("Side by side in one run on %d processors (%s), %s; sources %s" % (
    len(os.sched_getaffinity(0)), data["context"].get("date", ""),
    "median of %d repetitions" % repetitions if repetitions > 1 else "one repetition",
    sys.argv[2]))
print()
print("| " + " | ".join(head) + " |")
print("|" + "|".join("---" for _ in head) + "|")
for r in rows:
    print("| " + " | ".join(r) + " |")
EOF
