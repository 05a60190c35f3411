#!/usr/bin/env bash
# Builds LinkscoutManager in Release and starts it. Until the program exists,
# builds and runs the tests instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/app/LinkscoutManager ]; then
  exec build/release/app/LinkscoutManager "$@"
fi
echo "LinkscoutManager is not built yet; running the tests instead."
exec tools/test.sh
