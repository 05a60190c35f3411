# shellcheck shell=bash
# A script's clean-up, however the script ends; sourced by tools/start.sh and
# tools/demo.sh.
#
# clean_up_with FUNCTION, before the script makes anything: when the script
# exits, or on SIGINT (status 130), SIGTERM or SIGHUP (both 143: a closed
# terminal asks the script to end as SIGTERM does), FUNCTION runs with the
# status, and the script ends with the status it returns. From then on these
# signals are ignored, by the clean-up's own steps too: a second Ctrl+C would
# end it halfway, with a mount and detached processes left behind. Each step
# has a bound of its own, and one that fails does not stop the ones after it.
clean_up_with() {
  clean_up_function=$1 clean_up_held='' clean_up_signalled=''
  trap clean_up EXIT
  trap 'clean_up_on_signal 130' INT
  trap 'clean_up_on_signal 143' TERM HUP
}

# A signal that comes before the ignoring starts runs this again, to the end.
clean_up() {
  local status=${1:-$?}
  trap '' INT TERM HUP
  trap - EXIT
  set +e
  "$clean_up_function" "$status"
  exit
}

# hold_clean_up ... release_clean_up: a step that starts something and then
# records it for the clean-up (a folder and its name, a process and its PID)
# runs between them. A signal meanwhile waits, its status kept, and takes
# effect at the release, once the clean-up knows what the step started.
hold_clean_up() { clean_up_held=yes; }
release_clean_up() {
  clean_up_held=''
  [ -z "$clean_up_signalled" ] || clean_up "$clean_up_signalled"
}

# While the clean-up is held, the first signal's status waits for its end.
clean_up_on_signal() {
  if [ -n "$clean_up_held" ]; then
    clean_up_signalled=${clean_up_signalled:-$1}
    return 0
  fi
  clean_up "$1"
}

# make_own_folder VARIABLE NAME: makes a new folder of mode 0700 in TMPDIR whose
# name begins with NAME, and sets VARIABLE to it, the clean-up held meanwhile,
# so that it knows every folder made here and no other; mkdir ignores the
# signals, so its status says whether it made one. The name is the shell's
# own: a command substitution around the maker would leave a window between
# the folder and the variable, and bash can hang in one that a signal
# interrupts.
make_own_folder() {
  local variable=$1 name tries
  hold_clean_up
  for ((tries = 100; tries > 0; tries--)); do
    name="${TMPDIR:-/tmp}/$2.$$-$RANDOM$RANDOM"
    if env --ignore-signal=INT,TERM,HUP mkdir -m 700 -- "$name" 2>/dev/null; then
      printf -v "$variable" %s "$name"
      break
    fi
    # Taken already (mkdir does not follow a link there): another name.
    [ -e "$name" ] || [ -L "$name" ] || break
  done
  release_clean_up
  [ -n "${!variable}" ] && return 0
  echo "$(basename "$0"): cannot make a folder in ${TMPDIR:-/tmp}" >&2
  return 1
}
