#!/usr/bin/env bash
# Measures the web build beside the native program: the same 10,000-frame 3D session of a
# 500-wall map in korvane-headless natively, as WebAssembly under Node and in the page with
# ?script= (targets: at most 2x), the size of the page's files (target: under 2 MB), the
# processor time of headless Chromium (all its processes) with the editor idle (target: 1.5 % of
# one core) and with the map's 3D view spinning, beside the window program's on a private
# display (target: at most twice the window's). The programs are built -O2.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/packages.sh" g++ cmake make python3 libpng-dev libsdl2-dev emscripten nodejs node-acorn \
  chromium xvfb xauth xdotool
command -v npm >/dev/null || "$top/tools/packages.sh" npm

native=$top/build-web-bench
cmake -S "$top" -B "$native" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
cmake --build "$native" -j8 --target korvane-headless korvane >/dev/null
"$top/tools/web.sh" --build-only korvane-headless-node >/dev/null
(cd "$top/tests/web" && npm ci --no-audit --no-fund >/dev/null)

scratch=$(mktemp -d)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "web_bench: FAILED: $*" >&2
  exit 1
}
cp "$top"/resources/* "$scratch/"

python3 - "$scratch" "$native/korvane-headless" "$top/build-web" <<'EOF'
import json, os, random, subprocess, sys, time

scratch, native, web = sys.argv[1:4]

# 500 walls in chains across the canvas, from a fixed seed.
rng = random.Random(500)
lines = ["3D Map File v1.2"]
while len(lines) <= 500:
    x, y = rng.randrange(-300, 300, 10), rng.randrange(-220, 220, 10)
    for _ in range(rng.randrange(1, 9)):
        x2 = max(-310, min(310, x + rng.randrange(-40, 41, 10)))
        y2 = max(-230, min(230, y + rng.randrange(-40, 41, 10)))
        z2 = -rng.randrange(100) if rng.randrange(4) == 0 else -10
        lines.append(",".join("%s%d" % (" " if v >= 0 else "-", abs(v))
                              for v in (x, y, -10, x2, y2, z2)))
        x, y = x2, y2
lines = lines[:501]
with open(os.path.join(scratch, "BENCH.M3D"), "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode())

def click(x, y, button="left"):
    return ["move %d %d" % (x, y), "press " + button, "hold 12", "release " + button, "hold 12"]

# The map from the command line, the tool window shown, the 3D button; then spinning and flying
# for 10,000 frames (the viewer polls the keyboard once a frame), and back.
script = (click(600, 400, "right") + click(95, 78) + ["hold 30", "scan 75", "key FF", "hold 10000",
          "key Q", "hold 30", "key \\e", "hold 1", "key x"])
with open(os.path.join(scratch, "script"), "w") as f:
    f.write("\n".join(script) + "\n")

def best(command, runs=5):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, cwd=scratch, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return min(times)

arguments = ["--script", "script", "--", "ABCDEFGBENCH"]
native_s = best([native] + arguments)
with open(os.path.join(scratch, "native_seconds"), "w") as f:
    f.write("%.6f\n" % native_s)
wasm_s = best(["node", "--no-experimental-fetch", os.path.join(web, "node", "korvane-headless.js")]
              + arguments)
ratio = wasm_s / native_s
print("10,000-frame 3D session, 500 walls: native %.3f s, WebAssembly under Node %.3f s: %.2fx "
      "(target <= 2x: %s)" % (native_s, wasm_s, ratio, "yes" if ratio <= 2 else "NO"))

# Every file the page is made of: those the service worker keeps, and the worker itself.
page = [n for n in open(os.path.join(web, "korvane_offline.txt")).read().split("\n") if n]
page.append("korvane_worker.js")
size = sum(os.path.getsize(os.path.join(web, n)) for n in page)
print("The page's files with its service worker: %d files, %.0f KB (target < 2 MB: %s)" % (
    len(page), size / 1024, "yes" if size < 2 * 1024 * 1024 else "NO"))
EOF

# The window beside the page: the same map's 3D view spinning in the window program on a private
# 1024 x 768 display (the picture at factor 1, as in the page's 1024 x 768 tab).
# shellcheck source=tools/private_display.sh
. "$top/tools/private_display.sh"
mkdir "$scratch/x"
start_private_display "$scratch/x" 1024x768x24
(cd "$scratch" && exec env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER -u SDL_AUDIODRIVER \
  "$native/korvane" ABCDEFGBENCH >/dev/null 2>&1) &
program=$!
wait_for_window 'Korvane.*' "$program" || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
[ "$scale" -ge 1 ] || scale=1
click() {  # click X Y BUTTON, in screen pixels
  xdotool mousemove $((X + (WIDTH - 640 * scale) / 2 + $1 * scale)) \
    $((Y + (HEIGHT - 480 * scale) / 2 + $2 * scale))
  sleep 0.05
  xdotool mousedown "$3"
  sleep 0.1
  xdotool mouseup "$3"
  sleep 0.3
}
sleep 1
click 600 400 3
click 95 78 1
sleep 0.5
xdotool key Right Right Right Up
sleep 1
ticks() { local stat; stat=$(cat "/proc/$program/stat") || fail "the window program ended"
  stat=${stat##*) }; set -- $stat; echo $((${12} + ${13})); }
hz=$(getconf CLK_TCK)
xticks() { sed 's/.*) //' "/proc/$xvfb/stat" | awk '{print $12 + $13}'; }
for run in 1 2 3; do  # three measurements: the machine is shared
  t0=$(date +%s%N)
  k0=$(ticks)
  x0=$(xticks)
  sleep 10
  k1=$(ticks)
  x1=$(xticks)
  t1=$(date +%s%N)
  awk -v k=$((k1 - k0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) -v h="$hz" \
    'BEGIN{printf "%.2f %.2f\n", k / h * 1e11 / t, x / h * 1e11 / t}'
done | sort -n | sed -n 2p | awk '{
  printf "3D view of BENCH spinning in the window: %s %% of one core (the X server %s %%), median of 3\n", $1, $2}'
xdotool key q
sleep 0.3
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null || true
program=""

node "$top/tools/web_page_speed.js" 10 "$scratch" BENCH
