#!/usr/bin/env bash
# Measures what the window program costs the machine, on private Xvfb displays with no
# environment variables of its own: the processor time it takes (from /proc, all its threads) and
# how often it wakes (voluntary context switches of all its threads) while the editor idles,
# while the file-name box's caret blinks, while the pointer moves over the canvas, while the tool
# window is dragged and while the 3D view spins, and its resident memory; then the 3D view of a
# 500-wall map spinning on a large display. Prints each figure beside its target. A benchmark:
# the figures depend on the machine.
# Usage: window_speed.sh [path/to/korvane ...]. Given several programs (a build before and after
# a change), each is measured in turn and the table has a column for each.
# WINDOW_SPEED_SCREEN=WIDTHxHEIGHTxDEPTH sets the first display (1280x1024x24: the window at twice
# the size), WINDOW_SPEED_LARGE_SCREEN the large one (2560x1600x24: the window at three times),
# WINDOW_SPEED_SECONDS each measurement's length (5 s by default).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${WINDOW_SPEED_SECONDS:-5}
# shellcheck source=tools/private_display.sh
. "$top/tools/private_display.sh"

say() { echo "window_speed: $*"; }
fail() {
  echo "window_speed: FAILED: $*" >&2
  [ -s "$work/err" ] && { echo "--- korvane's standard error:" >&2; cat "$work/err" >&2; }
  exit 1
}
"$top/tools/packages.sh" xvfb xauth xdotool python3 || { say "needed packages are missing" >&2; exit 2; }
programs=()
for given in "${@:-$top/build/korvane}"; do
  program=$(realpath "$given" 2>/dev/null)
  [ -n "$program" ] && [ -x "$program" ] || { say "no program at $given" >&2; exit 2; }
  programs+=("$program")
done

work=$(mktemp -d)
xvfb=""
korvane=""
stop_all() {
  [ -n "$korvane" ] && kill "$korvane" 2>/dev/null && wait "$korvane" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  korvane="" xvfb=""
}
cleanup() {
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT

# A 500-wall map as the editor makes them: grid-snapped chains of a few walls each, from a fixed
# pseudo-random sequence.
python3 - >"$work/WALLS.M3D" <<'MAP'
import sys
seed = 4242
def nxt(r):
    global seed
    seed = (seed * 1103515245 + 12345) % 2**32
    return (seed >> 16) % r
out = ["3D Map File v1.2"]
x = y = left = 0
for _ in range(500):
    if left == 0:
        x, y, left = nxt(60) * 10 - 300, nxt(44) * 10 - 220, 1 + nxt(8)
    x2 = min(max(x + (nxt(9) - 4) * 10, -320), 319)
    y2 = min(max(y + (nxt(9) - 4) * 10, -240), 239)
    z2 = -nxt(100) if nxt(4) == 0 else -10
    out.append(",".join(("-" if v < 0 else " ") + str(abs(v)) for v in (x, y, -10, x2, y2, z2)))
    x, y, left = x2, y2, left - 1
sys.stdout.write("\r\n".join(out) + "\r\n")
MAP

# start SCREEN ARGUMENT: a fresh display and folder with the sample maps and the 500-wall one,
# and the program started there with the argument; sets the picture's place on the screen.
start() {
  stop_all
  rm -f "$work/display" "$work/auth"
  start_private_display "$work" "$1"
  rm -rf "$work/run"
  mkdir "$work/run"
  cp "$top"/examples/*.M3D "$work/WALLS.M3D" "$work/run/"
  (cd "$work/run" && exec env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER -u SDL_AUDIODRIVER \
    -u SDL_FRAMEBUFFER_ACCELERATION "$program" "$2" >"$work/out" 2>"$work/err") &
  korvane=$!
  wait_for_window 'Korvane.*' "$korvane"
  # The largest whole factor of 640 x 480 that fits, centred.
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
  [ "$scale" -ge 1 ] || scale=1
  left=$((X + (WIDTH - 640 * scale) / 2))
  topy=$((Y + (HEIGHT - 480 * scale) / 2))
  say "$program: window ${WIDTH}x$HEIGHT, picture at scale $scale"
  sleep 2
}
alive() { kill -0 "$korvane" 2>/dev/null; }
sx() { echo $((left + $1 * scale + scale / 2)); }
sy() { echo $((topy + $1 * scale + scale / 2)); }
move() { xdotool mousemove "$(sx "$1")" "$(sy "$2")"; }
click() {  # click X Y BUTTON
  move "$1" "$2"
  sleep 0.05
  xdotool mousedown "$3"
  sleep 0.1
  xdotool mouseup "$3"
  sleep 0.3
}

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # utime + stime of process $1, every thread counted
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || fail "process $1 is gone"
  stat=${stat##*) }
  set -- $stat
  echo $((${12} + ${13}))
}
memory() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }
# Times any of the process's threads gave up the processor of its own accord: its wake-ups.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'; }

# Figures: name, target (percent of a core) and per program its cells.
names=() targets=()
declare -A cells
figure=0
# measure FIGURE TARGET-PERCENT: korvane's and the X server's processor share and korvane's
# wake-ups a second over the measurement, while what the caller started runs.
measure() {
  alive || fail "korvane ended before \"$1\""
  local k0 x0 w0 t0 k1 x1 w1 t1
  k0=$(cpu_ticks "$korvane")
  x0=$(cpu_ticks "$xvfb")
  w0=$(wakeups "$korvane")
  t0=$(date +%s%N)
  sleep "$seconds"
  k1=$(cpu_ticks "$korvane")
  x1=$(cpu_ticks "$xvfb")
  w1=$(wakeups "$korvane")
  t1=$(date +%s%N)
  local share xshare rate
  share=$(awk -v d=$((k1 - k0)) -v t=$((t1 - t0)) -v h="$ticks" 'BEGIN{printf "%.1f", d / h * 1e11 / t}')
  xshare=$(awk -v d=$((x1 - x0)) -v t=$((t1 - t0)) -v h="$ticks" 'BEGIN{printf "%.1f", d / h * 1e11 / t}')
  rate=$(awk -v d=$((w1 - w0)) -v t=$((t1 - t0)) 'BEGIN{printf "%.0f", d * 1e9 / t}')
  local met=""
  awk -v s="$share" -v g="$2" 'BEGIN{exit !(s > g)}' && met=" (NO)"
  names[$figure]=$1
  targets[$figure]="≤ $2 %"
  cells[$figure,$run]="$share %$met, X $xshare %, $rate wake-ups/s"
  figure=$((figure + 1))
  say "$1: $share % of a core (X server $xshare %), $rate wake-ups a second"
}

# Moves the pointer back and forth over the canvas in the background, 60 moves a second: $1 the
# button held (0 none), from canvas (x, y) = ($2, $3), by up to 200 pixels to the right.
sweep() {
  local steps=$((seconds * 60 + 120)) chain=() i x
  for ((i = 0; i < steps; i++)); do
    x=$(($2 + (i % 400 < 200 ? i % 200 : 200 - i % 200)))
    chain+=(mousemove "$(sx "$x")" "$(sy "$3")" sleep 0.0166)
  done
  xdotool "${chain[@]}" &
}

quit() {
  xdotool key Escape
  sleep 0.5
  xdotool key space
  for ((i = 0; i < 50; i++)); do alive || break; sleep 0.1; done
  if alive; then say "korvane did not end after Escape and a key" >&2; fi
}

for ((run = 0; run < ${#programs[@]}; run++)); do
  program=${programs[$run]}
  figure=0
  # The sample tower is loaded at start-up, so the 3D view has walls to spin.
  start "${WINDOW_SPEED_SCREEN:-1280x1024x24}" ABCDEFGtower
  small="${WIDTH}x$HEIGHT at scale $scale"
  measure "Idle editor (tool window hidden)" 2

  click 320 240 3  # shows the tool window
  click 54 50 1    # the file-name box: its caret blinks until Enter
  sleep 1
  measure "Idle editor, caret blinking in the file-name box" 2
  xdotool key Return
  sleep 0.3

  move 200 300
  sleep 0.3
  sweep 0 200 300
  mover=$!
  sleep 1
  measure "Pointer moving over the canvas, 60 moves a second" 10
  wait "$mover"

  click 82 77 1  # 3D
  xdotool key Right Right Right Up
  sleep 1
  measure "3D view of the tower spinning, 60 frames a second" 15
  xdotool key q
  sleep 0.5

  click 320 240 3  # the tool window again
  move 15 15
  xdotool mousedown 1
  sleep 0.2
  sweep 1 15 15
  mover=$!
  sleep 1
  measure "Dragging the tool window, 60 moves a second" 10
  wait "$mover"
  xdotool mouseup 1

  peak=$(($(memory "$korvane" VmHWM) / 1024))
  quit

  # The 500-wall map on the large display.
  start "${WINDOW_SPEED_LARGE_SCREEN:-2560x1600x24}" ABCDEFGwalls
  large="${WIDTH}x$HEIGHT at scale $scale"
  measure "Idle editor, 500 walls, large display" 2
  click 320 240 3  # shows the tool window
  click 82 77 1    # 3D
  xdotool key Right Right Right Up
  sleep 1
  measure "3D view of 500 walls spinning, large display" 10
  xdotool key q
  sleep 0.5
  peak=$((peak > $(memory "$korvane" VmHWM) / 1024 ? peak : $(memory "$korvane" VmHWM) / 1024))
  quit
  names[$figure]="Peak resident memory"
  targets[$figure]="< 40 MB"
  cells[$figure,$run]="$peak MB"
  figure=$((figure + 1))
done
stop_all

echo
echo "On $(nproc) processors (load $(cut -d' ' -f1-3 /proc/loadavg)), the window $small and"
echo "on the large display $large, $seconds s a figure; the X server's share and"
echo "korvane's wake-ups a second beside:"
echo
header="| Figure | Target |" rule="|---|---|"
for ((run = 0; run < ${#programs[@]}; run++)); do
  header+=" ${programs[$run]} |"
  rule+="---|"
done
echo "$header"
echo "$rule"
for ((f = 0; f < figure; f++)); do
  line="| ${names[$f]} | ${targets[$f]} |"
  for ((run = 0; run < ${#programs[@]}; run++)); do line+=" ${cells[$f,$run]:-} |"; done
  echo "$line"
done
