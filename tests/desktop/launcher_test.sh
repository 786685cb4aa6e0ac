#!/bin/sh
# The desktop launcher's choice of folder, with a fake home: Korvane in the documents folder that
# user-dirs.dirs names, else ~/Korvane; a documents folder that is the home itself or does not
# exist falls back to ~/Korvane. A new folder gets the sample maps, an existing one is used as
# it is, and the program starts in it with the launcher's arguments.
#
#   launcher_test.sh SOURCE-TREE
set -eu
top=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "launcher_test: $*" >&2
  failures=$((failures + 1))
}

# An installed layout: the launcher in bin, the sample maps in share/korvane/examples, and a
# stand-in program that writes where it started and with which arguments.
prefix=$scratch/prefix
mkdir -p "$prefix/bin" "$prefix/share/korvane/examples"
cp "$top/desktop/korvane-launcher" "$prefix/bin/"
cp "$top"/examples/*.M3D "$prefix/share/korvane/examples/"
record=$scratch/record
printf '#!/bin/sh\npwd >"%s"\necho "$@" >>"%s"\n' "$record" "$record" >"$prefix/bin/program"
chmod +x "$prefix/bin/program" "$prefix/bin/korvane-launcher"

# launch HOME [XDG_CONFIG_HOME]: runs the launcher with ARGUMENTS "one two"; the folder it
# started the program in is then in $started.
launch() {
  rm -f "$record"
  if [ -n "${2:-}" ]; then
    env HOME="$1" XDG_CONFIG_HOME="$2" KORVANE_PROGRAM="$prefix/bin/program" \
      "$prefix/bin/korvane-launcher" one two || fail "the launcher failed (home $1)"
  else
    env -u XDG_CONFIG_HOME HOME="$1" KORVANE_PROGRAM="$prefix/bin/program" \
      "$prefix/bin/korvane-launcher" one two || fail "the launcher failed (home $1)"
  fi
  started=$(head -1 "$record" 2>/dev/null || true)
  [ "$(sed -n 2p "$record" 2>/dev/null)" = "one two" ] || fail "arguments not passed on (home $1)"
}

# expect_folder CASE FOLDER: the program started in FOLDER, which holds the sample maps.
expect_folder() {
  [ "$started" = "$2" ] || fail "$1: started in '$started', not '$2'"
  for map in "$prefix"/share/korvane/examples/*.M3D; do
    cmp -s "$map" "$2/$(basename "$map")" || fail "$1: $(basename "$map") not in $2"
  done
}

# A fresh home for one case, with user-dirs.dirs holding LINE when one is given.
fresh_home() {
  home=$scratch/home-$1
  mkdir -p "$home"
  if [ -n "${2:-}" ]; then
    mkdir -p "$home/.config"
    printf '# written by xdg-user-dirs-update\n%s\n' "$2" >"$home/.config/user-dirs.dirs"
  fi
}

fresh_home none
launch "$home"
expect_folder "no user-dirs.dirs" "$home/Korvane"

fresh_home papers 'XDG_DOCUMENTS_DIR="$HOME/Papers"'
mkdir "$home/Papers"
launch "$home"
expect_folder "documents folder" "$home/Papers/Korvane"
[ ! -e "$home/Korvane" ] || fail "documents folder: ~/Korvane made as well"

fresh_home absolute "XDG_DOCUMENTS_DIR=\"$scratch/elsewhere\""
mkdir "$scratch/elsewhere"
launch "$home"
expect_folder "absolute documents folder" "$scratch/elsewhere/Korvane"

fresh_home itself 'XDG_DOCUMENTS_DIR="$HOME/"'
launch "$home"
expect_folder "documents folder is the home" "$home/Korvane"

fresh_home missing 'XDG_DOCUMENTS_DIR="$HOME/Missing"'
launch "$home"
expect_folder "documents folder missing" "$home/Korvane"
[ ! -e "$home/Missing" ] || fail "documents folder missing: it was made"

fresh_home config
mkdir -p "$home/settings" "$home/Docs"
echo 'XDG_DOCUMENTS_DIR="$HOME/Docs"' >"$home/settings/user-dirs.dirs"
launch "$home" "$home/settings"
expect_folder "user-dirs.dirs in XDG_CONFIG_HOME" "$home/Docs/Korvane"

# An existing folder is used as it is: changed and deleted maps stay so.
home=$scratch/home-none
echo changed >"$home/Korvane/HOUSE.M3D"
rm "$home/Korvane/MAZE.M3D"
launch "$home"
[ "$started" = "$home/Korvane" ] || fail "second run: started in '$started'"
[ "$(cat "$home/Korvane/HOUSE.M3D")" = changed ] || fail "second run: a changed map was overwritten"
[ ! -e "$home/Korvane/MAZE.M3D" ] || fail "second run: a deleted map came back"

[ $failures -eq 0 ]
