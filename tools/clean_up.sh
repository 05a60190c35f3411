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
  clean_up_function=$1
  trap clean_up EXIT
  trap 'clean_up 130' INT
  trap 'clean_up 143' TERM HUP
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
