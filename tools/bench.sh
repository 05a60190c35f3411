#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (or the ones named).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF -DZD_APP=OFF -DZD_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  if [ $# -eq 0 ] || [[ " $* " == *" $(basename "$b") "* ]]; then "$b"; fi
done
