#!/usr/bin/env bash
# Builds Korvane's web page into build-web/ with Emscripten and serves it on 127.0.0.1 port 8000
# (or $KORVANE_WEB_PORT) with python3 -m http.server. "tools/web.sh --build-only" builds it and
# stops; extra arguments after it are build targets (korvane-headless-node: the Node program).
set -euo pipefail
jobs=$(($(nproc) < 8 ? $(nproc) : 8))  # the machine may be shared
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/packages.sh" cmake make python3 emscripten nodejs node-acorn

# Debian's emcc runs its JavaScript optimizer with node, which finds acorn through NODE_PATH.
modules=$(dirname "$(dirname "$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$')")")
export NODE_PATH=$modules${NODE_PATH:+:$NODE_PATH}
if ! configured=$(emcmake cmake -S "$top" -B "$top/build-web" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF \
  -DKORVANE_WINDOW=OFF 2>&1); then
  echo "$configured" >&2
  exit 1
fi
cmake --build "$top/build-web" -j"$jobs"
if [ "${1:-}" = "--build-only" ]; then
  shift
  for target in "$@"; do cmake --build "$top/build-web" -j"$jobs" --target "$target"; done
  exit 0
fi
port=${KORVANE_WEB_PORT:-8000}
echo "Korvane in a browser: http://127.0.0.1:$port/"
cd "$top/build-web"
exec python3 -m http.server --bind 127.0.0.1 "$port"
