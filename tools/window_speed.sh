#!/usr/bin/env bash
# Measures what the window program costs the machine, on a private Xvfb display with no
# environment variables of its own: the processor time it takes (from /proc, all its threads) while
# the editor idles, while the file-name box's caret blinks, while the pointer moves over the canvas,
# while the tool window is dragged and while the 3D view spins, and its resident memory; prints
# each figure beside its target. A benchmark: the figures depend on the machine.
# Usage: window_speed.sh [path/to/korvane]. WINDOW_SPEED_SCREEN=WIDTHxHEIGHTxDEPTH sets the
# display (1280x1024x24: the window at twice the size); WINDOW_SPEED_SECONDS each measurement's length
# (5 s by default).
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
"$top/tools/packages.sh" xvfb xauth xdotool || { say "needed packages are missing" >&2; exit 2; }
program=$(realpath "${1:-$top/build/korvane}" 2>/dev/null)
[ -n "$program" ] && [ -x "$program" ] || { say "no program at ${1:-$top/build/korvane}" >&2; exit 2; }

work=$(mktemp -d)
xvfb=""
korvane=""
cleanup() {
  [ -n "$korvane" ] && kill "$korvane" 2>/dev/null && wait "$korvane" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_private_display "$work" "${WINDOW_SPEED_SCREEN:-1280x1024x24}"
mkdir "$work/run"
cp "$top"/examples/*.M3D "$work/run/"
# The sample tower is loaded at start-up, so the 3D view has walls to spin.
(cd "$work/run" && exec env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER -u SDL_AUDIODRIVER \
  -u SDL_FRAMEBUFFER_ACCELERATION "$program" ABCDEFGtower >"$work/out" 2>"$work/err") &
korvane=$!
alive() { kill -0 "$korvane" 2>/dev/null; }
wait_for_window 'Korvane.*' "$korvane"

# The picture's place on the screen: the largest whole factor of 640 x 480 that fits, centred.
eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
[ "$scale" -ge 1 ] || scale=1
left=$((X + (WIDTH - 640 * scale) / 2))
topy=$((Y + (HEIGHT - 480 * scale) / 2))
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
say "window ${WIDTH}x$HEIGHT, picture at scale $scale"

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # utime + stime of process $1, every thread counted
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || fail "process $1 is gone"
  stat=${stat##*) }
  set -- $stat
  echo $((${12} + ${13}))
}
memory() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }
# Write calls so far: each present of the window is one write of requests to the X server.
writes() { sed -n 's/^syscw: //p' "/proc/$1/io"; }

rows=()
# measure FIGURE TARGET-PERCENT: the processor share of korvane and of the X server over the
# measurement, while what the caller started runs.
measure() {
  alive || fail "korvane ended before \"$1\""
  local k0 x0 w0 t0 k1 x1 w1 t1
  k0=$(cpu_ticks "$korvane")
  x0=$(cpu_ticks "$xvfb")
  w0=$(writes "$korvane")
  t0=$(date +%s%N)
  sleep "$seconds"
  k1=$(cpu_ticks "$korvane")
  x1=$(cpu_ticks "$xvfb")
  w1=$(writes "$korvane")
  t1=$(date +%s%N)
  local share xshare rss rate
  share=$(awk -v d=$((k1 - k0)) -v t=$((t1 - t0)) -v h="$ticks" 'BEGIN{printf "%.1f", d / h * 1e11 / t}')
  xshare=$(awk -v d=$((x1 - x0)) -v t=$((t1 - t0)) -v h="$ticks" 'BEGIN{printf "%.1f", d / h * 1e11 / t}')
  rss=$(($(memory "$korvane" VmRSS) / 1024))
  rate=$(awk -v d=$((w1 - w0)) -v t=$((t1 - t0)) 'BEGIN{printf "%.0f", d * 1e9 / t}')
  local met=yes
  awk -v s="$share" -v g="$2" 'BEGIN{exit !(s > g)}' && met=NO
  rows+=("| $1 | $share % | ≤ $2 % | $met | $rate | $xshare % | $rss MB |")
  say "$1: $share % of a core (X server $xshare %), $rate writes a second, resident $rss MB"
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

sleep 2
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
measure "Pointer moving over the canvas" 10
wait "$mover"

click 82 77 1  # 3D
xdotool key Right Right Right Up
sleep 1
measure "3D view spinning, 60 frames a second" 15
xdotool key q
sleep 0.5

click 320 240 3  # the tool window again
move 15 15
xdotool mousedown 1
sleep 0.2
sweep 1 15 15
mover=$!
sleep 1
measure "Dragging the tool window" 10
wait "$mover"
xdotool mouseup 1

peak=$(($(memory "$korvane" VmHWM) / 1024))
met=yes
[ "$peak" -lt 40 ] || met=NO
xdotool key Escape
sleep 0.5
xdotool key space
for ((i = 0; i < 50; i++)); do alive || break; sleep 0.1; done
if alive; then say "korvane did not end after Escape and a key" >&2; fi

echo
echo "On $(nproc) processors, a ${WIDTH}x$HEIGHT window at scale $scale, $seconds s a figure; writes"
echo "to the X server a second (one per present) and the server's own share beside:"
echo
echo "| Figure | Korvane | Target | Met | Writes a second | X server | Resident |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo "| Peak resident memory | $peak MB | < 40 MB | $met | | | |"
