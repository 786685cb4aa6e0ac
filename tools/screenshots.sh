#!/usr/bin/env bash
# Writes the README screenshots to docs/ from scripted korvane-headless sessions on the sample maps.
# Usage: tools/screenshots.sh [PATH-TO-korvane-headless]   (builds it when no path is given)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
docs="$top/docs"

if [ $# -ge 1 ]; then
  headless=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  "$top/tools/packages.sh" g++ cmake make libpng-dev
  # A folder of its own with only the headless program, so no window or test libraries are needed.
  cmake -S "$top" -B "$top/build-screenshots" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_WINDOW=OFF -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
  cmake --build "$top/build-screenshots" -j"$(nproc)" --target korvane-headless
  headless="$top/build-screenshots/korvane-headless"
fi
[ -x "$headless" ] || { echo "screenshots.sh: no program at $headless" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/maps" "$work/shots"
cp "$top"/examples/*.M3D "$work/maps/"

# A turn of the editor's main loop polls about ten times, so a click is held for 12 polls; in
# the 3D view every frame polls the keyboard once, so "hold N" lets N frames pass.
click() {  # click X Y [left|right]
  local button=${3:-left}
  printf 'move %s %s\npress %s\nhold 12\nrelease %s\nhold 12\n' "$1" "$2" "$button" "$button"
}
show_window() { click 600 400 right; }
quit() { printf 'key \\e\nhold 10\n%bkey x\n' "${1:-}"; }

session() {  # session NAME MAP: runs the script on stdin with MAP loaded from the command line
  local name=$1 map=$2
  cat >"$work/$name.txt"
  if ! (cd "$work/maps" && "$headless" --script "$work/$name.txt" --shots "$work/shots" \
    --clock '2024-01-01 12:00:00.00' -- "ABCDEFG$map" >/dev/null); then
    echo "screenshots.sh: the $name session failed" >&2
    exit 1
  fi
}

# The editor with the maze loaded, the tool window shown and the maze picked in the file list;
# then the closing screen.
{
  show_window
  click 40 149
  printf 'move 300 300\nhold 3\nshot editor\n'
  quit 'shot exit\n'
} | session editor maze

# The tower, spun and turned for a few frames in the 3D view.
{
  show_window
  printf 'move 82 77\npress left\nhold 12\nrelease left\nhold 2\n'
  printf 'scan 72\nhold 1\nscan 77\nhold 18\nshot viewer\nkey q\nhold 5\n'
  quit
} | session viewer tower

mkdir -p "$docs"
for name in editor viewer exit; do
  [ -s "$work/shots/$name.png" ] || { echo "screenshots.sh: no $name shot" >&2; exit 1; }
  cp "$work/shots/$name.png" "$docs/$name.png"
done
# A close-up of the tool window at (5, 10), 100 x 200, with a little of the canvas around it,
# each pixel shown as 2 x 2.
if command -v convert >/dev/null 2>&1; then
  convert "$work/shots/editor.png" -crop 111x211+0+5 +repage -scale 200% -strip \
    -define png:exclude-chunks=date,time "$docs/tool_window.png"
else
  echo "screenshots.sh: ImageMagick's convert is missing; docs/tool_window.png left as it was" >&2
fi
echo "Wrote the screenshots to $docs"
