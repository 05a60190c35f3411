# shellcheck shell=bash
# A virtual X server for a machine without a display; sourced by tools/start.sh
# and tools/demo.sh.
#
# xvfb_start FOLDER starts Xvfb on a display number it finds free itself, with
# an authority cookie in FOLDER, and exports DISPLAY and XAUTHORITY; xvfb_stop
# ends it (within a bound), and Xvfb removes its lock and socket as it goes. The
# caller removes FOLDER. Xvfb runs in a session of its own, so a Ctrl+C reaches
# it only through xvfb_stop, after the program it serves. The script sources
# tools/clean_up.sh too: Xvfb starts with its clean-up held.
. "$(dirname "${BASH_SOURCE[0]}")/stop_process.sh"
xvfb_pid=''

xvfb_start() {
  local folder=$1
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb): run tools/setup-debian.sh" >&2; return 1; }
  mkdir -p "$folder"
  # One cookie for whatever display number Xvfb takes: an entry of the family
  # "any address" with an empty display number (2-byte big-endian lengths).
  { printf '\377\377\000\000\000\000\000\022MIT-MAGIC-COOKIE-1\000\020'; head -c 16 /dev/urandom; } >"$folder/Xauthority"
  hold_clean_up
  setsid Xvfb -displayfd 3 -nolisten tcp -auth "$folder/Xauthority" -screen 0 1280x1024x24 \
    3>"$folder/number" </dev/null >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  release_clean_up
  local tries
  for ((tries = 100; tries > 0; tries--)); do
    grep -q '^[0-9][0-9]*$' "$folder/number" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^[0-9][0-9]*$' "$folder/number" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    xvfb_stop
    return 1
  fi
  DISPLAY=":$(cat "$folder/number")"
  export DISPLAY XAUTHORITY="$folder/Xauthority"
}

xvfb_stop() {
  [ -n "$xvfb_pid" ] || return 0
  stop_process "$xvfb_pid" 10 || true
  xvfb_pid=''
}
