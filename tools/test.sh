#!/usr/bin/env bash
# Builds and runs every test: the sanitized main build (ASan + UBSan), the same
# suite in an optimised build, the runtime's tests under ThreadSanitizer, and
# bounded runs of the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${ZD_FUZZ_SECONDS:-20}

export QT_QPA_PLATFORM=offscreen
# Line tables are enough for the sanitizers' and gdb's backtraces, and the full
# debug info of four trees would fill a small disk.
debug_flags=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
optimised_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# ZD_PRUNE_BUILDS=1 removes each tree once its tests have passed (CI's disk).
prune_builds=${ZD_PRUNE_BUILDS:-0}
# Nothing here waits without a bound. ctest ends a test at its --timeout, but
# then waits for the test's output to close, which a process the test left
# behind can hold open: so each ctest run has a bound as a whole too, an hour
# on eight cores (a whole run takes about ten minutes there), more on fewer
# (ZD_SUITE_SECONDS).
suite_seconds=${ZD_SUITE_SECONDS:-$((3600 * 8 / (jobs < 8 ? jobs : 8)))}
# Rows that no peer of this machine can check (a suite its library was built
# without) are skipped by their tests, which name them in this file; the run
# ends by listing them, however it ends.
mkdir -p build
export ZD_PEER_SKIPS=$PWD/build/peer-skips.txt
: >"$ZD_PEER_SKIPS"
source tools/peer_skips.sh
trap report_peer_skips EXIT
# In the foreground, so that Ctrl+C still reaches the step.
bounded() { timeout --foreground --kill-after=60 "$@"; }

# The layer order first: it takes a second and needs no build.
bounded 300 python3 tools/check_layers_test.py
bounded 300 python3 tools/peer_skips_test.py
bounded 300 python3 tools/check_layers.py

# Builds one tree and runs the whole suite in it. Peer servers (KDC, proxies,
# nginx) start slowly on a loaded machine: a test that fails gets one more run,
# and a second failure fails the build. Every test that needed its retry is
# named at the end, so a flake is seen.
build_and_test() {
  local dir=$1 status=0
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  bounded "$suite_seconds" ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 240 \
    --repeat until-pass:2 2>&1 |
    tee "$dir/ctest-run.log" || status=$?
  local retried
  retried=$(tools/ctest_retried.sh "$dir/ctest-run.log")
  if [ -n "$retried" ]; then
    echo "$dir: tests that failed once and passed on their retry (flaky: find the race):"
    printf '  %s\n' $retried
  fi
  [ "$status" -eq 0 ] || exit "$status"
  # A tree with the benchmarks: the programs themselves are checked (each
  # leaves its TMPDIR empty, a failing peer fails its program), not timed.
  if [ -d "$dir/bench" ]; then
    ZD_BENCH_BUILT=1 ZD_BENCH_DIR=$dir bounded 1800 tools/bench_check.sh
  fi
  prune "$dir"
}

prune() {
  [ "$prune_builds" = 1 ] && rm -rf "$1"
  return 0
}

# The library at -O1 under the sanitizers; the tests' own code at -Og, which
# halves their compile time (the optimised pass builds it at -O1).
build_and_test build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" "${debug_flags[@]}" -DZD_TEST_CODE_FLAGS=-Og \
  -DZD_SANITIZE=ON -DZD_TESTS=ON -DZD_WERROR=ON
# The same suite optimised and without sanitizers: a test that leans on the
# allocator's addresses or on timing the sanitizers happen to give fails here.
# The benchmark programs build in this tree too, for their check.
build_and_test build/rel -DCMAKE_BUILD_TYPE=RelWithDebInfo "${optimised_flags[@]}" -DZD_TEST_CODE_FLAGS=-O1 \
  -DZD_TESTS=ON -DZD_WERROR=ON -DZD_BENCH=ON

if [ -n "$(find tests/core -name "*.cpp" 2>/dev/null)" ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" "${debug_flags[@]}" \
    -DZD_TSAN=ON -DZD_APP=OFF -DZD_WERROR=ON >/dev/null
  cmake --build build/tsan -j "$jobs" --target tests_core tests_json tests_devvol tests_http_bg tests_api
  TSAN_OPTIONS="halt_on_error=1" bounded "$suite_seconds" ctest --test-dir build/tsan -j "$jobs" \
    -R '^tests_(core|json|devvol|http_bg)\.' --output-on-failure --timeout 600
  # The application's callback objects across threads, over real HTTP calls.
  TSAN_OPTIONS="halt_on_error=1" bounded "$suite_seconds" ctest --test-dir build/tsan -j "$jobs" \
    -R '^tests_api\.(.*Callback|RouterPool)' \
    --output-on-failure --timeout 600
  prune build/tsan
fi

if [ -n "$(ls tests/fuzz/*.cpp 2>/dev/null)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
    "${debug_flags[@]}" -DZD_FUZZ=ON -DZD_TESTS=OFF -DZD_APP=ON -DZD_WERROR=ON >/dev/null
  cmake --build build/fuzz -j "$jobs"
  # The targets fuzz side by side, one per core; each failure keeps its log.
  fuzz_one() {
    local target=$1 name corpus work crashes
    name=$(basename "$target")
    corpus=tests/fuzz/corpus/${name#fuzz_}
    work=build/fuzz/corpus/${name#fuzz_}
    # A crash input is kept beside the corpus, where the test build replays it.
    crashes=tests/fuzz/crashes/${name#fuzz_}
    mkdir -p "$work" "$crashes"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    # libFuzzer keeps its own time; the bound is for a target that stops heeding it.
    bounded $((fuzz_seconds + 300)) "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 \
      -artifact_prefix="$crashes/" "$work" 2>"build/fuzz/$name.log" || touch "build/fuzz/$name.failed"
  }
  fuzz_parallel=$jobs
  rm -f build/fuzz/*.failed
  for target in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$fuzz_parallel" ]; do wait -n || true; done
    echo "fuzzing $(basename "$target") for ${fuzz_seconds}s"
    fuzz_one "$target" &
  done
  wait
  failed=0
  for marker in build/fuzz/*.failed; do
    [ -e "$marker" ] || continue
    log=${marker%.failed}.log
    echo "fuzz target failed: $(basename "${marker%.failed}")"
    tail -n 60 "$log"
    failed=1
  done
  [ "$failed" -eq 0 ] || exit 1
fi
echo "all tests passed"
