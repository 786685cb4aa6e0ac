#!/usr/bin/env bash
# Builds the benchmarks optimised as the README states (-O2, no debug checks), and once more with
# -fno-omit-frame-pointer, whose other code layout moves the pixel loops' speed; runs each figure
# several times and prints the median of each as a ratio to the reference timed beside it in the
# same run, as the README's Markdown table. The line, fill and viewer targets are checked in both
# builds and the worse is shown. The repetitions are $KORVANE_BENCH_REPETITIONS (5 unless set).
# Extra arguments go to korvane_bench (for instance --benchmark_filter=DrawLine). The build
# folders are build-bench and build-bench-fp, or $KORVANE_BENCH_BUILD and that name with -fp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BENCH_BUILD:-$top/build-bench}
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
configure() {  # configure FOLDER FLAGS
  cmake -S "$top" -B "$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$2" \
    -DCMAKE_C_FLAGS_RELEASE="$2" -DKORVANE_TESTS=OFF >/dev/null
  cmake --build "$1" -j"$jobs" --target korvane_bench korvane-headless >/dev/null
}
configure "$build" "-O2 -DNDEBUG"
configure "$build-fp" "-O2 -DNDEBUG -fno-omit-frame-pointer"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# The benchmarks make their map folder under TMPDIR; SDL needs no display.
run() {  # run FOLDER RESULT ARGS...
  local folder=$1 result=$2
  shift 2
  TMPDIR=$scratch SDL_VIDEODRIVER=dummy "$folder/bench/korvane_bench" \
    --benchmark_repetitions="${KORVANE_BENCH_REPETITIONS:-5}" \
    --benchmark_out="$result" --benchmark_out_format=json "$@" >&2
}
run "$build" "$scratch/result.json" "$@"
run "$build-fp" "$scratch/result-fp.json" \
  --benchmark_filter='BM_DrawLine/random|BM_FloodFillScreen|BM_ViewerSession' "$@"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Which sources were measured: the commit, and the files changed since it.
source_state=$(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo "unknown")
changed=$(git -C "$top" status --porcelain --untracked-files=no 2>/dev/null | awk '{print $2}' |
  tr '\n' ' ')
[ -n "$changed" ] && source_state="$source_state, with uncommitted changes in: $changed"

python3 - "$scratch/result.json" "$scratch/result-fp.json" "$source_state" "$load_before" \
  "$load_after" <<'EOF'
import json, os, sys

def load(path):
    """The medians Google Benchmark reports (each counter's median over the repetitions); a
    single run has no aggregates and stands for itself."""
    data = json.load(open(path))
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
    return data, runs, repetitions

data, runs, repetitions = load(sys.argv[1])
_, runs_fp, _ = load(sys.argv[2])
unit_ns = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def own_ns(b):
    return b.get("subject_ns", b["real_time"] * unit_ns[b["time_unit"]])

def show(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    return "%.1f µs" % (ns / 1e3)

rows = []  # figure, korvane, reference with its time, ratio, target, met

def row(figure, name, ref, ref_label, mode="cost", target=None, both=False):
    """mode cost: korvane time / reference time; speedup: reference / korvane. With both, the
    figure is taken from each build and the worse of the two is shown."""
    choices = []
    for label, table in (("", runs), (" (frame-pointer build)", runs_fp)) if both else (("", runs),):
        b = table.get(name)
        if b is None or ref + "_ns" not in b:
            continue
        k, r = own_ns(b), b[ref + "_ns"]
        choices.append((r / k if mode == "speedup" else k / r, k, r, label))
    if not choices:
        return
    ratio, k, r, label = (min if mode == "speedup" else max)(choices)
    text = ("%.2f× faster" if mode == "speedup" else "%.2f×") % ratio
    met = ""
    if target is not None:
        ok = ratio >= target if mode == "speedup" else ratio <= target
        met = "met" if ok else "missed"
        target = ("≥ %.2g× faster" if mode == "speedup" else "≤ %.2g×") % target
    rows.append((figure + label, show(k), "%s, %s" % (ref_label, show(r)), text, target or "", met))

def absolute(figure, ns, ref_label, ref_ns, limit_ns):
    rows.append((figure, show(ns), "%s, %s" % (ref_label, show(ref_ns)), "%.2f×" % (ns / ref_ns),
                 "< %s" % show(limit_ns), "met" if ns < limit_ns else "missed"))

row("1000 random lines", "BM_DrawLine/random", "sdl", "SDL2's software renderer", "speedup", 2.0,
    both=True)
row("1000 random lines", "BM_DrawLine/random", "store", "one store per pixel", "cost", 1.6,
    both=True)
row("240 full-width lines", "BM_DrawLine/horizontal", "sdl", "SDL2's software renderer", "speedup")
row("320 full-height lines", "BM_DrawLine/vertical", "sdl", "SDL2's software renderer", "speedup")
row("320 full-height lines", "BM_DrawLine/vertical", "store", "one store per pixel")
row("1000 random lines, style 4681", "BM_DrawLine/styled", "sdl",
    "SDL2's software renderer (solid)", "speedup")
row("1000 lines with an end at ±30000", "BM_DrawLineFarEnd", "visible",
    "their visible parts alone", "cost", 2.0)
row("FillBox of the whole screen", "BM_FillBoxScreen", "memset", "memset of the screen", "cost",
    2.0)
row("FloodFill of the whole screen", "BM_FloodFillScreen", "memset", "memset of the screen",
    "cost", 1.5, both=True)
for walls in (500, 250, 50):
    b = runs.get("BM_ViewerFrame/%d" % walls)
    if b is not None:
        k, r = own_ns(b), b["lines_only_ns"]
        target = walls == 500
        rows.append(("3D frame, %d walls" % walls, show(k),
                     "its lines erased and drawn alone, %s" % show(r), "%.2f×" % (k / r),
                     "≤ 1.25×" if target else "", ("met" if k / r <= 1.25 else "missed")
                     if target else ""))
row("3D session of 500 walls, 10,000 frames (process)", "BM_ViewerSession", "plain_c",
    "the same frames as a plain C program", "cost", 0.6, both=True)
row("Closing screen (heavy size-20 title)", "BM_ExitScreenText", "heavy_title",
    "the heavy title alone")
row("Redraw of the tool window", "BM_RedrawToolWindow", "screen_memset", "memset of the screen")
row("Loading a 500-wall map", "BM_LoadMap500", "drawing_only", "its drawing alone")
row("Saving a 500-wall map", "BM_SaveMap500", "plain_calls",
    "the same bytes by plain calls (one write, fsync, rename)")
b = runs.get("BM_StartupProcess")
if b is not None:
    first, true = b["first_poll_ns"], b["bin_true_ns"]
    rows.append(("Start-up to the first poll (headless process)", show(first),
                 "/bin/true, %s" % show(true), "%.2f×" % (first / true), "≤ 3×",
                 "met" if first / true <= 3 else "missed"))
    absolute("Start-up to the first poll (headless process)", first, "/bin/true", true, 20e6)
b = runs.get("BM_StartupManyMaps")
if b is not None:
    row("Start-up and quit with 10,000 maps in the folder", "BM_StartupManyMaps", "no_maps",
        "the same in a folder of no maps", "cost", 3.0)
    absolute("Start-up and quit with 10,000 maps in the folder", own_ns(b),
             "the same in a folder of no maps", b["no_maps_ns"], 20e6)

print()
print("`tools/bench.sh`: the median of %s on %d processors (%s), load average %s before and "
      "%s after; sources %s" % (
          "%d repetitions" % repetitions if repetitions > 1 else "one repetition",
          len(os.sched_getaffinity(0)), data["context"].get("date", ""), sys.argv[4], sys.argv[5],
          sys.argv[3]))
print()
head = ("Figure", "Korvane", "Reference", "Ratio", "Target", "Met")
print("| " + " | ".join(head) + " |")
print("|" + "|".join("---" for _ in head) + "|")
for r in rows:
    print("| " + " | ".join(r) + " |")
EOF
