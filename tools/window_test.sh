#!/usr/bin/env bash
# Uses the window program as a person would, on a private Xvfb display of 1600 x 1200 (2.5 times
# the screen): checks -h and -V, the title, the icon and the smallest size, the grid drawn one
# whole scaled pixel a line in full screen and at 900 x 500; then hides the tool window, clicks in
# the black margin (no point placed, the window stays hidden), draws a triangle with four clicks,
# shows the window, types a name too long to save (the title says so, Save writes nothing), a
# name whose save fails (the title shows the failure for a few seconds), then TRI (the title takes
# it), saves, flies through it in 3D and comes back with Q, edits it with E (no terminal: in a
# terminal window), and closes the window from the window manager while the file-name box is
# edited: the closing screen, then a key ends it. A second run closes the window in the 3D view
# (the closing screen), then again (the program ends at once).
# Passes when every picture check holds, TRI.M3D holds exactly the walls clicked, the editor came
# back from 3D with them, nothing was written to standard error and the program exited with 0.
# Usage: window_test.sh [path/to/korvane]. WINDOW_TEST_SHOTS=DIR keeps screenshots in DIR;
# WINDOW_TEST_SIZE=WIDTHxHEIGHT is the size of the drawing part (900x500 by default).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
limit=120

# The whole run lives under one deadline, so that no wait can hang it.
if [ -z "${WINDOW_TEST_INNER:-}" ]; then
  WINDOW_TEST_INNER=1 exec timeout -k 5 "$limit" bash "$0" "$@"
fi

say() { echo "window_test: $*"; }
"$top/tools/packages.sh" xvfb xauth xdotool x11-utils evilwm ||
  { say "needed packages are missing" >&2; exit 2; }
program=$(realpath "${1:-$top/build/korvane}" 2>/dev/null)
if [ -z "$program" ] || [ ! -x "$program" ]; then
  say "no program at ${1:-$top/build/korvane}" >&2
  exit 2
fi
for tool in Xvfb xauth xdotool xprop evilwm; do
  command -v "$tool" >/dev/null || { say "$tool is not installed" >&2; exit 2; }
done
# -h and -V, as the whole command line, are --help and --version, and open no window.
[ "$(env -u DISPLAY "$program" -V)" = "$(env -u DISPLAY "$program" --version)" ] ||
  { say "FAILED: korvane -V differs from --version" >&2; exit 1; }
[ "$(env -u DISPLAY "$program" -h)" = "$(env -u DISPLAY "$program" --help)" ] ||
  { say "FAILED: korvane -h differs from --help" >&2; exit 1; }
# Reading the screen back needs ImageMagick; without it the picture checks are left out.
screen_checks=0
command -v import >/dev/null && screen_checks=1

work=$(mktemp -d)
xvfb=""
korvane=""
manager=""
window=""
cleanup() {
  [ -n "$korvane" ] && kill "$korvane" 2>/dev/null && wait "$korvane" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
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

# shellcheck source=tools/private_display.sh
. "$top/tools/private_display.sh"
start_private_display "$work" 1600x1200x24

mkdir "$work/run"
# The E key's editor records the file it was given, and the terminal window program (found
# first on PATH) the words it was asked to run before it runs them. Korvane runs without a
# terminal (standard input is not one), as from a desktop launcher.
mkdir "$work/bin"
cat >"$work/editor" <<'EDITOR'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/edited"
EDITOR
cat >"$work/bin/x-terminal-emulator" <<'TERMINAL'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/../terminal"
[ "$1" = -e ] && shift && exec "$@"
TERMINAL
chmod +x "$work/editor" "$work/bin/x-terminal-emulator"
# No sound card here: the chain's closing beep must pass without a word on standard error.
(cd "$work/run" && PATH="$work/bin:$PATH" VISUAL="$work/editor" exec "$program" </dev/null \
  >"$work/out" 2>"$work/err") &
korvane=$!

alive() { kill -0 "$korvane" 2>/dev/null; }

wait_for_window Korvane "$korvane"
grep -qx "Mouse found and initialized" "$work/out" || fail "the start-up line is missing"

# The window's size, and the picture's place in it as the back end draws it: the largest whole
# factor of 640 x 480 that fits, centred.
geometry() {
  local g
  g=$(xdotool getwindowgeometry --shell "$window") || fail "no geometry for the window"
  wx=$(sed -n 's/^X=//p' <<<"$g")
  wy=$(sed -n 's/^Y=//p' <<<"$g")
  ww=$(sed -n 's/^WIDTH=//p' <<<"$g")
  wh=$(sed -n 's/^HEIGHT=//p' <<<"$g")
  [ -n "$wx" ] && [ -n "$wy" ] && [ -n "$ww" ] && [ -n "$wh" ] || fail "unreadable geometry: $g"
  scale=$((ww / 640 < wh / 480 ? ww / 640 : wh / 480))
  [ "$scale" -ge 1 ] || scale=1
  px=$((wx + (ww - 640 * scale) / 2))
  py=$((wy + (wh - 480 * scale) / 2))
}
# Waits up to 5 s for the window to be WIDTHxHEIGHT.
expect_size() {
  for ((i = 0; ; i++)); do
    geometry
    [ "${ww}x$wh" = "$1" ] && return 0
    [ $i -ge 50 ] && fail "$2: the window is ${ww}x$wh, not $1"
    sleep 0.1
  done
}
# The middle of canvas pixel x (or row y) on the screen, in the 480-row mode.
sx() { echo $((px + $1 * scale + scale / 2)); }
sy() { echo $((py + $1 * scale + scale / 2)); }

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

# The window as shown, pixel for pixel: every screen pixel of canvas rows 220 to 479 (below the
# tool window) is its canvas pixel's colour, dark-grey grid lines every 10 pixels exactly one
# scaled pixel wide on light grey, and all of the window around the picture is black.
expect_grid() {
  [ "$screen_checks" = 1 ] || return 0
  import -window root -crop "${ww}x$wh+$wx+$wy" +repage -depth 8 "rgb:$work/shown.rgb" \
    2>/dev/null || fail "$1: the screen could not be read"
  python3 - "$work/shown.rgb" "$ww" "$wh" $((px - wx)) $((py - wy)) "$scale" "$1" <<'CHECK' ||
import sys
path, w, h, left, top, k, what = sys.argv[1], *map(int, sys.argv[2:7]), sys.argv[7]
data = open(path, "rb").read()
assert len(data) == w * h * 3, "%s: read %d bytes, not %d" % (what, len(data), w * h * 3)
def at(x, y):
    i = (y * w + x) * 3
    return data[i:i + 3]
black, light, dark = bytes(3), bytes.fromhex("AAAAAA"), bytes.fromhex("555555")
for y in range(h):
    for x in range(w):
        inside = left <= x < left + 640 * k and top <= y < top + 480 * k
        if inside:
            cy = (y - top) // k
            if cy < 220:
                continue
            cx = (x - left) // k
            want = dark if cx % 10 == 0 or cy % 10 == 0 else light
        else:
            want = black
        if at(x, y) != want:
            sys.exit("%s: window pixel (%d, %d) is %s, not %s (scale %d, picture at %d, %d)"
                     % (what, x, y, at(x, y).hex(), want.hex(), k, left, top))
CHECK
    fail "$1"
  say "$1: ${ww}x$wh, picture at scale $scale at ($((px - wx)), $((py - wy))), grid exact"
}

# The icon the window manager is given is the desktop's art, pixel for pixel.
expect_icon() {
  local art
  art=$(dirname "$program")/KORVANE.BMP
  [ -e "$art" ] || fail "no window icon beside the program: $art"
  xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon" 2>/dev/null ||
    fail "the window's icon could not be read"
  python3 - "$work/icon" "$art" <<'CHECK' || fail "the window's icon is not $art"
import struct, sys
values = [int(v) for v in open(sys.argv[1]).read().split("=", 1)[1].replace(",", " ").split()]
bmp = open(sys.argv[2], "rb").read()
offset, = struct.unpack_from("<I", bmp, 10)
width, height, _, bits = struct.unpack_from("<iiHH", bmp, 18)
assert bits == 32, "the art is not a 32-bit bitmap with alpha"
stride = width * 4
want = [width, abs(height)]
for r in range(abs(height)):
    row = abs(height) - 1 - r if height > 0 else r
    for c in range(width):
        b, g, red, a = bmp[offset + row * stride + c * 4:offset + row * stride + c * 4 + 4]
        want.append(a << 24 | red << 16 | g << 8 | b)
got = [v & 0xFFFFFFFF for v in values[:len(want)]]
sys.exit(0 if got == want else "icon %dx%d differs" % (got[0], got[1]))
CHECK
  say "icon: the window shows $(basename "$art")"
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
# Waits up to 5 s for the window's title.
expect_title() {
  local got=""
  for ((i = 0; i < 50; i++)); do
    got=$(xdotool getwindowname "$window" 2>/dev/null)
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the window is titled \"$got\", not \"$1\""
}

# Colours of the palette as shown: 1 blue, 7 light grey, 9 light blue, 0 black.
blue=0000AA grey=AAAAAA light_blue=5555FF black=000000

expect_icon
geometry
# The pointer rests on the tool window, so the cursor stays off the rows the grid checks read.
xdotool mousemove "$(sx 50)" "$(sy 150)"
# (15, 15) lies in the tool window's title strip at its start place, and off the grid lines.
expect_shown 15 15 $blue "the tool window at start-up"
expect_grid "the window at its first size"

# The window keeps to its smallest size, the screen at one window pixel a screen pixel, even
# with no window manager to keep to its hints.
xdotool windowsize "$window" 300 200 || fail "xdotool could not resize the window"
sleep 0.5
expect_size 640x480 "after a resize to 300 x 200"

# Full screen needs a window manager: a small one, without frames, takes the window over.
evilwm --bw 0 >"$work/manager.log" 2>&1 &
manager=$!
for ((i = 0; ; i++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$manager" 2>/dev/null || fail "the window manager ended: $(cat "$work/manager.log")"
  [ $i -ge 50 ] && fail "the window manager did not start within 5 s"
  sleep 0.1
done
# Full screen (Alt+Enter) on 1600 x 1200: the picture at twice the size, black around it.
xdotool key alt+Return || fail "xdotool could not press Alt+Enter"
expect_size 1600x1200 "in full screen"
xdotool mousemove "$(sx 50)" "$(sy 150)"
expect_shown 15 15 $blue "the tool window in full screen"
expect_grid "full screen"
snapshot full-screen
xdotool key alt+Return
expect_size 640x480 "after full screen"

# The drawing part at 900 x 500: the picture at its own size, centred.
size=${WINDOW_TEST_SIZE:-900x500}
xdotool windowsize "$window" "${size%x*}" "${size#*x}" || fail "xdotool could not resize to $size"
expect_size "$size" "after the resize to $size"
xdotool mousemove "$(sx 50)" "$(sy 150)"
expect_shown 15 15 $blue "the tool window at $size"
expect_grid "at $size"

click 320 400 3
expect_shown 15 15 $grey "the canvas after the right click hid the tool window"

# Presses in the black margin left of the picture are not the program's: a left click there would
# land on the picture's edge and start the chain there (TRI.M3D would show it), a right click
# would show the tool window, and a press there released over the picture is no click either.
[ "$px" -gt "$wx" ] || fail "no margin left of the picture at $size"
margin_x=$(((wx + px) / 2))
margin() {  # margin BUTTON: press in the margin; release there, or over the picture with "drag"
  xdotool mousemove "$margin_x" "$(sy 240)" && sleep 0.05 && xdotool mousedown "$1" && sleep 0.1 ||
    fail "xdotool could not press in the margin"
  [ "${2:-}" = drag ] && xdotool mousemove "$(sx 100)" "$(sy 300)" && sleep 0.1
  xdotool mouseup "$1" && sleep 0.15 || fail "xdotool could not release"
}
margin 1
margin 3
margin 1 drag
sleep 0.3
expect_shown 15 15 $grey "the canvas after clicks in the margin"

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

# The file-name box spans (10, 40) to (99, 60) at the window's start place; typing replaces
# what it holds after Backspaces.
name_box() {
  click 54 50 1
  xdotool key --delay 30 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace \
    BackSpace BackSpace BackSpace || fail "xdotool could not press Backspace"
  xdotool type --delay 120 "$1" || fail "xdotool could not type"
  sleep 0.1
  xdotool key Return
  sleep 0.2
}
# Saves a copy of the window's frame and title for the lead to look at, when asked to.
title_shot() {
  [ -n "${WINDOW_TEST_SHOTS:-}" ] || return 0
  xprop -id "$window" WM_NAME _NET_WM_NAME >"$WINDOW_TEST_SHOTS/window_test-$1.title" 2>&1
  snapshot "$1"
}
expect_title Korvane "before a map was named"

# Save takes names of 1 to 7 characters: the title says a longer one cannot be saved, and Save
# writes nothing.
name_box dungeon12
expect_title "Korvane - dungeon12 - name too long: Save and Load take 1 to 7 characters" \
  "after dungeon12 was typed"
title_shot too-long
click 77 107 1
sleep 0.5
ls "$work/run" | grep -qi dungeon && fail "Save wrote a file for dungeon12: $(ls "$work/run")"

# A save that fails (a folder in the way) is in the title for a few seconds, then the title
# names the map again.
mkdir "$work/run/FAIL.M3D"
name_box FAIL
expect_title "Korvane - FAIL.M3D" "after FAIL was typed"
click 77 107 1
failed="Korvane - FAIL.M3D - could not save: Path/File access error"
expect_title "$failed" "after the failed save"
title_shot failed-save
sleep 1.5
[ "$(xdotool getwindowname "$window")" = "$failed" ] || fail "the failure left the title within 2 s"
for ((i = 0; ; i++)); do
  [ "$(xdotool getwindowname "$window")" = "Korvane - FAIL.M3D" ] && break
  [ $i -ge 300 ] && fail "the failure stayed in the title for more than 30 s"
  sleep 0.1
done
say "the failed save was in the title for $((i / 10 + 2)) s or so"

name_box TRI
expect_title "Korvane - TRI.M3D" "after TRI was typed in the file-name box"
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

# E with no terminal: the editor runs in a terminal window, on the file.
xdotool key e
for ((i = 0; ; i++)); do
  [ -e "$work/edited" ] && break
  [ $i -ge 50 ] && fail "the E key did not run the editor within 5 s"
  sleep 0.1
done
[ "$(cat "$work/edited")" = TRI.M3D ] || fail "the editor was given $(cat "$work/edited")"
[ "$(cat "$work/terminal")" = "$(printf -- '-e\n%s\nTRI.M3D' "$work/editor")" ] ||
  fail "the terminal window was asked to run: $(cat "$work/terminal")"
expect_shown $bx $by $light_blue "the marker of the second point after the edit"

# The window manager's close request (evilwm: Ctrl+Alt+Escape) while the file-name box is being
# edited ends the editing and leads to the closing screen, as Escape does (canvas pixel (35, 225)
# lies on the title's light-grey top stroke); a key there ends the program.
closing_screen() {
  expect_shown 15 15 $black "$1"
  expect_shown 35 225 $grey "$1"
  alive || fail "korvane ended at once: $1"
}
close_request() { xdotool key ctrl+alt+Escape || fail "xdotool could not ask to close the window"; }
click 320 400 3
expect_shown 15 15 $blue "the tool window shown after the edit"
click 54 50 1
close_request
closing_screen "the closing screen after the close request"
i=0
while alive; do
  i=$((i + 1))
  [ $i -gt 20 ] && fail "korvane did not end after the closing screen and a key"
  xdotool key space 2>/dev/null
  sleep 0.5
done
wait "$korvane"
status=$?
korvane=""
[ "$status" -eq 0 ] || fail "korvane exited with status $status"
[ -s "$work/err" ] && fail "korvane wrote to standard error"

# In the 3D view a close request ends the view and leads to the closing screen; a second close
# request ends the program at once.
(cd "$work/run" && exec "$program" ABCDEFGtri </dev/null >"$work/out" 2>"$work/err") &
korvane=$!
wait_for_window "Korvane - TRI.M3D" "$korvane"
geometry
xdotool mousemove "$(sx 320)" "$(sy 400)"
expect_shown 15 15 $grey "the second run with TRI.M3D loaded"
click 320 400 3
expect_shown 15 15 $blue "the tool window in the second run"
click 82 77 1
expect_shown 15 15 $black "the 3D view in the second run"
sleep 0.3
close_request
closing_screen "the closing screen after a close request in the 3D view"
close_request
for ((i = 0; ; i++)); do
  alive || break
  [ $i -ge 50 ] && fail "korvane did not end within 5 s of the second close request"
  sleep 0.1
done
wait "$korvane"
status=$?
korvane=""
[ "$status" -eq 0 ] || fail "korvane exited with status $status after the second close request"
[ -s "$work/err" ] && fail "korvane wrote to standard error in the second run"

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
