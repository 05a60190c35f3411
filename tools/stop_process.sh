# shellcheck shell=bash
# Ending the processes a script started, within a bound; sourced by
# tools/xvfb.sh, tools/start.sh and tools/demo.sh.
#
# A trap does not `wait` for its children: when the script and a child get a
# signal together, bash can have reaped the child already without knowing it,
# and then `wait` blocks for good. These read /proc instead, and know a process
# by its id and start time, so an id that has been given to a later process is
# not taken for it.

# process_start PID: the process's start time, nothing once it has ended.
process_start() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  set -- ${stat##*) }
  [ "$1" = Z ] || echo "${20}"
}

# process_running PID START: the process begun at START has not ended.
process_running() {
  local now
  now=$(process_start "$1")
  [ -n "$now" ] && [ "$now" = "$2" ]
}

# await_end PID START SECONDS: true once the process has ended, false when it
# still runs after SECONDS.
await_end() {
  local tries
  for ((tries = $3 * 10; tries > 0; tries--)); do
    process_running "$1" "$2" || return 0
    sleep 0.1
  done
  ! process_running "$1" "$2"
}

# stop_process PID SECONDS: SIGTERM, and SIGKILL when the process has not ended
# SECONDS later; false when it outlives that too.
stop_process() {
  local pid=$1 seconds=$2 start
  start=$(process_start "$pid")
  [ -n "$start" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  await_end "$pid" "$start" "$seconds" && return 0
  echo "$(basename "$0"): process $pid did not end within $seconds seconds of SIGTERM; killing it" >&2
  process_running "$pid" "$start" && { kill -KILL "$pid" 2>/dev/null || true; }
  await_end "$pid" "$start" 5 && return 0
  echo "$(basename "$0"): process $pid outlived SIGKILL" >&2
  return 1
}
