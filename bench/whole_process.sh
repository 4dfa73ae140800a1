#!/bin/bash
# Whole-process figures of Load: wall time, processor time (user and
# system) and peak resident memory of load_hotspots under /usr/bin/time -v,
# medians of several runs, the peak less that of a run that loads nothing.
#
#   bench/whole_process.sh BUILD_FOLDER [RUNS] [THOUSANDS...]
set -euo pipefail
. "$(dirname "$0")/figures_common.sh"
figure_arguments "$@"

folder=$(mktemp -d /tmp/nvx-load-XXXXXX)
trap 'rm -rf "$folder"' EXIT


# Prints "seconds kilobytes processor-seconds" of one run.
measure() {
    /usr/bin/time -v "$build/bench/load_hotspots" "$@" 2>"$folder/time" >/dev/null
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = t[n] + (n > 1 ? t[n-1] * 60 : 0) }
                /Maximum resident set size/ { kb = $2 }
                /User time|System time/ { cpu += $2 }
                END { print s, kb, cpu }' "$folder/time"
}

mkdir -p "$folder/empty/data"
emptyKb=$(for _ in $(seq "$runs"); do measure "$folder/empty" --empty; done | awk '{ print $2 }' | median)
printf '%-8s %-9s %-10s %-10s %-12s %-14s %s\n' rows file_MB wall_ms cpu_ms peak_MB peak-empty_B/rec file_B/rec
for k in "${sizes[@]}"; do
    rows=$((k * 1000))
    mkdir -p "$folder/$k/data"
    "$build/bench/generate-hotspots" "$rows" "$folder/$k/data/hotspots.csv"
    bytes=$(stat -c %s "$folder/$k/data/hotspots.csv")
    records=$("$build/bench/load_hotspots" "$folder/$k" | awk '{ print $2 }')
    for _ in $(seq "$runs"); do measure "$folder/$k"; done >"$folder/runs"
    wall=$(awk '{ print $1 }' "$folder/runs" | median)
    kb=$(awk '{ print $2 }' "$folder/runs" | median)
    cpu=$(awk '{ print $3 }' "$folder/runs" | median)
    awk -v rows="$k" -v bytes="$bytes" -v wall="$wall" -v cpu="$cpu" -v kb="$kb" -v empty="$emptyKb" \
        -v records="$records" 'BEGIN {
        printf "%-8s %-9.1f %-10.0f %-10.0f %-12.1f %-14.0f %.0f\n", rows "k", bytes / 1e6, wall * 1000, cpu * 1000,
               kb / 1024, (kb - empty) * 1024 / records, bytes / records }'
done
echo "empty run: $((emptyKb / 1024)) MB resident"
