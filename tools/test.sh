#!/usr/bin/env bash
# Builds Korvane and runs every test: the unit and whole-session tests, the installed programs
# and desktop files, the Debian package, the same tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers, a long random session, a test in a real window, and
# the web page built with Emscripten and tested in headless Chromium.
# "tools/test.sh --quick" leaves out the package and everything after it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

"$top/tools/packages.sh" g++ cmake make python3 libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev \
  desktop-file-utils appstream man-db xdg-user-dirs shared-mime-info xdg-utils libfile-mimeinfo-perl
[ $quick -eq 1 ] || "$top/tools/packages.sh" clang libclang-rt-14-dev xvfb xauth xdotool imagemagick \
  x11-utils evilwm dpkg-dev file lintian emscripten nodejs node-acorn chromium unzip \
  librsvg2-bin assimp-utils
# Debian's nodejs comes without npm; other builds of nodejs bring their own.
[ $quick -eq 1 ] || command -v npm >/dev/null || "$top/tools/packages.sh" npm

passed=0
failed=0
failed_stages=()
stage() {  # stage NAME COMMAND...: runs one stage and keeps the count and the names that failed
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_stages+=("$name")
    echo "== $name FAILED"
  fi
}

# ctest in FOLDER, adding its test counts to the totals.
run_ctest() {
  local folder=$1 log
  log=$(mktemp)
  local status=0
  (cd "$folder" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log" || status=1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  rm -f "$log"
  if [ -n "$line" ]; then
    local total bad
    total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
    # The stage itself counts as one test passed or failed.
    if [ "$bad" -eq 0 ]; then
      passed=$((passed + total - 1))
    else
      passed=$((passed + total - bad))
      failed=$((failed + bad - 1))
    fi
  fi
  return $status
}

# The browser tests (node's test runner, puppeteer-core from the lock file), adding their counts
# to the totals.
run_browser_tests() {
  local log status=0
  log=$(mktemp)
  (cd "$top/tests/web" && npm ci --no-audit --no-fund >/dev/null &&
    KORVANE_HEADLESS="$top/build/korvane-headless" KORVANE_WEB_BUILD="$top/build-web" \
      KORVANE_EXPORT="$top/build/korvane-export" \
      node --test --test-reporter=tap pixel_identity.test.js real_input.test.js storage.test.js \
        map_link.test.js layout.test.js offline.test.js) 2>&1 |
    tee "$log" || status=1
  local pass bad
  pass=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$log" | tail -1)
  rm -f "$log"
  if [ -n "$pass" ]; then
    # The stage itself counts as one test passed or failed.
    bad=${bad:-0}
    if [ $status -eq 0 ]; then
      passed=$((passed + pass - 1))
    else
      passed=$((passed + pass))
      [ "$bad" -gt 0 ] && failed=$((failed + bad - 1))
    fi
  fi
  return $status
}

build() {  # build FOLDER CMAKE-OPTIONS...
  local folder=$1
  shift
  cmake -S "$top" -B "$folder" "$@" >/dev/null && cmake --build "$folder" -j"$jobs"
}

stage "build" build "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "tests" run_ctest "$top/build"

# Installed right after the run command (in a build folder only it builds), the programs find
# their resources in share/korvane from any folder; then the desktop files as installed.
stage "installed programs" "$top/tools/install_test.sh" programs "$top/build-run"
stage "desktop files" "$top/tools/install_test.sh" desktop "$top/build-run"

if [ $quick -eq 0 ]; then
  # Packaged from the run command's build folder, as the README says, so that the package is
  # seen to build nothing more.
  stage "Debian package" "$top/tools/install_test.sh" deb "$top/build-run"
  export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  stage "sanitizer build" build "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
    -DKORVANE_WINDOW=OFF -DKORVANE_BENCH=OFF
  stage "tests under the sanitizers" run_ctest "$top/build-asan"
  stage "fuzzing" "$top/tools/fuzz.sh"
  # A fixed seed keeps the run repeatable; tools/soak.py alone picks a new one each time.
  stage "soak session" python3 "$top/tools/soak.py" --binary "$top/build-asan/korvane-headless" \
    --seed "${SOAK_SEED:-20261222}"
  stage "real window" "$top/tools/window_test.sh" "$top/build/korvane"
  stage "web page build" "$top/tools/web.sh" --build-only
  stage "browser tests" run_browser_tests
  stage "export formats" "$top/tools/export_test.sh" "$top/build"
fi

# The summary ends the output, so what failed is in its last lines: each failed stage by name,
# to look for as "== NAME FAILED" above.
echo
echo "== summary"
if [ ${#failed_stages[@]} -gt 0 ]; then
  for name in "${failed_stages[@]}"; do echo "FAILED: $name"; done
fi
echo "korvane: $passed passed, $failed failed"
[ $failed -eq 0 ]
