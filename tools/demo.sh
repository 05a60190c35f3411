#!/usr/bin/env bash
# A whole update with nothing configured: tools/demo.sh PROGRAM [ARGS...]
#
# Starts the test update server (tests/fixtures/update/update_server.py) on a
# free port with a small description (Korea and Japan, four files), makes a
# demo device image and mounts it with fusefat, and runs PROGRAM against both
# (through tools/start.sh). With a display the user drives it. Without one (no
# DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) it runs on a virtual X server
# (tools/xvfb.sh) and the demo drives it with xdotool: it chooses the first
# country, presses Download, reads out the result box (the program writes the
# text of its boxes into the file ZANDREL_MESSAGE_LOG names), and closes it.
# However the program ends, the server is stopped, the image unmounted and
# checked with fsck.fat -n, and its files listed.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: tools/demo.sh PROGRAM [ARGS...]}
shift
export MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"
driven=''
[ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ] || driven=yes
tools=(python3 fusefat fusermount mkfs.fat fsck.fat mmd mcopy mdir)
[ -z "$driven" ] || tools+=(Xvfb xdotool)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing: run tools/setup-debian.sh" >&2; exit 1; }
done
. tools/xvfb.sh
. tools/clean_up.sh

D='' server_pid='' fusefat_pid='' program_pid=''
finish() {
  local status=$1
  [ -n "$D" ] || return "$status"
  # Every end has a bound (tools/stop_process.sh): a clean-up that waits for good
  # would leave all of the demo behind.
  if [ -n "$program_pid" ]; then
    stop_process "$program_pid" 20
  fi
  xvfb_stop
  if [ -n "$server_pid" ]; then
    stop_process "$server_pid" 10
    echo "demo: update server stopped"
  fi
  if [ -n "$fusefat_pid" ]; then
    unmount_device
    echo "demo: device image unmounted"
  fi
  if mountpoint -q "$D/mnt"; then
    echo "demo: $D/mnt is still mounted; $D is left as it is" >&2
    return 1
  fi
  # Until fusefat has had the image the script is still making it, and a check
  # would tell nothing about the program.
  if [ -n "$fusefat_pid" ]; then
    check_device || status=1
  fi
  rm -rf "$D"
  return "$status"
}
check_device() {
  if fsck.fat -n "$D/device.img" >"$D/fsck.log" 2>&1; then
    echo "demo: fsck.fat -n finds the device image clean; the files on it:"
    mdir -/ -b -i "$D/device.img" ::/Linkscou | sed 's/^/  /'
  else
    echo "demo: fsck.fat -n finds faults in the device image:"
    sed 's/^/  /' "$D/fsck.log"
    return 1
  fi
}
# Once fusefat has ended, everything it wrote is in the image: it ends by itself
# once unmounted, or is stopped when the mount is busy or it does not end.
unmount_device() {
  local start
  start=$(process_start "$fusefat_pid")
  fusermount -u "$D/mnt" 2>/dev/null && await_end "$fusefat_pid" "$start" 30 && return 0
  stop_process "$fusefat_pid" 10 || true
  # A mount whose fusefat has ended goes with a plain unmount.
  ! mountpoint -q "$D/mnt" || fusermount -u "$D/mnt" 2>/dev/null || true
}
clean_up_with finish
make_own_folder D linkscout-demo || exit 1
# The program's runtime folder, unless the session has one: without it the
# toolkit says so and leaves a folder of its own in $TMPDIR.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$D/runtime"
  export XDG_RUNTIME_DIR="$D/runtime"
fi

# The files of the demo, and the server's description of them.
mkdir -p "$D/files/DBfiles/KOR/GW1" "$D/files/DBfiles/JPN/TK1" "$D/files/DBfiles/WOR" "$D/mnt"
head -c 40000 /dev/urandom >"$D/files/DBfiles/KOR/GW1/KORGW1_L.002"
head -c 6000 /dev/urandom >"$D/files/DBfiles/KOR/GW1/KORGW1_V.002"
head -c 3000 /dev/urandom >"$D/files/DBfiles/WOR/Wld_List.005"
head -c 30000 /dev/urandom >"$D/files/DBfiles/JPN/TK1/JPNTK1_L.001"
cat >"$D/config.json" <<JSON
{"root": "$D/files",
 "countries": [{"name": "Korea", "code": "KOR"}, {"name": "Japan", "code": "JPN"}],
 "files": {
   "KOR": [{"wdcode": "KOR", "ctcode": "GW1", "filetype": "L", "filetypesub": "", "filepath": "/DBfiles/KOR/GW1/",
            "filemaxver": "2", "verdiff": ""},
           {"wdcode": "KOR", "ctcode": "GW1", "filetype": "V", "filetypesub": "", "filepath": "/DBfiles/KOR/GW1/",
            "filemaxver": "2", "verdiff": ""},
           {"wdcode": "WOR", "ctcode": "", "filetype": "C", "filetypesub": "S", "filepath": "/DBfiles/WOR/",
            "filemaxver": "5", "verdiff": ""}],
   "JPN": [{"wdcode": "JPN", "ctcode": "TK1", "filetype": "L", "filetypesub": "", "filepath": "/DBfiles/JPN/TK1/",
            "filemaxver": "1", "verdiff": ""}]},
 "notes": {"KOR/GW1": ["GW1: new tees on holes 3 and 7"], "JPN/TK1": ["TK1: first survey"]}}
JSON

# The server takes a free port and writes it into $D/port once it listens; it
# runs in a session of its own, so Ctrl+C reaches only the program.
hold_clean_up
setsid python3 tests/fixtures/update/update_server.py "$D/config.json" "$D/port" "$D/requests.log" 86400 \
  </dev/null >"$D/server.log" 2>&1 &
server_pid=$!
release_clean_up
for _ in $(seq 150); do [ -s "$D/port" ] && break; sleep 0.1; done
[ -s "$D/port" ] || { echo "demo: the update server did not start:" >&2; cat "$D/server.log" >&2; exit 1; }
port=$(cat "$D/port")

# An 8 MiB device: the top folder, its four folders and the control file.
mkfs.fat -C "$D/device.img" 8192 >/dev/null
mmd -i "$D/device.img" ::/Linkscou ::/Linkscou/App ::/Linkscou/DB ::/Linkscou/Image ::/Linkscou/Font
{ printf 100; head -c 1021 /dev/zero; } >"$D/AppVer.txt"
mcopy -i "$D/device.img" "$D/AppVer.txt" ::/Linkscou/App/AppVer.txt
hold_clean_up
setsid fusefat -f -o rw+ "$D/device.img" "$D/mnt" </dev/null >"$D/fusefat.log" 2>&1 &
fusefat_pid=$!
release_clean_up
for _ in $(seq 150); do mountpoint -q "$D/mnt" && break; sleep 0.1; done
if ! mountpoint -q "$D/mnt"; then
  echo "demo: fusefat could not mount the device image (FUSE needs /dev/fuse):" >&2
  cat "$D/fusefat.log" >&2
  exit 1
fi

# Drives the program as a user would, on the virtual X server. Its first
# control is Exit, so Tab reaches the country list and then Download.
program_running() { kill -0 "$program_pid" 2>/dev/null; }

# await SECONDS WHAT TEST...: runs TEST until it succeeds, for at most SECONDS;
# gives up at once when the program has ended.
await() {
  local seconds=$1 what=$2 tries
  shift 2
  for ((tries = seconds * 5; tries > 0; tries--)); do
    "$@" && return 0
    program_running || { echo "demo: the program ended before $what" >&2; return 1; }
    sleep 0.2
  done
  echo "demo: no $what within $seconds seconds" >&2
  return 1
}

# xdotool waits for what --sync asks without an end of its own; in the
# foreground, so that Ctrl+C still reaches it.
xdo() { timeout --foreground 20 xdotool "$@"; }
windows() { xdo search --onlyvisible --name '^LinkscoutManager$' 2>/dev/null || true; }
main_window_up() { main=$(windows | head -n 1); [ -n "$main" ]; }
box_up() { box=$(windows | grep -vx "$main" | head -n 1); [ -n "$box" ]; }
box_gone() { ! windows | grep -qvx "$main"; }
asked_for_files() { grep -qs TX0054 "$D/requests.log"; }

drive() {
  local main='' box='' tries
  await 60 "window of the program" main_window_up || return 1
  echo "demo: choosing the first country (Korea)"
  xdo windowfocus --sync "$main" key --delay 200 Tab Down
  await 60 "request for the country's files" asked_for_files || return 1
  echo "demo: pressing Download"
  xdo windowfocus --sync "$main" key --delay 200 Tab space
  await 300 "result box" box_up || return 1
  # The program writes a box's text before it shows the box.
  [ -s "$D/messages" ] || { echo "demo: the result box is up, but the program wrote no text for it" >&2; return 1; }
  sed 's/^/demo: the program says: /' "$D/messages"
  xdo windowfocus --sync "$box" key Return
  await 30 "close of the result box" box_gone || return 1
  echo "demo: closing the program"
  xdo windowfocus --sync "$main" key Escape
  for ((tries = 150; tries > 0; tries--)); do
    program_running || return 0
    sleep 0.2
  done
  echo "demo: the program did not end within 30 seconds of Escape" >&2
  return 1
}

server="127.0.0.1:$port" drives="E=$D/mnt:$D/device.img"
if [ -n "$driven" ]; then
  xvfb_start "$D/x" || exit 1
  export ZANDREL_MESSAGE_LOG="$D/messages"
  echo "demo: nothing is configured and there is no display, so LinkscoutManager runs against a demo on a" \
       "virtual X server (Xvfb, display $DISPLAY) and the demo drives it: the update server on $server," \
       "a device image mounted at $D/mnt."
else
  echo "demo: nothing is configured, so LinkscoutManager runs against a demo: the update server on" \
       "$server, a device image mounted at $D/mnt. Choose Korea or Japan and press Download."
fi
# In the background, so that a signal reaches the traps at once.
hold_clean_up
LINKSCOUT_SERVER="$server" LINKSCOUT_DRIVES="$drives" tools/start.sh "$program" "$@" &
program_pid=$!
release_clean_up
if [ -n "$driven" ] && ! drive; then
  exit 1
fi
status=0
wait "$program_pid" || status=$?
program_pid=''
exit "$status"
