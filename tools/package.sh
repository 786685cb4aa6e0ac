#!/usr/bin/env bash
# Makes the Debian package build/korvane_VERSION_ARCH.deb: builds only the programs it installs
# (not the tests or benchmarks), then runs cpack. The build folder is build, or $KORVANE_BUILD.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD:-$top/build}
"$top/tools/packages.sh" g++ cmake make libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev \
  dpkg-dev file
echo "package: configuring $build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "package: building the installed programs"
cmake --build "$build" -j"$(nproc)" --target korvane_programs
echo "package: making the Debian package"
(cd "$build" && cpack -G DEB)
