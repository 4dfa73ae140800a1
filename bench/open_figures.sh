#!/bin/bash
# The finder window opened over lists of several sizes, its cache file cold
# (removed before each run: the list is read and the cache written),
# warm (mapped) and none (its folder cannot be made: the list is read as
# before there was a cache), beside the anchor measured in the same run: libcsv's
# read of the file into records of strings and std::sort in the list's
# order (bench_finder's BM_LibcsvSortBaseline). Medians of several runs;
# peak memory per record is the window's peak resident set less that over
# an empty list. Run it pinned, e.g. taskset -c 4,5 bench/open_figures.sh BUILD.
#
#   bench/open_figures.sh BUILD_FOLDER [RUNS] [THOUSANDS...]
set -euo pipefail
. "$(dirname "$0")/figures_common.sh"
figure_arguments "$@"
export QT_QPA_PLATFORM=offscreen

folder=$(mktemp -d /tmp/nvx-open-XXXXXX)
trap 'rm -rf "$folder"' EXIT
export XDG_CACHE_HOME=$folder/cache


mkdir -p "$folder/empty/data"
"$build/bench/generate-hotspots" 0 "$folder/empty/data/hotspots.csv"
for _ in $(seq "$runs"); do rm -rf "$XDG_CACHE_HOME"; "$build/bench/open_finder" "$folder/empty" 2>/dev/null; done \
    >"$folder/empty-runs"
emptyKb=$(field peak_kb <"$folder/empty-runs" | median)
emptyAnon=$(field anon_kb <"$folder/empty-runs" | median)

printf '%-6s %-10s %-9s %-9s %-9s %-9s %-9s %-9s %-12s %-12s %-12s %s\n' rows anchor_ms none_ms none/anc cold_ms \
    cold/anc warm_ms warm/anc none_peak_B/r cold_peak_B/r warm_peak_B/r warm_anon_B/r
for k in "${sizes[@]}"; do
    rows=$((k * 1000))
    mkdir -p "$folder/$k/data"
    "$build/bench/generate-hotspots" "$rows" "$folder/$k/data/hotspots.csv"
    anchor=$("$build/bench/bench_finder" --benchmark_filter="BM_LibcsvSortBaseline/$k\$" \
        --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null |
        awk '/_median/ { print $2 }')
    for _ in $(seq "$runs"); do
        rm -rf "$XDG_CACHE_HOME"
        "$build/bench/open_finder" "$folder/$k" 2>/dev/null
    done >"$folder/cold"
    for _ in $(seq "$runs"); do "$build/bench/open_finder" "$folder/$k" 2>/dev/null; done >"$folder/warm"
    touch "$folder/not-a-folder"
    for _ in $(seq "$runs"); do
        XDG_CACHE_HOME=$folder/not-a-folder "$build/bench/open_finder" "$folder/$k" 2>/dev/null
    done >"$folder/none"
    none=$(field filled_ms <"$folder/none" | median)
    nonePeak=$(field peak_kb <"$folder/none" | median)
    if [ "$(field from_cache <"$folder/warm" | sort -u)" != 1 ]; then
        echo "the warm runs did not take the cache" >&2
        exit 1
    fi
    cold=$(field filled_ms <"$folder/cold" | median)
    warm=$(field filled_ms <"$folder/warm" | median)
    coldPeak=$(field peak_kb <"$folder/cold" | median)
    warmPeak=$(field peak_kb <"$folder/warm" | median)
    warmAnon=$(field anon_kb <"$folder/warm" | median)
    awk -v k="$k" -v rows="$rows" -v anchor="$anchor" -v none="$none" -v np="$nonePeak" -v cold="$cold" -v warm="$warm" -v cp="$coldPeak" \
        -v wp="$warmPeak" -v wa="$warmAnon" -v empty="$emptyKb" -v ea="$emptyAnon" 'BEGIN {
        printf "%-6s %-10.0f %-9.1f %-9.3f %-9.1f %-9.3f %-9.1f %-9.3f %-12.0f %-12.0f %-12.0f %.0f\n", k "k", anchor,
               none, none / anchor, cold, cold / anchor, warm, warm / anchor, (np - empty) * 1024 / rows,
               (cp - empty) * 1024 / rows, (wp - empty) * 1024 / rows, (wa - ea) * 1024 / rows }'
done
echo "empty list: peak $((emptyKb / 1024)) MB resident"
