#!/usr/bin/env bash
# Names the tests of a ctest output (run with --repeat until-pass) that failed
# a run and passed another: the ones that needed their retry. One per line.
set -euo pipefail
awk '/Test +#[0-9]+: / {
       name = $0
       sub(/.*Test +#[0-9]+: /, "", name)
       sub(/ .*/, "", name)
       if ($0 ~ /\*\*\*/) failed[name] = 1
       else if ($0 ~ / Passed /) passed[name] = 1
     }
     END { for (n in failed) if (n in passed) print n }' "$1" | sort
