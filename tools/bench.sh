#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (or the ones named), after
# the CPU features and peer versions the results depend on. The build takes
# ZD_BUILD_JOBS jobs (default 6: the machine is shared). ZD_BENCH_NO_SHA_EXT=1
# runs our SHA kernels and OpenSSL's as on a CPU without the SHA extensions.
# ZD_BENCH_CPU_FEATURES keeps only those CPU features for our kernels (0: the
# portable code; 0x440: MULX/ADX without AVX-512); OPENSSL_ia32cap masks the peer's.
# ZD_BENCH_ARGS go to every benchmark program (e.g. --benchmark_repetitions=5).
# Before the runs, tools/bench_check.sh checks the programs themselves (they
# clean up after themselves, and a failing peer fails them with exit 1);
# ZD_BENCH_BUILD_ONLY=1 only builds. Ends with the "ratio" of every paired
# row (tools/bench_ratios.py). Exits non-zero when a benchmark fails, e.g.
# when a pair's outputs differ.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${ZD_BUILD_JOBS:-6}"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF -DZD_APP=ON -DZD_BENCH=ON >/dev/null
cmake --build build/bench -j "$jobs"
[ "${ZD_BENCH_BUILD_ONLY:-0}" = 1 ] && exit 0

if [ "${ZD_BENCH_NO_SHA_EXT:-0}" = 1 ]; then
  # Bit 29 of the second capability word is the SHA extensions.
  export OPENSSL_ia32cap=":~0x20000000"
fi

flags=$(grep -m1 '^flags' /proc/cpuinfo || true)
features=""
for f in sha_ni aes vaes avx2 avx512f avx512bw bmi2 pclmulqdq vpclmulqdq; do
  [[ " $flags " == *" $f "* ]] && features+=" $f"
done
echo "CPU: $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "CPU features:${features:- none of the listed}"
[ "${ZD_BENCH_NO_SHA_EXT:-0}" = 1 ] && echo "SHA extensions masked for both sides"
echo "Peers: $(openssl version 2>/dev/null || echo 'openssl missing');" \
  "zlib $(dpkg-query -W -f='${Version}' zlib1g 2>/dev/null || echo '?');" \
  "libbz2 $(dpkg-query -W -f='${Version}' libbz2-1.0 2>/dev/null || echo '?');" \
  "glibc iconv $(getconf GNU_LIBC_VERSION 2>/dev/null | cut -d' ' -f2);" \
  "mtools $(mcopy --version 2>/dev/null | head -1 | awk '{print $NF}' || echo '?')"

# Two checks of the programs themselves, on one small benchmark each: the report
# is in the format the flags ask for, and a program copied out of its build
# folder still finds its fixtures (in the source tree it was built from).
self_check() {
  local one=(--benchmark_filter='^BM_XString_Ascii$' --benchmark_min_time=0.01) moved status=0
  timeout 120 build/bench/bench/bench_xstring "${one[@]}" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys; json.load(sys.stdin)' 2>/dev/null ||
    { echo "bench_xstring --benchmark_format=json does not print JSON" >&2; return 1; }
  timeout 120 build/bench/bench/bench_xstring "${one[@]}" --benchmark_format=csv 2>/dev/null |
    grep '^name,iterations,' >/dev/null ||
    { echo "bench_xstring --benchmark_format=csv does not print CSV" >&2; return 1; }
  moved=$(mktemp -d)
  cp build/bench/bench/bench_pki "$moved/"
  timeout 300 "$moved/bench_pki" --benchmark_filter='^BM_VerifyRsaChain_Zandrel$' --benchmark_min_time=0.01 \
    >/dev/null || status=$?
  rm -rf "$moved"
  [ "$status" -eq 0 ] || { echo "bench_pki fails outside its build folder (status $status)" >&2; return 1; }
}
self_check || exit 1
ZD_BENCH_BUILT=1 tools/bench_check.sh || exit 1

# Each program's report also goes to a JSON file, from which the ratios of the
# paired rows are listed at the end: those, not separate rows' times, compare
# ours with the peer's.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
    "$b" ${ZD_BENCH_ARGS:-} --benchmark_out="$reports/$name.json" --benchmark_out_format=json || status=1
  fi
done
shopt -s nullglob
written=("$reports"/*.json)
[ ${#written[@]} -eq 0 ] || python3 tools/bench_ratios.py "${written[@]}" || status=1
exit $status
