#!/bin/bash
# The finder window's figures over lists of several sizes, medians of
# several runs: open_finder (the time until the list is shown, the longest
# stall of the window's event loop meanwhile) and update_finder (an update
# to a list of that size: its time and the longest stall).
#
#   bench/window_figures.sh BUILD_FOLDER [RUNS] [THOUSANDS...]
set -euo pipefail
. "$(dirname "$0")/figures_common.sh"
figure_arguments "$@"
export QT_QPA_PLATFORM=offscreen

folder=$(mktemp -d /tmp/nvx-window-XXXXXX)
trap 'rm -rf "$folder"' EXIT


printf '%-8s %-10s %-16s %-10s %s\n' rows filled_ms open_stall_ms update_ms update_stall_ms
for k in "${sizes[@]}"; do
    mkdir -p "$folder/$k/data"
    "$build/bench/generate-hotspots" $((k * 1000)) "$folder/$k/data/hotspots.csv"
    for _ in $(seq "$runs"); do "$build/bench/open_finder" "$folder/$k" 2>/dev/null; done >"$folder/open"
    for _ in $(seq "$runs"); do "$build/bench/update_finder" "$folder/$k/data/hotspots.csv" 2>/dev/null; done \
        >"$folder/update"
    printf '%-8s %-10s %-16s %-10s %s\n' "${k}k" "$(field filled_ms <"$folder/open" | median)" \
        "$(field longest_stall_ms <"$folder/open" | median)" "$(field update_ms <"$folder/update" | median)" \
        "$(field longest_stall_ms <"$folder/update" | median)"
done
