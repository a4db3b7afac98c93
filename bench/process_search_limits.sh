#!/usr/bin/env bash
# Times Tav's search through a whole live process against the reads that
# bound it (bench/process_search_bench): a child holding MIB MiB in MAPPINGS
# mappings that never hold the pattern, searched by Tav, read by one thread's
# loop of 1 MiB process_vm_readv calls, and by four threads taking 2 MiB
# spans in turn (the read limit). Prints the medians of three and the ratios:
# loop / Tav (the goal is at least 1.0) and four threads / Tav (the goal,
# within 1.5x of the limit, is at least 0.67).
#
#   bench/process_search_limits.sh [path/to/process_search_bench]
#
# TAV_PROCESS_BENCH_MIB (default 10240) and TAV_PROCESS_BENCH_MAPPINGS
# (default 105) set the child's size. The child's memory is real: the script
# refuses a size that would leave less than 4 GiB of the machine's memory
# available.
set -euo pipefail

bench=${1:-build-release/bench/process_search_bench}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$bench"
export TAV_PROCESS_BENCH_MIB=${TAV_PROCESS_BENCH_MIB:-10240}
export TAV_PROCESS_BENCH_MAPPINGS=${TAV_PROCESS_BENCH_MAPPINGS:-105}
available_mib=$(awk '$1 == "MemAvailable:" { print int($2 / 1024) }' /proc/meminfo)
if ((available_mib < TAV_PROCESS_BENCH_MIB + 4096)); then
    echo "only $available_mib MiB of memory available: too little for a child of $TAV_PROCESS_BENCH_MIB MiB" \
        "(set TAV_PROCESS_BENCH_MIB lower)" >&2
    exit 2
fi
results=$(mktemp)
trap 'rm -f "$results"' EXIT
run_benchmark "$bench" "$results" . 3

tav=$(benchmark_seconds "$results" ProcessSearch)
one=$(benchmark_seconds "$results" ReadLoopOneThread)
four=$(benchmark_seconds "$results" ReadLoopFourThreads)
awk -v tav="$tav" -v one="$one" -v four="$four" -v mib="$TAV_PROCESS_BENCH_MIB" \
    -v mappings="$TAV_PROCESS_BENCH_MAPPINGS" -v load="$(cut -d ' ' -f 1-3 /proc/loadavg)" '
function row(name, seconds) { printf "  %-46s %7.3f s  %6.2f GB/s\n", name, seconds, mib * 1048576 / seconds / 1e9 }
BEGIN {
    printf "Whole-process search, %d MiB in %d mappings, medians of three (load average %s)\n", mib, mappings, load
    row("tav: findPatternInMappings", tav)
    row("one thread, 1 MiB process_vm_readv loop", one)
    row("four threads, 2 MiB spans (the read limit)", four)
    printf "  %-46s %7.2fx (goal >= 1.0)\n", "one-thread loop / tav", one / tav
    printf "  %-46s %7.2fx (goal >= 0.67: within 1.5x)\n", "four threads / tav", four / tav
}'
