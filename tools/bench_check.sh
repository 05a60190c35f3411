#!/usr/bin/env bash
# Checks the benchmark programs themselves, not their times: one short row of
# every program run with TMPDIR set to a private empty folder must pass and
# leave that folder empty and /tmp as it was, and a peer made to fail must end
# its row with an error and its program with exit 1 (not 0, not an abort): libxml2's
# xmlReadMemory returning NULL (an LD_PRELOAD shim) for bench_xml, a failing
# openssl first on PATH for bench_tls, and a TMPDIR that names no folder for
# bench_os and bench_keystores. A paired row's failing peer fails it too, and
# tools/bench_ratios.py lists a paired row's ratio and no other row's. Builds
# the programs as tools/bench.sh does, unless ZD_BENCH_BUILT=1 says they are
# built. Every run is bounded by timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${ZD_BENCH_BUILT:-0}" = 1 ] || ZD_BENCH_BUILD_ONLY=1 tools/bench.sh
# ZD_BENCH_DIR: the build tree whose bench/ folder holds the programs.
bin=${ZD_BENCH_DIR:-build/bench}/bench

# One short row of each program, chosen where the program makes its scratch
# files. A program without a row here fails the check, so none is left out.
declare -A row=(
  [bench_api]='^BM_ZdHttpPostJson1KiBx1000NewClient'
  [bench_app]='^BM_CurlLoop'
  [bench_bigfile]='^BM_Paired_ZdBigFileAccessRead1GiB'
  [bench_bignum]='^BM_RsaPublic_Paired/2048$'
  [bench_buffers]='^StringBufferAppend/64$'
  [bench_capi]='^BM_StoreSearch_Open/0$'
  [bench_compress]='^Crc32Ours$'
  [bench_containers]='^BM_Pkcs8DecryptPbes2_Paired'
  [bench_crypto]='^Paired_SHA256$'
  [bench_fat]='^/dev/shm/List5000/fat/'
  [bench_http]='^BM_(Py_LWP)?JarLoadFull'
  [bench_json]='^BM_UpdateString_ExistingPaths$'
  [bench_keystores]='^BM_JksSave1000$'
  [bench_net]='^BM_Upload_Curl'
  [bench_os]='^(FileDataSourceRead|NftwScanTree)'
  [bench_pkcs7]='^BM_LoadOpaque100MB_Paired'
  [bench_pki]='^BM_VerifyRsaChain_Paired$'
  [bench_pubkey]='^BM_X25519_Paired$'
  [bench_runtime]='^PairedMapLookup/10000$'
  [bench_ssh]='^BM_PairedSshSetup_Curve25519'
  [bench_text]='^BM_Base64Encode_Ours$'
  [bench_tls]='^BM_Paired_HandshakeFullEcdheRsa'
  [bench_xml]='^LibxmlParse/0'
  [bench_xstring]='^BM_XString_Ascii$'
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scratch="$work/tmp" log="$work/log"
mkdir "$scratch"
# As /tmp is: bench_ssh's sshd reads its keys as the test account.
chmod 711 "$work" "$scratch"
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*" >&2; [ -f "$log" ] && tail -n 20 "$log" >&2; return 0; }

# A file named under a fixed /tmp would escape the check below.
if grep -nE '"/tmp/' bench/*.cpp bench/*.h >"$log"; then
  fail "benchmarks name files under a fixed /tmp instead of their scratch folder (bench/BenchScratch.h)"
else
  pass "no benchmark names a file under a fixed /tmp"
fi
# Runs a program with TMPDIR set to $1, its output in $log; prints its exit status.
run() {
  local tmpdir=$1 status=0
  shift
  TMPDIR="$tmpdir" timeout 600 "$@" --benchmark_min_time=0.01 >"$log" 2>&1 || status=$?
  echo "$status"
}
# The scratch folder is empty, and emptied for the next run.
left_nothing() {
  local left
  left=$(find "$scratch" -mindepth 1 -maxdepth 1 | head -5)
  rm -rf "${scratch:?}"/* "${scratch:?}"/.[!.]* 2>/dev/null || true
  [ -z "$left" ] || { echo "left behind: $left" >>"$log"; return 1; }
}
shm_before=$(ls -d /dev/shm/zd-bench-fat-* 2>/dev/null | sort || true)
# What stands in /tmp now: a program or peer that ignored TMPDIR would leave a new name there.
tmp_before=$(ls -A /tmp | sort)

for b in "$bin"/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ -z "${row[$name]:-}" ]; then
    fail "$name has no row in tools/bench_check.sh"
    continue
  fi
  status=$(run "$scratch" "$b" --benchmark_filter="${row[$name]}")
  if [ "$status" != 0 ]; then
    fail "$name ${row[$name]} exited $status"
  elif grep -q -e 'Failed to match any benchmarks' -e 'ERROR OCCURRED' "$log"; then
    fail "$name ${row[$name]} ran no row or ended one with an error"
  elif ! left_nothing; then
    fail "$name left files in its TMPDIR"
  else
    pass "$name ran ${row[$name]} and left nothing in TMPDIR"
  fi
  left_nothing || true
done
[ "$(ls -d /dev/shm/zd-bench-fat-* 2>/dev/null | sort || true)" = "$shm_before" ] ||
  fail "bench_fat left a folder in /dev/shm"

# A failure must end its row with an error and the program with exit 1.
# $1 what failed, $2 the message the output must hold, $3 the TMPDIR, the rest the command.
expect_error() {
  local what=$1 words=$2 tmpdir=$3 status
  shift 3
  status=$(run "$tmpdir" "$@")
  if [ "$status" != 1 ]; then
    fail "$what: exit $status, not 1"
  elif ! grep -q -- "$words" "$log"; then
    fail "$what: the output does not say \"$words\""
  elif ! left_nothing; then
    fail "$what: files left in TMPDIR"
  else
    pass "$what: exit 1, \"$words\""
  fi
}

if [ -x "$bin/bench_xml" ]; then
  printf '%s\n' '#include <stddef.h>' \
    'void *xmlReadMemory(const char *b, int n, const char *url, const char *enc, int options)' \
    '{ (void)b; (void)n; (void)url; (void)enc; (void)options; return NULL; }' >"$work/noxml.c"
  cc -shared -fPIC -o "$work/noxml.so" "$work/noxml.c"
  expect_error "bench_xml with xmlReadMemory failing" 'LibxmlParse/0.*ERROR OCCURRED' "$scratch" \
    env LD_PRELOAD="$work/noxml.so" "$bin/bench_xml" --benchmark_filter='^LibxmlParse/0'
  # A paired row checks each pair's results after its timed part.
  expect_error "bench_xml's paired parse with xmlReadMemory failing" 'PairedParse/0.*ERROR OCCURRED' "$scratch" \
    env LD_PRELOAD="$work/noxml.so" "$bin/bench_xml" --benchmark_filter='^PairedParse/0'
fi
# tools/bench.sh's closing list holds the ratio of a paired row (the median of
# its repetitions), and nothing of a row of one side, whose compressed size
# has a name of its own.
if [ -x "$bin/bench_compress" ]; then
  status=$(run "$scratch" "$bin/bench_compress" --benchmark_filter='^(DeflateOurs/1/0|PairedDeflate/1/0/iterations:15)$' \
    --benchmark_repetitions=2 --benchmark_out="$work/bench_compress.json" --benchmark_out_format=json)
  listed=$(python3 tools/bench_ratios.py "$work/bench_compress.json" 2>&1) || true
  if [ "$status" != 0 ]; then
    fail "bench_compress with two repetitions exited $status"
  elif ! grep -qE '^  bench_compress +PairedDeflate/1/0/iterations:15 +[0-9.]+$' <<<"$listed" ||
    grep -q 'DeflateOurs' <<<"$listed" || ! grep -q 'compressed_x_input' "$work/bench_compress.json"; then
    echo "$listed" >"$log"
    fail "tools/bench_ratios.py does not list the paired deflate row alone"
  else
    pass "tools/bench_ratios.py lists the paired deflate row alone"
  fi
fi
if [ -x "$bin/bench_tls" ]; then
  mkdir "$work/bin"
  printf '#!/bin/sh\necho "openssl: made to fail" >&2\nexit 1\n' >"$work/bin/openssl"
  chmod +x "$work/bin/openssl"
  expect_error "bench_tls with openssl failing" 'BM_Paired_HandshakeFullEcdheRsa.*ERROR OCCURRED' "$scratch" \
    env PATH="$work/bin:$PATH" "$bin/bench_tls" --benchmark_filter='^BM_Paired_HandshakeFullEcdheRsa'
fi
for name in bench_os bench_keystores; do
  [ -x "$bin/$name" ] || continue
  expect_error "$name with TMPDIR naming no folder" 'TMPDIR .* names no folder' "$work/none" \
    "$bin/$name" --benchmark_filter="${row[$name]}"
done

# The check's own folder aside, nothing new may stand in /tmp after all the runs.
left_in_tmp=$(comm -13 <(printf '%s\n' "$tmp_before") <(ls -A /tmp | sort) | grep -vxF "$(basename "$work")" || true)
if [ -n "$left_in_tmp" ]; then
  echo "new in /tmp: $left_in_tmp" >"$log"
  fail "the benchmarks left files in /tmp"
else
  pass "the benchmarks left nothing in /tmp"
fi

echo "bench_check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
