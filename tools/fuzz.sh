#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz and runs each one on its seed corpus. Fails when any
# target crashes, leaks, trips a sanitizer or an invariant, hangs or runs out of memory.
#
#   tools/fuzz.sh [TARGET ...]            the test stage: a fixed number of inputs per target
#   tools/fuzz.sh --explore [TARGET ...]  a long exploratory run, FUZZ_SECONDS per target
#
# TARGET names a corpus (map_file, scene, ...); default: all. The test stage runs the same inputs
# on every machine: each target's own number of inputs (the table below), from a fixed seed, with
# the committed corpus handed over in name order, so that its verdict, run counts and coverage
# depend on nothing timed. One exception: file_list's coverage follows the order in which the
# file system lists a folder (the sort's work depends on it), so it repeats on one machine but
# may keep other inputs on another file system. The exploratory run goes on for a time instead and picks a new seed
# each time; inputs it finds worth keeping stay in build-fuzz/run/TARGET/corpus, to be added to
# tests/fuzz/corpus/TARGET by hand when they show something new.
#
#   FUZZ_RUNS      inputs per target in the test stage, instead of each target's own number
#   FUZZ_SECONDS   time per target with --explore, 600 by default
#   FUZZ_SEED      libFuzzer's random seed: 1 by default in the test stage, new with --explore
#   FUZZ_TIMEOUT   seconds one input may take before it counts as a hang: 300 by default, a guard
#                  only (the slowest input takes well under a second)
#   FUZZ_PARALLEL  1 (default) runs the targets side by side, 0 one after another
#   FUZZ_COVERAGE  1 also builds build-fuzz-cov with source-based coverage, runs each target's
#                  final corpus through it and adds the line coverage of the reader functions
#
# Crashing inputs are kept in build-fuzz/artifacts/; the committed corpus is never written.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
explore=0
if [ "${1:-}" = "--explore" ]; then
  explore=1
  shift
fi
seconds=${FUZZ_SECONDS:-600}
timeout=${FUZZ_TIMEOUT:-300}
parallel=${FUZZ_PARALLEL:-1}
if [ $explore = 1 ]; then seed=${FUZZ_SEED:-0}; else seed=${FUZZ_SEED:-1}; fi
coverage=${FUZZ_COVERAGE:-0}

# Inputs per target in the test stage, about a minute each on an eight-core machine.
runs_of() {
  case $1 in
    button_icon) echo 2000 ;;
    cursor_file) echo 40000 ;;
    draw_macro) echo 80000 ;;
    file_list) echo 20000 ;;
    map_file) echo 10000 ;;
    scene) echo 25000 ;;
    vector_font) echo 25000 ;;
    *) echo 10000 ;;
  esac
}

"$top/tools/packages.sh" clang cmake make libpng-dev libclang-rt-14-dev >/dev/null

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DKORVANE_FUZZ=ON -DKORVANE_WINDOW=OFF \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvane_fuzzers >/dev/null
if [ "$coverage" = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build-cov" -DKORVANE_FUZZ=ON -DKORVANE_FUZZ_COVERAGE=ON \
    -DKORVANE_WINDOW=OFF -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
  cmake --build "$build-cov" -j"$(nproc)" --target korvane_fuzzers >/dev/null
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in "$top"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

run="$build/run"
artifacts="$build/artifacts"
rm -rf "$run"
mkdir -p "$run" "$artifacts"

# One target: its own folder with its corpus, its temporary folder and its log. The test stage
# hands the committed corpus over as seed files in name order (a folder would be read in the
# file system's order) and keeps what it finds in an empty folder; nothing is reloaded while it
# runs, and no input is reported as slow. It leaves out the mutations built from the values of
# recent comparisons: those include addresses, which differ from run to run.
fuzz_one() {
  local name=$1 dir="$run/$1"
  mkdir -p "$dir/corpus" "$dir/tmp"
  rm -f "$artifacts/$name"-*
  local bound
  if [ $explore = 1 ]; then
    cp -R "$top/tests/fuzz/corpus/$name/." "$dir/corpus/"
    bound=(-max_total_time="$seconds")
  else
    find "$top/tests/fuzz/corpus/$name" -type f | LC_ALL=C sort | paste -sd, >"$dir/seeds"
    bound=(-runs="${FUZZ_RUNS:-$(runs_of "$name")}" -seed_inputs=@"$dir/seeds" -reload=0
      -report_slow_units=1000000 -use_cmp=0)
  fi
  local status=0
  (cd "$dir" && TMPDIR="$dir/tmp" "$build/tests/fuzz/${name}_fuzz" "${bound[@]}" \
    -seed="$seed" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 -print_coverage=1 \
    -artifact_prefix="$artifacts/$name-" "$dir/corpus" >"$dir/log" 2>&1) || status=$?
  echo "$status" >"$dir/status"
  rm -rf "$dir/tmp"  # a hung target leaves its working folder, with a long ERROR.LOG
}

# The functions that read each target's input, for the coverage figure of the reader itself.
reader_functions() {
  case $1 in
    map_file) echo 'LoadMap|ReadNumberItem|ParseInteger|TakeItem|ReadLine' ;;
    scene) echo 'ReadSceneWalls|BuildVertices|RunFrame|ProjectVertex|DrawWalls|EraseLines' ;;
    draw_macro) echo 'DrawMacro|RunMacro|ReadNumber|ReadArgument|ReadComma|Displacement' ;;
    vector_font) echo 'LoadFont|LineValue|ReadTextItem|DrawText|DrawCharacters|TextWidth' ;;
    cursor_file) echo 'LoadCursorFile|ReadNumberItem|ParseInteger|TakeItem' ;;
    button_icon) echo 'DrawButtonIcon|ReadNumberItem|ParseInteger|TakeItem|ReadLine' ;;
    map_link) echo 'ReadMapLink|InflateBytes|ReadBase64Url|UnpackWalls|FragmentValue' ;;
    file_list) echo 'DirectoryListing|WriteDirectoryListing|StoreListingLine|ReadFileList|DrawFileList|ScrollListDown|PickListEntry' ;;
    *) echo 'LLVMFuzzerTestOneInput' ;;
  esac
}

# "covered/all" edges of the named functions, from -print_coverage's report in the log.
reader_edges() {
  awk -v names="$(reader_functions "$1")" '
    /^(UN)?COVERED_FUNC: / {
      split($5, e, "/")
      rest = $0
      sub(/^[^ ]+ hits: [0-9]+ edges: [0-9]+\/[0-9]+ /, "", rest)
      if (rest ~ ("^(\\(anonymous namespace\\)::)?(" names ")(\\[[^]]*\\])?\\(") &&
          rest !~ /\/(headless_script|display_headless|png_file)\.cpp:/) {
        c += e[1]; a += e[2]
      }
    }
    END { if (a) printf "%d/%d", c, a; else printf "?" }' "$2"
}

# "covered/all" source lines of the named functions: the target's final corpus and its seeds run
# once through the coverage build.
reader_lines() {
  local name=$1 dir="$run/$1"
  (cd "$dir" && mkdir -p covtmp && TMPDIR="$dir/covtmp" LLVM_PROFILE_FILE="$dir/cov.profraw" \
    "$build-cov/tests/fuzz/${name}_fuzz" -runs=0 -timeout="$timeout" "$dir/corpus" "$top/tests/fuzz/corpus/$name" \
    >"$dir/cov.log" 2>&1) || true
  rm -rf "$dir/covtmp"
  if [ ! -s "$dir/cov.profraw" ] ||
    ! llvm-profdata merge -o "$dir/cov.profdata" "$dir/cov.profraw" 2>/dev/null; then
    printf '?'
    return
  fi
  llvm-cov report "$build-cov/tests/fuzz/${name}_fuzz" -instr-profile="$dir/cov.profdata" \
    -show-functions -Xdemangler=c++filt "$top"/{shell,platform,widgets,editor,viewer}/*.cpp \
    2>/dev/null | awk -v names="$(reader_functions "$name")" '
    NF >= 10 && $(NF - 3) ~ /%$/ {
      if ($0 ~ ("^([A-Za-z_0-9]+\\.cpp:)?(\\(anonymous namespace\\)::)?(" names ")(\\[[^]]*\\])?\\(")) {
        lines += $(NF - 5); missed += $(NF - 4)
      }
    }
    END { if (lines) printf "%d/%d", lines - missed, lines; else printf "?" }'
}

for name in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/${name}_fuzz" ]; then
    echo "fuzz: no target ${name}_fuzz" >&2
    exit 2
  fi
  if [ "$parallel" = 1 ]; then
    fuzz_one "$name" &
  else
    fuzz_one "$name"
  fi
done
wait

failed=0
for name in "${targets[@]}"; do
  dir="$run/$name"
  log="$dir/log"
  status=$(cat "$dir/status")
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$done_line")
  counters=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  reader=$(reader_edges "$name" "$log")
  lines=""
  [ "$coverage" = 1 ] && lines="  lines $(reader_lines "$name")"
  found=$(ls "$artifacts/$name"-{crash,leak,timeout,oom}-* 2>/dev/null || true)
  problem=""
  if [ "$status" != 0 ] || [ -n "$found" ] ||
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|invariant broken' "$log"; then
    problem=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|runtime error: .*|invariant broken: .*|ALARM: .*|out-of-memory' "$log" || true)
    [ -n "$problem" ] || problem="exit status $status"
  fi
  if [ -z "$problem" ]; then
    printf '%-12s OK  %8s runs  cov %5s/%-5s  ft %6s  corpus %5s  reader: edges %s%s\n' "$name" \
      "${runs:-?}" "${cov:-?}" "${counters:-?}" "${ft:-?}" "${corp:-?}" "$reader" "$lines"
  else
    failed=1
    printf '%-12s FAIL  %8s runs  %s\n' "$name" "${runs:-?}" "$problem"
    for file in $found; do printf '%-12s       input: %s\n' "" "$file"; done
    printf '%-12s       log:   %s\n' "" "$log"
  fi
done
exit $failed
