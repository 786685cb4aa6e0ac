#!/usr/bin/env bash
# Tests of Korvane as installed, one check a call (tools/test.sh runs each as a stage):
#   install_test.sh programs BUILD  tools/run.sh into BUILD, then an install: the programs find
#                                   their files from an empty folder; --help and --version print
#                                   and end without a display
#   install_test.sh desktop BUILD   the menu entry, catalogue entry, manual pages, icons (as
#                                   tools/make_icons.py draws them), the maps' file type and
#                                   thumbnailer, and the desktop launcher, as installed from BUILD
#   install_test.sh deb BUILD       tools/package.sh's Debian package from BUILD: built without
#                                   the tests, its name and dependencies, lintian, installed with
#                                   apt-get, run from an empty folder, its file type, removed
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "install_test: $*" >&2
  exit 1
}

# A short session: Escape, then a key on the closing screen.
printf 'key \\e\nhold 10\nkey x\n' >"$scratch/script"

# The program at PATH runs the short session from a fresh empty folder and ends with status 0,
# which it cannot without its font, icons and cursor.
run_session() {
  local program=$1 folder
  folder=$(mktemp -d "$scratch/session.XXXXXX")
  (cd "$folder" && "$program" --script "$scratch/script" >"$scratch/out" 2>&1) ||
    fail "$program ended with status $? from an empty folder: $(cat "$scratch/out")"
}

# PROGRAM ARGUMENT prints EXPECTED on standard output (or, with "contains", a text with it),
# nothing on standard error, ends with status 0 and writes nothing, with no display to open.
check_prints() {
  local program=$1 argument=$2 how=$3 expected=$4 folder status=0
  folder=$(mktemp -d "$scratch/print.XXXXXX")
  (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    "$program" "$argument" >"$scratch/out" 2>"$scratch/err") || status=$?
  [ $status -eq 0 ] || fail "$program $argument: status $status: $(cat "$scratch/err")"
  [ ! -s "$scratch/err" ] || fail "$program $argument wrote on standard error: $(cat "$scratch/err")"
  [ -z "$(ls -A "$folder")" ] || fail "$program $argument wrote files: $(ls -A "$folder")"
  if [ "$how" = exactly ]; then
    [ "$(cat "$scratch/out")" = "$expected" ] ||
      fail "$program $argument printed '$(cat "$scratch/out")', not '$expected'"
  else
    grep -qF -- "$expected" "$scratch/out" ||
      fail "$program $argument: no '$expected' in: $(cat "$scratch/out")"
  fi
}

check_programs() {
  local build=$1 prefix=$scratch/prefix version
  # The run command builds and starts the editor; --version lets it end at once.
  KORVANE_BUILD=$build "$top/tools/run.sh" --version >"$scratch/run" 2>&1 ||
    fail "tools/run.sh --version failed: $(tail -5 "$scratch/run")"
  version=$(tail -1 "$scratch/run")
  [[ $version =~ ^korvane\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "tools/run.sh printed '$version'"
  version=${version#korvane }
  cmake --install "$build" --prefix "$prefix" >"$scratch/install" 2>&1 ||
    fail "install after tools/run.sh: $(cat "$scratch/install")"
  run_session "$prefix/bin/korvane-headless"
  check_prints "$prefix/bin/korvane" --version exactly "korvane $version"
  check_prints "$prefix/bin/korvane" --help contains "usage: korvane"
  check_prints "$prefix/bin/korvane-headless" --version exactly "korvane-headless $version"
  check_prints "$prefix/bin/korvane-headless" --help contains "shot NAME"
  check_prints "$prefix/bin/korvane-export" --version exactly "korvane-export $version"
  # Only the whole argument list is an option: with more words --help is unknown, and after
  # -- it is the program's own argument text.
  local status=0
  "$prefix/bin/korvane-headless" --help --script "$scratch/script" >/dev/null 2>&1 || status=$?
  [ $status -eq 2 ] || fail "korvane-headless --help --script ...: status $status, not 2"
  (cd "$scratch" && "$prefix/bin/korvane-headless" --script script -- --help >/dev/null) ||
    fail "korvane-headless -- --help did not run the program"
}

# The PNG at PATH is SIZE x SIZE.
# The icons at PATH... (SIZExSIZE/apps/NAME.png each) are the cube alone: SIZE x SIZE, every
# pixel fully opaque or fully clear, the clear ones all around the cube (the corners, and the
# corners of the cube's own box that its slanted edges cut off) and none inside it; and the
# window's art BMP is the 64-pixel icon, pixel for pixel.
check_icons() {
  local bmp=$1
  shift
  python3 - "$bmp" "$@" <<'EOF' || fail "the icons are not the cube on a clear ground"
import os, re, struct, sys, zlib

def png_rgba(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + ": not a PNG"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), path + ": not 8-bit RGBA"
    raw, rows, stride = zlib.decompress(idat), [], width * 4
    previous = bytes(stride)
    for r in range(height):
        kind, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = previous[i], previous[i - 4] if i >= 4 else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else (b if pb <= pc else c)][kind]
            line[i] = (line[i] + predictor) & 255
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = bytes(line)
    return width, height, rows

def bmp_rgba(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 32, path + ": not 32-bit"
    rows = []
    for r in range(abs(height)):
        row = abs(height) - 1 - r if height > 0 else r
        at = offset + row * width * 4
        rows.append([(data[at + c * 4 + 2], data[at + c * 4 + 1], data[at + c * 4], data[at + c * 4 + 3])
                     for c in range(width)])
    return rows

icons = {}
for path in sys.argv[2:]:
    size = int(re.search(r"(\d+)x\d+/apps/[^/]+\.png$", path).group(1))
    width, height, rows = png_rgba(path)
    assert (width, height) == (size, size), "%s is %d x %d" % (path, width, height)
    alpha = [[p[3] for p in row] for row in rows]
    assert all(a in (0, 255) for row in alpha for a in row), path + ": partly clear pixels"
    solid = [(x, y) for y in range(size) for x in range(size) if alpha[y][x]]
    assert solid, path + ": nothing drawn"
    x0, x1 = min(x for x, _ in solid), max(x for x, _ in solid)
    y0, y1 = min(y for _, y in solid), max(y for _, y in solid)
    # The box of the image and of the cube: clear where the cube's slants cut the corners.
    for x, y in ((0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1), (x0, y0), (x1, y1)):
        assert not alpha[y][x], "%s: pixel (%d, %d) is not clear" % (path, x, y)
    assert alpha[y0][x1] and alpha[y1][x0], path + ": the cube's back top or front bottom corner is clear"
    # No clear pixel inside the cube: each row and column of it is one unbroken run.
    for line in [alpha[y] for y in range(size)] + [[alpha[y][x] for y in range(size)] for x in range(size)]:
        marks = "".join("1" if a else "0" for a in line).strip("0")
        assert "0" not in marks, path + ": a clear pixel inside the cube"
    icons[size] = rows
assert bmp_rgba(sys.argv[1]) == icons[64], sys.argv[1] + " is not the 64-pixel icon"
EOF
}

check_launcher() {
  local prefix=$1 home=$scratch/home record=$scratch/records/record bin=$scratch/bin
  # The records are written by the stand-in programs, which may run as another user.
  mkdir -p "$scratch/records"
  chmod 1777 "$scratch/records"
  printf '#!/bin/sh\npwd >"%s"\necho "$@" >>"%s"\n' "$record" "$record" >"$scratch/korvane"
  chmod +x "$scratch/korvane"
  # A notification service that records what it was asked to show.
  mkdir -p "$bin"
  printf '#!/bin/sh\necho "$@" >>"%s"\n' "$scratch/records/notified" >"$bin/notify-send"
  chmod +x "$bin/notify-send"
  # launch [as-nobody] ARGUMENT...: the launcher with HOME=$home; its status in $launched.
  launched=0
  launch() {
    local as=()
    if [ "${1:-}" = as-nobody ]; then
      as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
      shift
    fi
    rm -f "$record" "$scratch/records/notified"
    launched=0
    env -u XDG_CONFIG_HOME HOME="$home" PATH="$bin:$PATH" KORVANE_PROGRAM="$scratch/korvane" \
      "${as[@]}" "$prefix/bin/korvane-launcher" "$@" 2>"$scratch/launcher_err" || launched=$?
  }
  started_in() {  # started_in FOLDER CASE: the launcher ran the program in FOLDER
    [ $launched -eq 0 ] || fail "$2: status $launched: $(cat "$scratch/launcher_err")"
    [ -f "$record" ] || fail "$2: korvane-launcher did not start the program"
    [ "$(head -1 "$record")" = "$1" ] || fail "$2: started in $(head -1 "$record"), not $1"
  }
  # No documents folder: ~/Korvane, made with the sample maps, the program started in it.
  mkdir "$home"
  launch
  started_in "$home/Korvane" "no documents folder"
  local map count=0
  for map in "$prefix"/share/korvane/examples/*.M3D; do
    cmp -s "$map" "$home/Korvane/$(basename "$map")" || fail "$(basename "$map") not copied"
    count=$((count + 1))
  done
  [ $count -gt 0 ] || fail "no sample maps installed"
  # A second run keeps the user's changes and deletions; the arguments pass on.
  echo "changed" >"$home/Korvane/HOUSE.M3D"
  rm "$home/Korvane/MAZE.M3D"
  launch ABCDEFGtower
  [ "$(cat "$record")" = "$(printf '%s\n%s' "$home/Korvane" ABCDEFGtower)" ] ||
    fail "second run: $(cat "$record")"
  [ "$(cat "$home/Korvane/HOUSE.M3D")" = "changed" ] || fail "a changed map was overwritten"
  [ ! -e "$home/Korvane/MAZE.M3D" ] || fail "a deleted map came back"

  # The documents folder from user-dirs.dirs, read as data, never run: a home folder named with
  # $(...) or backquotes runs nothing, with or without a documents folder, nor does a command in
  # the file, and escaped characters are taken as they stand. Each case: the home folder's name,
  # the text of user-dirs.dirs (none when empty), the maps folder it gives.
  local name line maps
  local -a cases=(
    'home' 'XDG_DOCUMENTS_DIR="$HOME/Papers"' '@HOME@/Papers/Korvane'
    'h$(touch @S@/ran)' 'XDG_DOCUMENTS_DIR="$HOME/Papers"' '@HOME@/Papers/Korvane'
    'h`touch @S@/ran`' '  XDG_DOCUMENTS_DIR="$HOME/Papers"' '@HOME@/Papers/Korvane'
    'h$(touch @S@/ran)' '' '@HOME@/Korvane'
    'h`touch @S@/ran`' 'XDG_MUSIC_DIR="$HOME/Music"' '@HOME@/Korvane'
    'command' 'XDG_DOCUMENTS_DIR="$(touch @S@/ran)"' '@HOME@/Korvane'
    'escapes' 'XDG_DOCUMENTS_DIR="@S@/doc \$(touch @S@/ran) \"q\" \`x\`"' '@S@/doc $(touch @S@/ran) "q" `x`/Korvane'
    'last' $'XDG_DOCUMENTS_DIR="$HOME/First"\nXDG_DOCUMENTS_DIR="$HOME/Second"' '@HOME@/Second/Korvane'
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name=${cases[i]//@S@/$scratch}
    home=$scratch/$name
    line=${cases[i + 1]//@S@/$scratch}
    maps=${cases[i + 2]//@S@/$scratch}
    maps=${maps//@HOME@/$home}
    rm -rf "$home" "$scratch/ran"
    mkdir -p "$home/.config" "$(dirname "$maps")"
    [ -z "$line" ] || printf '%s\n' "$line" >"$home/.config/user-dirs.dirs"
    launch
    started_in "$maps" "user-dirs.dirs '$line' with HOME=$home"
    [ -f "$maps/HOUSE.M3D" ] || fail "no sample maps in $maps"
    [ ! -e "$scratch/ran" ] || fail "reading user-dirs.dirs '$line' with HOME=$home ran a command"
  done

  # A documents folder that cannot be used falls back to ~/Korvane.
  local kind
  for kind in file dangling read-only; do
    home=$scratch/fallback-$kind
    mkdir -p "$home/.config"
    echo 'XDG_DOCUMENTS_DIR="$HOME/Papers"' >"$home/.config/user-dirs.dirs"
    case $kind in
      file) echo text >"$home/Papers" ;;
      dangling) ln -s "$home/gone" "$home/Papers" ;;
      read-only) mkdir "$home/Papers" && chmod 555 "$home/Papers" ;;
    esac
    if [ $kind = read-only ] && [ "$(id -u)" -eq 0 ]; then
      # Root writes anywhere: the folder is read-only to an ordinary user.
      chown -R nobody:nogroup "$home"
      chmod 755 "$scratch"
      launch as-nobody
    else
      launch
    fi
    started_in "$home/Korvane" "a documents folder that is $kind"
    [ -f "$home/Korvane/HOUSE.M3D" ] || fail "no sample maps in the fallback folder ($kind)"
  done

  # With nothing usable the launcher says why, on standard error and as a notification.
  home=$scratch/nothing
  mkdir -p "$home"
  echo text >"$home/Korvane"
  launch
  [ $launched -ne 0 ] || fail "korvane-launcher started with no folder to use"
  [ ! -f "$record" ] || fail "korvane-launcher started the program with no folder to use"
  grep -qF "$home/Korvane is not a folder" "$scratch/launcher_err" ||
    fail "no reason on standard error: $(cat "$scratch/launcher_err")"
  grep -qF "$home/Korvane is not a folder" "$scratch/records/notified" 2>/dev/null ||
    fail "no notification of the reason"

  # A map handed over as the file manager does: started in the map's folder with its name.
  home=$scratch/home
  mkdir -p "$scratch/other maps"
  cp "$prefix/share/korvane/examples/HOUSE.M3D" "$scratch/other maps/Tower.m3d"
  launch "$scratch/other maps/Tower.m3d"
  started_in "$scratch/other maps" "a map as the argument"
  [ "$(tail -1 "$record")" = Tower.m3d ] || fail "a map as the argument: $(tail -1 "$record")"
}

# The maps' file type in the shared MIME database of the data folder SHARE: a map is known by its
# name in any letter case, or by its header line alone; another text is not a map.
check_map_type() {
  local share=$1 folder=$scratch/types name expected type
  mkdir -p "$folder"
  cp "$top/examples/HOUSE.M3D" "$folder/HOUSE.M3D"
  cp "$top/examples/HOUSE.M3D" "$folder/house.m3d"
  cp "$top/examples/HOUSE.M3D" "$folder/Tower.M3d"
  cp "$top/examples/HOUSE.M3D" "$folder/a map without its extension"
  printf 'Not a map\r\n' >"$folder/notes.txt"
  while IFS='|' read -r name expected; do
    type=$(env XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$scratch/no-data" \
      xdg-mime query filetype "$folder/$name" 2>&1) || fail "xdg-mime query filetype $name: $type"
    [ "$type" = "$expected" ] || fail "xdg-mime gives $name the type '$type', not $expected"
  done <<'TYPES'
HOUSE.M3D|application/x-korvane-map
house.m3d|application/x-korvane-map
Tower.M3d|application/x-korvane-map
a map without its extension|application/x-korvane-map
notes.txt|text/plain
TYPES
}

# The PNG at PATH fits SIZE pixels: its longer side SIZE, the other 3/4 of it, as the 640 x 480
# plan scaled.
check_png_fits() {
  python3 - "$1" "$2" <<'EOF' || fail "$1 is not a PNG of the plan fitting $2 pixels"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
sys.exit(not (data[:8] == b"\x89PNG\r\n\x1a\n" and
              struct.unpack(">II", data[16:24]) == (size, size * 3 // 4)))
EOF
}

# The installed thumbnailer entry, run as a file manager runs it: its Exec line with %s, %i and %o
# put in, on a sample map, at the normal and the large size.
check_thumbnailer() {
  local prefix=$1 entry=$1/share/thumbnailers/korvane.thumbnailer
  [ -f "$entry" ] || fail "no thumbnailer entry installed"
  grep -q '^MimeType=.*application/x-korvane-map;' "$entry" ||
    fail "the thumbnailer entry does not name the maps' type"
  if [ ! -x "$prefix/bin/korvane-export" ]; then
    echo "install_test: SKIPPED running the thumbnailer: korvane-export is not installed"
    return
  fi
  local size word
  local -a words command
  read -ra words <<<"$(sed -n 's/^Exec=//p' "$entry")"
  for size in 128 256; do
    command=()
    for word in "${words[@]}"; do
      case $word in
        %s) command+=("$size") ;;
        %i) command+=("$top/examples/HOUSE.M3D") ;;
        %o) command+=("$scratch/thumbnail-$size.png") ;;
        *) command+=("$word") ;;
      esac
    done
    (cd "$scratch" && PATH="$prefix/bin:$PATH" "${command[@]}") >"$scratch/out" 2>&1 ||
      fail "the thumbnailer ${command[*]}: $(cat "$scratch/out")"
    check_png_fits "$scratch/thumbnail-$size.png" "$size"
  done
}

check_desktop() {
  local build=$1 prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >"$scratch/install" 2>&1 ||
    fail "install: $(cat "$scratch/install")"
  local entry=$prefix/share/applications/korvane.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  local program icon
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$program" ] || fail "the menu entry starts '$program', which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >"$scratch/out" 2>&1 ||
    fail "appstreamcli validate: $(cat "$scratch/out")"
  local page
  for page in korvane korvane-headless korvane-launcher korvane-export; do
    MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" >/dev/null 2>"$scratch/err"
    [ ! -s "$scratch/err" ] || fail "man $page: $(cat "$scratch/err")"
  done
  # The manual pages name every option the programs' --help lists, and korvane(1) every failure
  # of the program's table with its message.
  local option program
  for program in korvane korvane-headless; do
    MANWIDTH=200 man -l "$prefix/share/man/man1/$program.1.gz" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' >"$scratch/page"
    for option in $(env -u DISPLAY "$prefix/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
      grep -qF -- "$option" "$scratch/page" || fail "man $program does not name $option"
    done
  done
  MANWIDTH=200 man -l "$prefix/share/man/man1/korvane.1.gz" 2>/dev/null >"$scratch/page"
  python3 - "$top/platform/failures.h" "$top/platform/failures.cpp" "$scratch/page" <<'EOF' ||
import re, sys
codes = dict(re.findall(r"(k[A-Za-z]+) = (\d+)", open(sys.argv[1]).read()))
rows = re.findall(r'\{(k[A-Za-z]+), "([^"]+)"\}', open(sys.argv[2]).read())
page = " ".join(open(sys.argv[3]).read().split())
missing = ['%s "%s"' % (codes[name], message) for name, message in rows
           if '%s "%s"' % (codes[name], message) not in page]
assert rows, "no failure table read"
sys.exit(", ".join(missing) if missing else 0)
EOF
    fail "man korvane does not list every failure"
  local size file
  local -a icons=()
  for size in 16 22 24 32 48 64 128 256; do
    icons+=("$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png")
  done
  check_icons "$prefix/share/korvane/KORVANE.BMP" "${icons[@]}"
  # The committed icons are the ones tools/make_icons.py draws from the program's own files.
  python3 "$top/tools/make_icons.py" "$scratch/icons" || fail "tools/make_icons.py failed"
  for file in $(cd "$scratch/icons" && find . -type f); do
    cmp -s "$scratch/icons/$file" "$top/$file" || fail "$file differs from what make_icons.py draws"
  done
  # The menu entry takes a map from the file manager, whose type the install adds.
  grep -q '^MimeType=.*application/x-korvane-map;' "$entry" || fail "the menu entry takes no maps"
  grep -q '^Exec=[^ ]* %f$' "$entry" || fail "the menu entry's Exec takes no file: $(grep ^Exec= "$entry")"
  update-mime-database "$prefix/share/mime" >"$scratch/out" 2>&1 ||
    fail "update-mime-database: $(cat "$scratch/out")"
  check_map_type "$prefix/share"
  check_thumbnailer "$prefix"
  check_launcher "$prefix"
}

check_deb() {
  local build=$1 out=$scratch/package version arch deb status=0
  version=$("$build/korvane-headless" --version) || fail "no korvane-headless in $build"
  version=${version#korvane-headless }
  arch=$(dpkg --print-architecture)
  # The README's command. Right after tools/run.sh it builds nothing the package leaves out: no
  # tests, benchmarks or the tests' fault library appear in the build folder.
  local before after
  before=$(test_programs "$build")
  rm -f "$build"/korvane_*.deb
  KORVANE_BUILD=$build "$top/tools/package.sh" >"$scratch/package.log" 2>&1 ||
    fail "tools/package.sh: $(tail -20 "$scratch/package.log")"
  after=$(test_programs "$build")
  [ -n "$before" ] || [ -z "$after" ] || fail "tools/package.sh built what it does not install: $after"
  grep -q '^package: building the installed programs' "$scratch/package.log" ||
    fail "tools/package.sh does not say what it is doing: $(head -5 "$scratch/package.log")"
  deb=$build/korvane_${version}_$arch.deb
  [ -f "$deb" ] || fail "no $(basename "$deb") in $build: $(ls "$build")"
  mkdir "$out"
  chmod 755 "$scratch" "$out"  # apt reads the package as its own user
  cp "$deb" "$out/"
  deb=$out/$(basename "$deb")
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libsdl2-2.0-0* && $depends == *libpng16-16* ]] ||
    fail "dependencies without SDL2 or libpng: $depends"
  # Debian's own checks of the package, the pedantic ones too: no errors and no warnings.
  lintian --pedantic --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 ||
    fail "lintian --pedantic: $(grep -v '^running with root' "$scratch/lintian")"
  if [ "$(id -u)" -ne 0 ] || dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q 'ok installed'; then
    # Not root, or a korvane package is installed already: check the unpacked package instead.
    echo "install_test: checking the unpacked package (installing needs root and no korvane installed)"
    dpkg-deb -x "$deb" "$scratch/unpacked"
    run_session "$scratch/unpacked/usr/bin/korvane-headless"
    return
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$scratch/apt" 2>&1 ||
    fail "apt-get install: $(cat "$scratch/apt")"
  (run_session /usr/bin/korvane-headless) || status=1
  [ "$(env -u DISPLAY /usr/bin/korvane --version)" = "korvane $version" ] || status=1
  # The installed file type: the package's triggers brought the system's database up to date.
  (check_map_type /usr/share) || status=1
  apt-get remove -y -qq --purge -o DPkg::Lock::Timeout=300 korvane >"$scratch/apt" 2>&1 ||
    fail "apt-get remove: $(cat "$scratch/apt")"
  [ ! -e /usr/bin/korvane-headless ] || fail "the package's files are still there after removal"
  [ $status -eq 0 ] || fail "the installed package did not run"
}

# The programs of the build folder BUILD that only the tests and benchmarks use.
test_programs() {
  find "$1" -type f \( -name korvane_tests -o -name 'libkorvane_fault_shim.so' -o \
    -name '*_bench' \) -printf '%P\n' | sort
}

case ${1:-} in
  programs) check_programs "$2" ;;
  desktop) check_desktop "$2" ;;
  deb) check_deb "$2" ;;
  *) fail "usage: install_test.sh programs|desktop|deb BUILD" ;;
esac
