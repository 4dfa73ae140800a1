#!/bin/bash
# Start-up to the offline page as the desktop user, helper included, against
# a bare WebEngine view showing the same page at the same size: medians of
# paired runs (the order alternates within the pairs) and their ratio.
#
#   bench/startup_figures.sh BUILD_FOLDER [PAIRS]
#
# The program is the demo installation's ("scripts/run-demo offline") run by
# the window driver, which says when the offline page has loaded; each run
# is timed from its start to that line. The demo's bus starts the helper as
# the bus's user, and the helper leaves after 100 ms idle, so every run
# activates it anew. Run as root, both programs run as "nobody" (the
# engine's sandbox on), the helper as root, and python-dbusmock's polkitd
# grants what the package's actions grant the user at the screen. One
# unmeasured pair first: it builds the dashboard and fills the user's
# caches, as a first start would. Both run with a session bus of the user's
# own unless NVX_NO_SESSION_BUS=1.
set -euo pipefail
. "$(dirname "$0")/figures_common.sh"
export LC_ALL=C
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
pairs=${2:-11}
source "$ROOT/scripts/lib/demo-layout.sh"

work=$(mktemp -d /tmp/nvx-startup-XXXXXX)
chmod 755 "$work"
demo=$work/demo
home=$work/home
source "$ROOT/scripts/lib/ordinary-user.sh"
ordinary_user "$home"

demo_lay_out "$build" "$demo" disconnected
echo "helperIdleTime=100" >>"$demo/settings.ini"
demo_serve "$ROOT" "$build" "$demo" >/dev/null
others=()
stop_others() {
    local pid
    for pid in "${others[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap 'stop_others; demo_stop; rm -rf "$work"' EXIT

name_has_owner() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
/usr/bin/python3 -m dbusmock --system --template polkitd >/dev/null 2>&1 &
others+=($!)
until name_has_owner org.freedesktop.PolicyKit1; do
    kill -0 "${others[-1]}" 2>/dev/null || { echo "polkitd's stand-in did not start" >&2; exit 1; }
    sleep 0.05
done
dbus-send --system --print-reply --dest=org.freedesktop.PolicyKit1 /org/freedesktop/PolicyKit1/Authority \
    org.freedesktop.DBus.Mock.SetAllowed array:string:example.nuvella.connect.content,example.nuvella.connect.login \
    >/dev/null

# The user's session bus, as a desktop session has: without one, each
# program's first session-bus call (the accessibility bridge, the menu bar's
# look for a global menu) tries to start a bus of its own. Both sides get it.
if [ "${NVX_NO_SESSION_BUS:-}" != 1 ]; then
    as_user dbus-daemon --session --nofork --print-address=1 --address="unix:path=$home/runtime/bus" \
        >"$work/session-bus" 2>/dev/null &
    others+=($!)
    until [ -s "$work/session-bus" ]; do
        kill -0 "${others[-1]}" 2>/dev/null || { echo "the session bus did not start" >&2; exit 1; }
        sleep 0.05
    done
    user_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$home/runtime/bus")
fi

# One X server for all runs, so that its start is in neither figure.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
others+=($!)
until [ -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb

# Milliseconds from the start of the command to its line "loaded...".
time_to_loaded() {
    local start end line out pid
    start=$EPOCHREALTIME
    exec {out}< <(as_user "$@" 2>/dev/null)
    pid=$!
    end=
    while IFS= read -r line <&"$out"; do
        if [[ $line == loaded* ]]; then
            end=$EPOCHREALTIME
            break
        fi
    done
    exec {out}<&-
    wait "$pid" || true
    [ -n "$end" ] || { echo "$* did not report its page" >&2; return 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f\n", (b - a) * 1000 }'
}
program_run() {
    # The helper from the run before has left: this run activates it.
    while name_has_owner example.nuvella.Connect.Helper; do sleep 0.02; done
    time_to_loaded "$build/tools/window-driver/nvx-window-driver" "$demo" loaded offline
}
bare_run() { time_to_loaded "$build/bench/bare_view" "$demo/dashboard/html/offline.htm" "$width" "$height"; }

# The unmeasured pair; the picture gives the window's size for the bare view.
as_user "$build/tools/window-driver/nvx-window-driver" "$demo" screenshot "$home/offline.png" offline >/dev/null 2>&1
read -r width height < <(/usr/bin/python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print(*struct.unpack(">II", d[16:24]))' "$home/offline.png")
bare_run >/dev/null

for i in $(seq "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then
        program=$(program_run)
        bare=$(bare_run)
    else
        bare=$(bare_run)
        program=$(program_run)
    fi
    echo "$program $bare"
done >"$work/pairs"

program=$(awk '{ print $1 }' "$work/pairs" | median)
bare=$(awk '{ print $2 }' "$work/pairs" | median)
pair_ratio=$(awk '{ printf "%.3f\n", $1 / $2 }' "$work/pairs" | median)
echo "pairs (program_ms bare_ms):" $(tr '\n' ';' <"$work/pairs")
printf '%-14s %-10s %-8s %-16s %s\n' window_px program_ms bare_ms ratio_of_medians median_ratio
printf '%-14s %-10s %-8s %-16s %s\n' "${width}x$height" "$program" "$bare" \
    "$(awk -v a="$program" -v b="$bare" 'BEGIN { printf "%.3f", a / b }')" "$pair_ratio"
