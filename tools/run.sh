#!/usr/bin/env bash
# Builds LinkscoutManager in Release and starts it (tools/start.sh): with
# nothing configured, against a demo update server and device (tools/demo.sh).
# ZD_BUILD_JOBS caps the build's jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF >/dev/null
cmake --build build/release -j "${ZD_BUILD_JOBS:-$(nproc)}"
exec tools/start.sh build/release/app/LinkscoutManager "$@"
