#!/usr/bin/env bash
# Starts the program on the X display of the caller, waits for its visible
# window titled "Nuvella Connect", checks whether that window is owned by
# another of the program's windows (a message box over the main window) or
# not (the main window, a box shown before any window), sends it the
# given xdotool commands and ends with the program's exit code; 10 when no
# such window came, 11 when its owner was not as expected.
#   answer_window.sh PROGRAM owned|unowned XDOTOOL_COMMAND...
#   answer_window.sh "$folder/nuvella-connect" owned key Return
set -u
program=$1 expected=$2
shift 2
QT_QPA_PLATFORM=xcb timeout 120 "$program" 2>/dev/null &
pid=$!
# A search fails outright when a window goes away while it looks (the
# engine makes and drops windows at start-up): it is tried again.
win=
for _ in 1 2 3; do
  win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Nuvella Connect$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
done
if [ -z "$win" ]; then
  echo "no window titled Nuvella Connect" >&2
  kill "$pid"; wait "$pid"; exit 10
fi
# Qt marks a box without an owner transient for its nameless leader window;
# an owned box is transient for the main window, named like the program.
transient_for=$(xprop -id "$win" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
owner=unowned
if [ -n "$transient_for" ] && xprop -id "$transient_for" WM_NAME | grep -q '"Nuvella Connect"'; then
  owner=owned
fi
if [ "$owner" != "$expected" ]; then
  echo "the window is $owner, expected $expected" >&2
  kill "$pid"; wait "$pid"; exit 11
fi
sleep 0.5
xdotool windowfocus --sync "$win" "$@"
wait "$pid"
