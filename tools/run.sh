#!/usr/bin/env bash
# Builds Korvane and opens the editor in the maps/ folder (made on first use, with the samples).
# It builds every program that cmake --install puts in place, so an install can follow. The
# build folder is build, or $KORVANE_BUILD.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD:-$top/build}
"$top/tools/packages.sh" g++ cmake make libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvane_programs
if [ ! -d "$top/maps" ]; then
  mkdir -p "$top/maps"
  if [ -d "$top/examples" ]; then cp "$top"/examples/*.M3D "$top/maps/" 2>/dev/null || true; fi
fi
cd "$top/maps"
exec "$build/korvane" "$@"
