#!/usr/bin/env bash
# Tests of Korvane as installed, one check a call (tools/test.sh runs each as a stage):
#   install_test.sh programs BUILD  tools/run.sh into BUILD, then an install: the programs find
#                                   their files from an empty folder; --help and --version print
#                                   and end without a display
#   install_test.sh desktop BUILD   the menu entry, catalogue entry, manual pages, icons (as
#                                   tools/make_icons.py draws them) and the desktop launcher, as
#                                   installed from BUILD
#   install_test.sh deb BUILD       cpack's Debian package from BUILD: its name and dependencies,
#                                   installed with apt-get, run from an empty folder and removed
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
check_png_size() {
  python3 - "$1" "$2" <<'EOF' || fail "$1 is not a $2 x $2 PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
sys.exit(not (data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (size, size)))
EOF
}

check_launcher() {
  local prefix=$1 home=$scratch/home record=$scratch/record
  printf '#!/bin/sh\npwd >"%s"\necho "$@" >>"%s"\n' "$record" "$record" >"$scratch/korvane"
  chmod +x "$scratch/korvane"
  launch() {
    rm -f "$record"
    env -u XDG_CONFIG_HOME HOME="$home" KORVANE_PROGRAM="$scratch/korvane" \
      "$prefix/bin/korvane-launcher" "$@" || fail "korvane-launcher failed"
    [ -f "$record" ] || fail "korvane-launcher did not start the program"
  }
  # No documents folder: ~/Korvane, made with the sample maps, the program started in it.
  mkdir "$home"
  launch
  [ "$(head -1 "$record")" = "$home/Korvane" ] || fail "started in $(head -1 "$record")"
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
  # With a documents folder the maps go in its Korvane folder.
  rm -rf "$home"
  mkdir -p "$home/.config" "$home/Papers"
  echo 'XDG_DOCUMENTS_DIR="$HOME/Papers"' >"$home/.config/user-dirs.dirs"
  launch
  [ "$(head -1 "$record")" = "$home/Papers/Korvane" ] || fail "started in $(head -1 "$record")"
  [ -f "$home/Papers/Korvane/HOUSE.M3D" ] && [ ! -e "$home/Korvane" ] ||
    fail "maps not in the documents folder"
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
  for page in korvane korvane-headless korvane-export; do
    MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" >/dev/null 2>"$scratch/err"
    [ ! -s "$scratch/err" ] || fail "man $page: $(cat "$scratch/err")"
  done
  local size file
  for size in 16 22 24 32 48 64 128 256; do
    check_png_size "$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png" "$size"
  done
  # The committed icons are the ones tools/make_icons.py draws from the program's own files.
  python3 "$top/tools/make_icons.py" "$scratch/icons" || fail "tools/make_icons.py failed"
  for file in $(cd "$scratch/icons" && find . -type f); do
    cmp -s "$scratch/icons/$file" "$top/$file" || fail "$file differs from what make_icons.py draws"
  done
  check_launcher "$prefix"
}

check_deb() {
  local build=$1 out=$scratch/package version arch deb status=0
  version=$("$build/korvane-headless" --version) || fail "no korvane-headless in $build"
  version=${version#korvane-headless }
  arch=$(dpkg --print-architecture)
  mkdir "$out"
  chmod 755 "$scratch" "$out"  # apt reads the package as its own user
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$scratch/cpack" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack")"
  deb=$out/korvane_${version}_$arch.deb
  [ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$out")"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libsdl2-2.0-0* && $depends == *libpng16-16* ]] ||
    fail "dependencies without SDL2 or libpng: $depends"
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
  apt-get remove -y -qq --purge -o DPkg::Lock::Timeout=300 korvane >"$scratch/apt" 2>&1 ||
    fail "apt-get remove: $(cat "$scratch/apt")"
  [ ! -e /usr/bin/korvane-headless ] || fail "the package's files are still there after removal"
  [ $status -eq 0 ] || fail "the installed package did not run"
}

case ${1:-} in
  programs) check_programs "$2" ;;
  desktop) check_desktop "$2" ;;
  deb) check_deb "$2" ;;
  *) fail "usage: install_test.sh programs|desktop|deb BUILD" ;;
esac
