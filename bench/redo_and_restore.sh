#!/usr/bin/env bash
# Times the two steps that put a million scattered one-byte patches back at
# once: Undo All then Redo in one buffer (bench/buffer_bench), and the
# restore of a journal of a million patches a crash left, listed and replayed
# onto a fresh buffer (bench/journal_bench). Prints the medians of three and
# the ratio to the goal of a second each (goal / time: at least 1.0 meets it).
#
#   bench/redo_and_restore.sh [path/to/buffer_bench [path/to/journal_bench]]
set -euo pipefail

buffer_bench=${1:-build-release/bench/buffer_bench}
journal_bench=${2:-build-release/bench/journal_bench}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$buffer_bench" "$journal_bench"
redo_results=$(mktemp)
restore_results=$(mktemp)
trap 'rm -f "$redo_results" "$restore_results"' EXIT
run_benchmark "$buffer_bench" "$redo_results" '^undoAllAndRedo/1000000$' 3
run_benchmark "$journal_bench" "$restore_results" '^journalRestore/1000000$' 3

redo=$(benchmark_seconds "$redo_results" undoAllAndRedo/1000000)
restore=$(benchmark_seconds "$restore_results" journalRestore/1000000)
awk -v redo="$redo" -v restore="$restore" -v load="$(cut -d ' ' -f 1-3 /proc/loadavg)" '
function row(name, seconds) { printf "  %-46s %10.3g s   goal / time %9.3gx\n", name, seconds, 1 / seconds }
BEGIN {
    printf "A million scattered one-byte patches, medians of three (load average %s)\n", load
    row("Undo All, then Redo", redo)
    row("journal restore: listed, then replayed", restore)
}'
