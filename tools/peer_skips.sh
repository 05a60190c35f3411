# shellcheck shell=bash
# The closing report of tools/test.sh, its EXIT trap: the peer rows that the
# tests skipped, from the file ZD_PEER_SKIPS names. Whatever became of the
# file (gone, unreadable), the line is printed and the script's own exit
# status is kept.
report_peer_skips() {
  local status=$? file=${ZD_PEER_SKIPS:-} rows=""
  set +e
  if [ -f "$file" ] && rows=$(sort -u -- "$file" 2>/dev/null); then
    :
  else
    rows=""
    echo "The record of skipped peer rows ($file) could not be read."
  fi
  echo "Peer rows not checked on this machine: $(printf '%s' "$rows" | grep -c '^')"
  [ -z "$rows" ] || printf '%s\n' "$rows" | sed 's/^/  /'
  exit "$status"
}
