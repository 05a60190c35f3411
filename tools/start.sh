#!/usr/bin/env bash
# Starts a built LinkscoutManager: tools/start.sh PROGRAM [ARGS...]
#
# With an update server or a device configured the program runs as it is
# (LINKSCOUT_SERVER, the profile value "UpdateServer", LINKSCOUT_DRIVES, or a
# removable volume with a Linkscout top folder). With neither, tools/demo.sh
# runs it against the test update server and a demo device image. Without a
# display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) it runs on a virtual
# X server (tools/xvfb.sh), and says so; without XDG_RUNTIME_DIR it gets a
# runtime folder of its own, removed when it ends.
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

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }
if has_display && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  exec "$program" "$@"
fi

# What the session does not give the program, the script does for as long as
# the program runs, and everything started here ends with it, Ctrl+C too: a
# runtime folder of its own (mode 0700; without one the toolkit says so and
# leaves a folder in $TMPDIR), and without a display a virtual X server.
. tools/xvfb.sh
. tools/clean_up.sh
folder='' program_pid=''
finish() {
  [ -n "$folder" ] || return "$1"
  if [ -n "$program_pid" ]; then
    stop_process "$program_pid" 20
  fi
  xvfb_stop
  rm -rf "$folder"
  return "$1"
}
clean_up_with finish
make_own_folder folder linkscout-start || exit 1
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$folder/runtime"
  export XDG_RUNTIME_DIR="$folder/runtime"
fi
if ! has_display; then
  xvfb_start "$folder" || exit 1
  echo "tools/start.sh: no display (DISPLAY is not set): running LinkscoutManager on a virtual X server" \
       "(Xvfb, display $DISPLAY), where its window cannot be seen; end it with Ctrl+C." >&2
fi
# In the background, so that a signal reaches the traps at once.
hold_clean_up
"$program" "$@" &
program_pid=$!
release_clean_up
status=0
wait "$program_pid" || status=$?
program_pid=''
exit "$status"
