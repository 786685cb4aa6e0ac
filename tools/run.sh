#!/usr/bin/env bash
# Builds Korvane and opens the editor in the maps/ folder (made on first use, with the samples).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/packages.sh" g++ cmake make libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target korvane
if [ ! -d "$top/maps" ]; then
  mkdir -p "$top/maps"
  if [ -d "$top/examples" ]; then cp "$top"/examples/*.M3D "$top/maps/" 2>/dev/null || true; fi
fi
cd "$top/maps"
exec "$top/build/korvane" "$@"
