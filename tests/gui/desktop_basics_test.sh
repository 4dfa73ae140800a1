#!/usr/bin/env bash
# The installed program as a citizen of the desktop session, run on the X
# display of the caller (xvfb-run) beside the service simulator and a system
# bus of the test's own for its helper (scripts/lib/demo-layout.sh):
# 1. --help and --version print and end with 0 without a display, before
#    any start-up check.
# 2. With a session bus of the test's own: a second start, without a
#    display, ends with 0 and leaves the first program running with its one
#    window.
# 3. SIGTERM, SIGINT and SIGHUP each end the running program with 0, as
#    closing its window does: the configuration is saved (data/config1.xml
#    and data.dat written). SIGINT's run has no session bus at all.
#   desktop_basics_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
# Job control: a job in the background would otherwise start with SIGINT
# ignored, which the program keeps so.
set -m
build=$1 root=$2
work=$(mktemp -d)
folder=$work/installation
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$root"
. scripts/lib/demo-layout.sh
demo_lay_out "$build" "$folder" connected >/dev/null
demo_serve "$root" "$build" "$folder" >/dev/null

session_pid=
program_pid=
# Ends a process of ours: SIGTERM, and SIGKILL when it is still there 20 s on.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [ -z "$program_pid" ] || stop "$program_pid"
  [ -z "$session_pid" ] || stop "$session_pid"
  demo_stop
  rm -rf "$work"
}
trap cleanup EXIT

# In the sanitizer build: Qt WebEngine's own code frees through bases of
# another size (as in installed_program_test.sh). The whole window program
# ending under Xvfb reports 240 bytes held by a library unloaded before the
# report (the window driver reports the same), which no suppression can
# name: leaks are left to the window tests, which end the same window in
# the test's own process.
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export QT_QPA_PLATFORM=xcb
program=$folder/nuvella-connect

# 1. Without a display a window could not even be tried.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$program" --help 2>"$work/err") || fail "--help ended with $?"
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"
[[ "$out" == "Usage: nuvella-connect [--help | --version]"* ]] || fail "--help printed: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$program" --version 2>"$work/err") || fail "--version ended with $?"
[ "$out" = "Nuvella Connect $(sed -n 's/^project(NuvellaConnect VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  fail "--version printed: $out"

# A session bus that can start no service.
start_bus_daemon "$root/tools/private-bus/private-session-bus.conf" "$work/session-address" session_pid \
  "FAIL: the session bus"
session_bus=$bus_daemon_address
no_session_bus=unix:path=$work/no-session-bus

windows() { xdotool search --onlyvisible --name '^Nuvella Connect$' 2>/dev/null | wc -l; }
# Starts the program with the given session bus and waits for its window.
start_program() {
  DBUS_SESSION_BUS_ADDRESS=$1 "$program" 2>"$work/program.err" &
  program_pid=$!
  local found=
  for _ in 1 2 3; do
    found=$(timeout 60 xdotool search --sync --onlyvisible --name '^Nuvella Connect$' 2>/dev/null | head -n1) || true
    [ -n "$found" ] && break
  done
  [ -n "$found" ] || fail "no window titled Nuvella Connect"
}

# 2. One instance.
start_program "$session_bus"
code=0
# It needs no display: it only asks the first over the bus.
env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="$session_bus" timeout 60 "$program" 2>"$work/second.err" || code=$?
[ "$code" -eq 0 ] || fail "the second start ended with $code: $(cat "$work/second.err")"
kill -0 "$program_pid" 2>/dev/null || fail "the first program ended"
[ "$(windows)" -eq 1 ] || fail "$(windows) windows after the second start"
if [ ! -S /run/systemd/journal/socket ]; then
  grep -q "the window is raised for another start" "$work/program.err" || fail "the first program was not asked to raise"
fi

# 3. The quit signals, each on a program that runs.
for signal in TERM INT HUP; do
  if [ "$signal" != TERM ]; then
    bus=$session_bus
    [ "$signal" = INT ] && bus=$no_session_bus
    start_program "$bus"
  fi
  rm -f "$folder/data/config1.xml" "$folder/data.dat"
  kill -s "$signal" "$program_pid"
  code=0
  wait "$program_pid" || code=$?
  program_pid=
  [ "$code" -eq 0 ] || fail "SIG$signal: the program ended with $code: $(tail -n 40 "$work/program.err")"
  [ -s "$folder/data/config1.xml" ] && [ -s "$folder/data.dat" ] || fail "SIG$signal: the configuration was not saved"
  grep -q "ending on SIG$signal" "$work/program.err" || [ -S /run/systemd/journal/socket ] ||
    fail "SIG$signal: not taken by the program"
done
echo "PASS"
