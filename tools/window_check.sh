#!/bin/sh
# Runs the window program on a private Xvfb display, ends it with Escape and a key, and fails
# unless it opened its window and exited with status 0. Usage: window_check.sh [path/to/korvane]
set -u
program=$(realpath "${1:-$(dirname "$0")/../build/korvane}")
[ -x "$program" ] || { echo "window_check: no program at $program" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "window_check: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=""
korvane=""
cleanup() {
  [ -n "$korvane" ] && kill "$korvane" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "window_check: $*" >&2; cat "$work/err" 2>/dev/null >&2; exit 1; }

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1)); [ $i -gt 100 ] && fail "Xvfb did not start"; sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

mkdir "$work/run"
(cd "$work/run" && exec "$program" >"$work/out" 2>"$work/err") &
korvane=$!
window=""
i=0
while [ -z "$window" ]; do
  i=$((i + 1)); [ $i -gt 100 ] && fail "no window titled Korvane appeared"
  kill -0 "$korvane" 2>/dev/null || fail "korvane ended before its window opened"
  sleep 0.1
  window=$(xdotool search --name '^Korvane$' 2>/dev/null | head -n 1)
done
grep -q "Mouse found and initialized" "$work/out" || fail "start-up line missing"

# Keys go to the window under the pointer (no window manager). Escape reaches the exit screen;
# any key then ends the program. Keep pressing a key until it has gone.
sleep 1
xdotool mousemove --window "$window" 300 300 key Escape
i=0
while kill -0 "$korvane" 2>/dev/null; do
  i=$((i + 1)); [ $i -gt 20 ] && fail "korvane did not end after Escape and a key"
  sleep 0.5
  xdotool key space 2>/dev/null
done
wait "$korvane"
status=$?
korvane=""
[ "$status" -eq 0 ] || fail "korvane exited with status $status"
echo "window_check: ok"
