#!/usr/bin/env bash
# Times a repeated Find next to a near match (bench/next_bench: a match every
# 64 bytes of a 64 MiB file, each call searching from one past the last
# match) next to what each call paid before the last span was kept (a
# 256 KiB span read into fresh room), and prints the time per match, the
# ratio (span read / next: above 1, a next costs less than the read) and the
# goal: under 1 us a match.
#
#   bench/next_vs_span_read.sh [path/to/next_bench]
set -euo pipefail

bench=${1:-build-release/bench/next_bench}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$bench"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
run_benchmark "$bench" "$results" . 5

in_place=$(benchmark_seconds "$results" "RepeatedNext/patched:0")
patched=$(benchmark_seconds "$results" "RepeatedNext/patched:1")
span_read=$(benchmark_seconds "$results" SpanReadPerCall)
awk -v in_place="$in_place" -v patched="$patched" -v span_read="$span_read" \
    -v load="$(cut -d ' ' -f 1-3 /proc/loadavg)" '
function row(name, seconds) {
    printf "  %-44s %8.3f us   span read / next %6.1fx   goal / next %5.1fx\n",
           name, seconds * 1e6, span_read / seconds, 1e-6 / seconds
}
BEGIN {
    printf "Repeated next to a match 64 bytes on, medians of five (load average %s)\n", load
    row("next, the file'\''s bytes in place", in_place)
    row("next, a patch in every 256 KiB span", patched)
    printf "  %-44s %8.3f us\n", "a 256 KiB span read per call (before)", span_read * 1e6
}'
