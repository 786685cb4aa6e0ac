#!/usr/bin/env bash
# korvane-export's formats checked by the tools of their fields, and its bad inputs: SVG drawn
# by rsvg-convert and the PNG are the canvas of korvane-headless pixel for pixel, assimp reads
# one line (or quad) per wall of the OBJ and glTF files, gltf-validator finds nothing, the link
# unpacks with zlib to the map's walls; missing, special and unreadable maps, unwritable and
# failing outputs end with a message, status 1 and no file left behind.
# Usage: tools/export_test.sh BUILD-FOLDER (with korvane-export, korvane-headless and the tests'
# fault shim built in it).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
exporter=$build/korvane-export
headless=$build/korvane-headless
shim=$build/tests/libkorvane_fault_shim.so
validator=$top/tests/web/node_modules/gltf-validator
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

ok() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}
check() {  # check WHAT COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then ok; else fail "$what"; fi
}

if [ ! -d "$validator" ]; then
  (cd "$top/tests/web" && npm ci --no-audit --no-fund >/dev/null) || fail "npm ci in tests/web"
fi

# Maps: the samples; 500 walls drawn as chains; zero-length walls, walls past the canvas's edges
# and at the ends of the 16-bit range, markers overlapping, heights that differ along a wall.
maps=$work/maps
mkdir -p "$maps"
cp "$top"/examples/*.M3D "$maps"/
python3 - "$maps" <<'PY'
import random, sys
folder = sys.argv[1]
def save(name, walls):
    with open(folder + '/' + name, 'wb') as f:
        f.write(b'3D Map File v1.2\r\n')
        for w in walls:
            f.write((','.join(('' if v < 0 else ' ') + str(v) for v in w) + '\r\n').encode())
r = random.Random(500)
walls, x, y = [], 0, 0
while len(walls) < 500:
    if not walls or r.randrange(12) == 0:
        x, y = r.randrange(-300, 300), r.randrange(-220, 220)
        walls.append((x, y, -10, x, y, -10))
    else:
        nx, ny = r.randrange(-300, 300), r.randrange(-220, 220)
        walls.append((x, y, -10, nx, ny, r.choice((-10, 20))))
        x, y = nx, ny
save('BIG.M3D', walls)
save('EDGES.M3D', [(0, 0, -10, 0, 0, -10), (0, 0, -10, 3, 2, -10), (3, 2, -10, 0, 0, -10),
                   (-320, -240, -10, 319, 239, 40), (-330, 100, -10, 330, 110, -10),
                   (300, -250, 0, 320, 250, 0), (-32768, -32768, -32768, 32767, 32767, 32767),
                   (100, 100, -10, 100, 100, 60), (-100, 50, 5, -40, 50, -5)])
save('EMPTY.M3D', [])
PY
names="HOUSE MAZE TOWER BIG EDGES EMPTY"

# The canvas as korvane-headless shows it after loading the map named on its command line.
shoot() {  # shoot NAME: writes $work/NAME.shot.png
  local folder=$work/shot-$1
  mkdir -p "$folder"
  cp "$maps/$1.M3D" "$folder/"
  printf 'hold 5\nshot canvas\nkey \\e\nhold 1\nkey x\n' >"$folder/script"
  (cd "$folder" && "$headless" --script script -- "ABCDEFG$1" >/dev/null 2>&1)
  cp "$folder/canvas.png" "$work/$1.shot.png"
}
same_pixels() {  # same_pixels A.png B.png: every pixel equal
  local differ
  differ=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differ" = "0" ] || { echo "$1 and $2 differ in $differ pixels"; return 1; }
}
# The counts a reader of the 3D files must find: walls of non-zero length, and of those the ones
# whose ends differ in the plan (each a quad, two triangles).
counts() {
  python3 - "$1" <<'PY'
import sys
lines = quads = 0
for line in open(sys.argv[1], 'rb').read().decode().split('\r\n')[1:]:
    if not line:
        continue
    x1, y1, z1, x2, y2, z2 = map(int, line.split(','))
    if (x1, y1, z1) != (x2, y2, z2):
        lines += 1
        quads += (x1, y1) != (x2, y2)
print(lines, quads)
PY
}
assimp_counts() {  # assimp_counts FILE: "LINES TRIANGLES" as assimp info reports its meshes
  assimp info "$1" 2>/dev/null | python3 -c '
import re, sys
lines = triangles = 0
for m in re.finditer(r"\[(\d+) / \d+ / (\d+) \| (\w+)\]", sys.stdin.read()):
    if m.group(3) == "line": lines += int(m.group(2))
    if m.group(3) == "triangle": triangles += int(m.group(2))
print(lines, triangles)'
}
validate() {  # validate FILE.gltf: no error, no warning
  local report
  report=$(NODE_PATH=$top/tests/web/node_modules node -e '
    const validator = require("gltf-validator");
    const bytes = new Uint8Array(require("fs").readFileSync(process.argv[1]));
    validator.validateBytes(bytes).then(r => console.log(r.issues.numErrors + " " +
      r.issues.numWarnings + " " + JSON.stringify(r.issues.messages)));' "$1")
  [ "${report%% \[*}" = "0 0" ] || { echo "gltf-validator on $1: $report"; return 1; }
}

cd "$work"
for name in $names; do
  map=$maps/$name.M3D
  shoot "$name"
  "$exporter" --format svg --grid "$map" "$name.grid.svg" && ok || fail "$name: svg --grid"
  rsvg-convert -w 640 -h 480 "$name.grid.svg" -o "$name.grid.svg.png"
  check "$name: svg --grid drawn by rsvg-convert is the canvas" same_pixels "$name.grid.svg.png" "$name.shot.png"
  "$exporter" --format svg "$map" "$name.svg" && rsvg-convert "$name.svg" -o "$name.svg.png"
  # Without the grid: the canvas with every grid pixel that no wall covers back to colour 7.
  check "$name: svg without the grid has no grid pixel" \
    test "$(convert "$name.svg.png" -format '%[fx:w]x%[fx:h]' info:)" = 640x480
  if convert "$name.svg.png" -format %c histogram:info: | grep -qi '#555555'; then
    fail "$name: svg without the grid has grid pixels"
  else ok; fi
  "$exporter" --format png "$map" "$name.png" && ok || fail "$name: png"
  check "$name: png is the canvas" same_pixels "$name.png" "$name.shot.png"
  read -r lines quads < <(counts "$map")
  for format in obj gltf; do
    "$exporter" --format $format "$map" "$name.$format" || fail "$name: $format"
    "$exporter" --format $format --extrude 30 "$map" "$name.extruded.$format" ||
      fail "$name: $format --extrude"
    [ "$lines" -eq 0 ] && continue  # nothing to read: no mesh at all
    check "$name: assimp reads one line per wall of the $format" \
      test "$(assimp_counts "$name.$format")" = "$lines 0"
    check "$name: assimp reads a line and a quad per wall of the extruded $format" \
      test "$(assimp_counts "$name.extruded.$format")" = "$lines $((2 * quads))"
  done
  check "$name: gltf-validator on the gltf" validate "$name.gltf"
  check "$name: gltf-validator on the extruded gltf" validate "$name.extruded.gltf"
  # The link unpacked by zlib and read by its own rules gives back the map file's numbers.
  link=$("$exporter" --format link --base 'http://example.invalid/korvane/#old' "$map")
  check "$name: the link unpacks to the map's walls" python3 - "$map" "$link" <<'PY'
import base64, sys, zlib
path, link = sys.argv[1], sys.argv[2]
base, fragment = link.split('#', 1)
assert base == 'http://example.invalid/korvane/', base
fields = dict(pair.split('=', 1) for pair in fragment.split('&'))
assert fields['map'] == path.rsplit('/', 1)[1].split('.')[0][:7], fields['map']
data = zlib.decompress(base64.urlsafe_b64decode(fields['walls'] + '=' * (-len(fields['walls']) % 4)), -15)
at = 0
def number():
    global at
    value = shift = 0
    while True:
        byte = data[at]; at += 1
        value |= (byte & 127) << shift; shift += 7
        if byte < 128: return -(value >> 1) - 1 if value & 1 else value >> 1
assert data[0] == 1; at = 1
walls, previous = [], (0, 0, -10)
for _ in range(number()):
    first = [p + number() for p in previous]
    second = [f + number() for f in first]
    walls.append(tuple(first + second)); previous = second
assert at == len(data)
expected = [tuple(map(int, l.split(','))) for l in open(path, 'rb').read().decode().split('\r\n')[1:] if l]
assert walls == expected, (walls[:3], expected[:3])
PY
done
length=$("$exporter" --format link --base 'http://127.0.0.1:8000/' "$maps/BIG.M3D" | tr -d '\n' | wc -c)
echo "the link of the 500-wall map: $length characters"
check "the 500-wall map's link is under 16 KB" test "$length" -lt 16384
size=$("$exporter" --format png --size 128 "$maps/MAZE.M3D" thumb.png && identify -format %wx%h thumb.png)
check "png --size 128 is 128 x 96" test "$size" = 128x96

# Bad input: a message on standard error, status 1, and no output file, however it fails.
bad() {  # bad WHAT OUTPUT [ENV...] -- ARGUMENTS...: fails as it should, leaving no OUTPUT
  local what=$1 output=$2
  shift 2
  local env=()
  while [ "$1" != "--" ]; do env+=("$1"); shift; done
  shift
  local folder
  folder=$(mktemp -d "$work/bad.XXXX")
  (cd "$folder" && env "${env[@]}" timeout 20 "$exporter" "$@" >out 2>err)
  local status=$?
  local left
  left=$(cd "$folder" && ls -A | grep -v -x -e out -e err -e ERROR.LOG -e keep -e sub)
  if [ $status -ne 1 ] || ! grep -q '^korvane-export: cannot ' "$folder/err" || [ -n "$left" ] ||
    { [ -n "$output" ] && [ -e "$folder/$output" ]; }; then
    fail "$what: status $status, left '$left', said: $(cat "$folder/err")"
  else
    ok
  fi
}
mkfifo "$work/fifo"
mkdir "$work/folder.M3D"
map=$maps/HOUSE.M3D
bad "a missing map" x.svg -- --format svg "$work/none.M3D" x.svg
bad "a folder as the map" x.svg -- --format svg "$work/folder.M3D" x.svg
bad "a FIFO as the map" x.svg -- --format svg "$work/fifo" x.svg
bad "/dev/zero as the map" x.svg -- --format png /dev/zero x.png
bad "an unreadable map" x.obj LD_PRELOAD="$shim" KORVANE_FAULT="read:HOUSE.M3D:EIO" -- \
  --format obj "$map" x.obj
bad "an unreadable map, for a link" "" LD_PRELOAD="$shim" KORVANE_FAULT="read:HOUSE.M3D:EACCES" -- \
  --format link --base http://x/ "$map"
bad "an output in a missing folder" "" -- --format svg "$map" missing/x.svg
bad "an output that is a folder" "" -- --format svg "$map" .
# The output's temporary file is unnamed where the file system has them (its path ends in "/#"
# for the fault library) and named beside the output where it has not: both kinds fail alike.
for kind in unnamed named; do
  if [ $kind = unnamed ]; then temp=/# refuse=""; else temp=x. refuse="tmpfile:/:EOPNOTSUPP;"; fi
  bad "a full disk half-way ($kind temporary)" x.svg LD_PRELOAD="$shim" \
    KORVANE_FAULT="${refuse}write:$temp:ENOSPC:1000" -- --format svg "$map" x.svg
  bad "a full disk at once ($kind temporary)" x.gltf LD_PRELOAD="$shim" \
    KORVANE_FAULT="${refuse}write:$temp:ENOSPC:0" -- --format gltf "$map" x.gltf
  bad "a failing sync ($kind temporary)" x.png LD_PRELOAD="$shim" \
    KORVANE_FAULT="${refuse}fsync:$temp:EIO" -- --format png "$map" x.png
done
bad "a failing rename" x.obj LD_PRELOAD="$shim" KORVANE_FAULT="rename:x.obj:EIO" -- \
  --format obj "$map" x.obj
if "$exporter" --format link --base http://x/ "$map" >/dev/full 2>"$work/full.err"; then
  fail "a link to a full standard output"
elif grep -q '^korvane-export: cannot write standard output' "$work/full.err"; then ok
else fail "a link to a full standard output: $(cat "$work/full.err")"; fi

# A failed write leaves the old file as it was, with either kind of temporary file.
for kind in unnamed named; do
  if [ $kind = unnamed ]; then temp=/# refuse=""; else temp=x. refuse="tmpfile:/:EOPNOTSUPP;"; fi
  folder=$work/keep-$kind
  mkdir "$folder"
  echo "old picture" >"$folder/x.svg"
  (cd "$folder" && LD_PRELOAD="$shim" KORVANE_FAULT="${refuse}write:$temp:ENOSPC:100" \
    "$exporter" --format svg "$map" x.svg 2>/dev/null)
  check "a failed write keeps the old file ($kind temporary)" \
    test "$(cat "$folder/x.svg")" = "old picture"
  check "and leaves no temporary file ($kind temporary)" \
    test "$(ls -A "$folder" | grep -v ERROR.LOG)" = x.svg
done

# A missing map is recorded in ERROR.LOG as the editor records it: open, header, number, end.
folder=$work/log
mkdir "$folder"
(cd "$folder" && "$exporter" --format svg none.M3D x.svg 2>/dev/null)
codes=$(grep -o 'Error No\. *[0-9]*' "$folder/ERROR.LOG" | grep -o '[0-9]*$' | tr '\n' ' ')
check "a missing map's records are the editor's" test "$codes" = "53 52 52 52 "
# Where ERROR.LOG cannot be written (a thumbnailer's folder), its records go to standard error,
# and the map is converted all the same.
printf '3D Map File v1.2\r\n 0, 0,-10, 99999, 0,-10\r\n' >"$folder/BADNUM.M3D"
(cd "$folder" && LD_PRELOAD="$shim" KORVANE_FAULT="write:ERROR.LOG:EROFS" \
  "$exporter" --format png --size 64 BADNUM.M3D t.png 2>err)
check "a record that the log cannot take goes to standard error" grep -q 'Error No.  6 Occured.' "$folder/err"
check "and the thumbnail is made" test -s "$folder/t.png"

# Bad usage is status 2.
for args in "" "--format" "--format bmp a b" "--format svg a" "--format png --grid a b" \
  "--format link a" "--format link --base http://x/ a b" "--format png --size 0 a b" \
  "--format obj --extrude 0 a b" "--format svg --bogus a b"; do
  # shellcheck disable=SC2086
  "$exporter" $args >/dev/null 2>&1
  status=$?
  check "bad usage '$args' is status 2" test $status -eq 2
done

echo "export formats: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
