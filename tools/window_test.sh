#!/usr/bin/env bash
# Uses the window program as a person would, on a private Xvfb display: hides the tool window,
# draws a triangle with four clicks, shows the window, types a name, saves, flies through it in 3D
# and comes back with Q, quits with Escape and a key; passes when TRI.M3D holds exactly the walls
# clicked, the editor came back from 3D with them, and the program exited with 0.
# Usage: window_test.sh [path/to/korvane]. WINDOW_TEST_SHOTS=DIR keeps screenshots in DIR;
# WINDOW_TEST_SIZE=WIDTHxHEIGHT resizes the window first.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
limit=60

# The whole run lives under one deadline, so that no wait can hang it.
if [ -z "${WINDOW_TEST_INNER:-}" ]; then
  WINDOW_TEST_INNER=1 exec timeout -k 5 "$limit" bash "$0" "$@"
fi

say() { echo "window_test: $*"; }
"$top/tools/packages.sh" xvfb xauth xdotool || { say "needed packages are missing" >&2; exit 2; }
program=$(realpath "${1:-$top/build/korvane}" 2>/dev/null)
if [ -z "$program" ] || [ ! -x "$program" ]; then
  say "no program at ${1:-$top/build/korvane}" >&2
  exit 2
fi
for tool in Xvfb xauth xdotool; do
  command -v "$tool" >/dev/null || { say "$tool is not installed" >&2; exit 2; }
done
# Reading the screen back needs ImageMagick; without it the picture checks are left out.
screen_checks=0
command -v import >/dev/null && screen_checks=1

work=$(mktemp -d)
xvfb=""
korvane=""
window=""
cleanup() {
  [ -n "$korvane" ] && kill "$korvane" 2>/dev/null && wait "$korvane" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "gave up: the run took longer than $limit s"' TERM
fail() {
  echo "window_test: FAILED: $*" >&2
  if [ -n "${WINDOW_TEST_SHOTS:-}" ] && [ "$screen_checks" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    import -window root "$WINDOW_TEST_SHOTS/window_test-failed.png" 2>/dev/null &&
      echo "window_test: screen at the failure: $WINDOW_TEST_SHOTS/window_test-failed.png" >&2
  fi
  if [ -s "$work/err" ]; then
    echo "--- korvane's standard error:" >&2
    cat "$work/err" >&2
  fi
  exit 1
}

# A private display with its own cookie. The cookie names no display (Xvfb picks the number), so
# it matches whichever one that is.
cookie=$(mcookie 2>/dev/null || od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
  xauth -q -f "$work/auth" nmerge - 2>/dev/null || fail "xauth could not write the cookie"
export XAUTHORITY="$work/auth"
Xvfb -displayfd 1 -auth "$work/auth" -screen 0 1280x1024x24 -nolisten tcp \
  >"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for ((i = 0; ; i++)); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended at start: $(tail -n 3 "$work/xvfb.log")"
  [ $i -ge 100 ] && fail "Xvfb did not start within 10 s"
  sleep 0.1
done
DISPLAY=:$(tr -dc 0-9 <"$work/display")
export DISPLAY

mkdir "$work/run"
# The chain's closing beep goes to no sound card.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
(cd "$work/run" && exec "$program" >"$work/out" 2>"$work/err") &
korvane=$!

alive() { kill -0 "$korvane" 2>/dev/null; }

# Wait until the window is mapped.
for ((i = 0; ; i++)); do
  window=$(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  alive || fail "korvane ended before its window appeared"
  [ $i -ge 100 ] && fail "no window titled Korvane was mapped within 10 s"
  sleep 0.1
done
grep -qx "Mouse found and initialized" "$work/out" || fail "the start-up line is missing"

# A resized window shows the picture letterboxed, at a scale that need not be whole.
if [ -n "${WINDOW_TEST_SIZE:-}" ]; then
  xdotool windowsize "$window" "${WINDOW_TEST_SIZE%x*}" "${WINDOW_TEST_SIZE#*x}" ||
    fail "xdotool could not resize the window to $WINDOW_TEST_SIZE"
  for ((i = 0; ; i++)); do
    xdotool getwindowgeometry "$window" | grep -q "Geometry: $WINDOW_TEST_SIZE\$" && break
    [ $i -ge 50 ] && fail "the window did not take the size $WINDOW_TEST_SIZE within 5 s"
    sleep 0.1
  done
fi

# The picture is the largest 4:3 rectangle centred in the window, as the back end draws it.
geometry=$(xdotool getwindowgeometry --shell "$window") || fail "no geometry for the window"
wx=$(sed -n 's/^X=//p' <<<"$geometry")
wy=$(sed -n 's/^Y=//p' <<<"$geometry")
ww=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
wh=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
if [ -z "$wx" ] || [ -z "$wy" ] || [ -z "$ww" ] || [ -z "$wh" ]; then
  fail "unreadable geometry: $geometry"
fi
pw=$ww
ph=$((ww * 3 / 4))
if [ $ph -gt "$wh" ]; then
  pw=$((wh * 4 / 3))
  ph=$wh
fi
px=$((wx + (ww - pw) / 2))
py=$((wy + (wh - ph) / 2))
[ "$pw" -ge 640 ] || fail "the picture is ${pw}x$ph, smaller than the 640x480 screen"
if [ $((pw % 640)) -eq 0 ]; then scale=$((pw / 640)); else scale="$pw/640"; fi
say "window ${ww}x$wh at ($wx, $wy), picture ${pw}x$ph at ($px, $py), scale $scale"

# The back end maps picture pixel p to canvas pixel p * 640 / width, rounded down; first() gives
# the first picture pixel of canvas pixel x, and sx and sy the middle of its run on the screen.
first() { echo $((($1 * $2 + $3 - 1) / $3)); }
sx() { echo $((px + ($(first "$1" pw 640) + $(first $(($1 + 1)) pw 640) - 1) / 2)); }
sy() { echo $((py + ($(first "$1" ph 480) + $(first $(($1 + 1)) ph 480) - 1) / 2)); }

# The colour (RRGGBB) shown at canvas pixel (x, y).
shown() {
  import -window root -crop "1x1+$(sx "$1")+$(sy "$2")" +repage -depth 8 \
    -format '%[hex:p{0,0}]' info:- 2>/dev/null
}
# Waits up to 5 s for canvas pixel (x, y) to show the colour; skipped without ImageMagick.
expect_shown() {
  [ "$screen_checks" = 1 ] || return 0
  local got=""
  for ((i = 0; i < 50; i++)); do
    got=$(shown "$1" "$2")
    [ "$got" = "$3" ] && return 0
    alive || fail "korvane ended while waiting for $4"
    sleep 0.1
  done
  fail "$4: canvas pixel ($1, $2) shows ${got:-nothing}, not $3"
}
snapshot() {
  [ -n "${WINDOW_TEST_SHOTS:-}" ] && [ "$screen_checks" = 1 ] || return 0
  import -window root -crop "${ww}x$wh+$wx+$wy" +repage "$WINDOW_TEST_SHOTS/window_test-$1.png" &&
    say "screenshot: $WINDOW_TEST_SHOTS/window_test-$1.png"
}

# A click as a hand makes it: press, hold, release, pause; button 1 left, 3 right.
click() {
  alive || fail "korvane ended before the click at canvas ($1, $2)"
  xdotool mousemove "$(sx "$1")" "$(sy "$2")" || fail "xdotool could not move the pointer"
  sleep 0.05
  xdotool mousedown "$3" || fail "xdotool could not press button $3"
  sleep 0.1
  xdotool mouseup "$3" || fail "xdotool could not release button $3"
  sleep 0.15
}

# Colours of the palette as shown: 1 blue, 7 light grey, 9 light blue, 0 black.
blue=0000AA grey=AAAAAA light_blue=5555FF black=000000
# (15, 15) lies in the tool window's title strip at its start place, and off the grid lines.
xdotool mousemove "$(sx 320)" "$(sy 400)"
if [ "$screen_checks" = 1 ]; then
  expect_shown 15 15 $blue "the tool window at start-up"
else
  sleep 1
fi

click 320 400 3
expect_shown 15 15 $grey "the canvas after the right click hid the tool window"

# A triangle of points off the grid, one near the far corner, so that an error in the pointer's
# scale or offset moves a point.
ax=203 ay=147 bx=611 by=163 cx=317 cy=469
click $ax $ay 1
click $bx $by 1
click $cx $cy 1
click $ax $ay 1
# The third marker lies under the closing wall's edge lines; the second is whole.
expect_shown $bx $by $light_blue "the marker of the second point"

click 320 400 3
expect_shown 15 15 $blue "the tool window shown again by the right click"

# The file-name box spans (10, 40) to (99, 60) at the window's start place.
click 54 50 1
xdotool type --delay 120 TRI || fail "xdotool could not type"
sleep 0.1
xdotool key Return
sleep 0.2
snapshot named

# The Save button spans (55, 95) to (100, 120).
click 77 107 1
for ((i = 0; ; i++)); do
  [ -e "$work/run/TRI.M3D" ] && break
  alive || fail "korvane ended before it saved TRI.M3D"
  [ $i -ge 50 ] && fail "no TRI.M3D within 5 s of the click on Save (folder: $(ls "$work/run"))"
  sleep 0.1
done

# The 3D button spans (65, 65) to (100, 90): fly through the triangle, spinning and turning it,
# then Q brings back the editor with the walls and the window hidden.
click 82 77 1
expect_shown 15 15 $black "the 3D view after the click on 3D"
xdotool key Up Right f || fail "xdotool could not press the viewer's keys"
sleep 0.5
snapshot viewer
xdotool key q
expect_shown 15 15 $grey "the editor after Q, with the window hidden"
expect_shown $bx $by $light_blue "the marker of the second point after the 3D view"

# Escape leads to the closing screen; any key there ends the program.
xdotool key Escape
expect_shown 15 15 $black "the closing screen after Escape"
i=0
while alive; do
  i=$((i + 1))
  [ $i -gt 20 ] && fail "korvane did not end after Escape and a key"
  xdotool key space 2>/dev/null
  sleep 0.5
done
wait "$korvane"
status=$?
korvane=""
[ "$status" -eq 0 ] || fail "korvane exited with status $status"

# Canvas points as map coordinates: x - 320, y - 240, heights -10, CR LF after every line.
number() { if [ "$1" -lt 0 ]; then printf '%d' "$1"; else printf ' %d' "$1"; fi; }
wall() {
  printf '%s,%s,%s,%s,%s,%s\r\n' "$(number $(($1 - 320)))" "$(number $(($2 - 240)))" \
    "$(number -10)" "$(number $(($3 - 320)))" "$(number $(($4 - 240)))" "$(number -10)"
}
{
  printf '3D Map File v1.2\r\n'
  wall $ax $ay $ax $ay
  wall $ax $ay $bx $by
  wall $bx $by $cx $cy
  wall $cx $cy $ax $ay
} >"$work/expected"
if ! cmp -s "$work/expected" "$work/run/TRI.M3D"; then
  echo "--- expected TRI.M3D:" >&2
  od -c "$work/expected" >&2
  echo "--- saved TRI.M3D:" >&2
  od -c "$work/run/TRI.M3D" >&2
  fail "TRI.M3D differs from the walls clicked"
fi
[ "$screen_checks" = 1 ] || say "picture checks left out: ImageMagick's import is not installed"
say "ok (TRI.M3D exact, exit status 0, ${SECONDS} s)"
