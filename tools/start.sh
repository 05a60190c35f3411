#!/usr/bin/env bash
# Starts a built LinkscoutManager: tools/start.sh PROGRAM [ARGS...]
#
# With an update server or a device configured the program runs as it is
# (LINKSCOUT_SERVER, the profile value "UpdateServer", LINKSCOUT_DRIVES, or a
# removable volume with a Linkscout top folder). With neither, tools/demo.sh
# runs it against the test update server and a demo device image. Without a
# display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) it runs under
# xvfb-run, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: tools/start.sh PROGRAM [ARGS...]}
shift

server_configured() {
  [ -n "${LINKSCOUT_SERVER+set}" ] && return 0
  local store=${ZANDREL_REGISTRY_DIR:-${XDG_CONFIG_HOME:-${HOME:-/nonexistent}/.config}/zandrel/registry}
  [ -d "$store" ] || return 1
  find "$store" -ipath '*/linkscoutmanager/settings/.values' -exec grep -aqi 'UpdateServer' {} \; -print 2>/dev/null |
    grep -q .
}

device_configured() {
  [ -n "${LINKSCOUT_DRIVES+set}" ] && return 0
  # What the program's drive map takes for a device: a removable FAT volume
  # (or a mount under /media, /run/media) with the top folder.
  local root
  while read -r root; do
    [ -d "$root/Linkscout" ] || [ -d "$root/Linkscou" ] && return 0
  done < <(awk '{ split($0, halves, " - "); split(halves[2], after, " ");
                  if (after[1] ~ /^(vfat|exfat|msdos)$/ || $5 ~ /^\/(run\/)?media\//) print $5 }' /proc/self/mountinfo)
  return 1
}

if ! server_configured && ! device_configured; then
  exec tools/demo.sh "$program" "$@"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "tools/start.sh: no display (DISPLAY is not set): running LinkscoutManager under xvfb-run," \
         "where its window cannot be seen; end it with Ctrl+C." >&2
    exec xvfb-run -a "$program" "$@"
  fi
  echo "tools/start.sh: no display and no xvfb-run (package xvfb, see tools/setup-debian.sh)." >&2
fi
exec "$program" "$@"
