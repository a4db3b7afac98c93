#!/usr/bin/env bash
# Times Tav's two searches (bench/search_bench) next to grep and cmp on the
# same page-cached files, and prints the speeds and their ratios; then the
# save next to cp + sync (bench/save_vs_cp.sh).
#
#   bench/search_vs_tools.sh [path/to/search_bench]
#
# The benchmark makes the files on first use: $TMPDIR/tav-search-bench-a.bin
# (random bytes holding the needle near the end) and ...-b.bin (the same bytes
# with one byte changed near the end). TAV_SEARCH_BENCH_MIB sets their size
# in MiB (default 1024). The benchmarks report the median of five runs, each
# external tool the best of three.
set -euo pipefail

bench=${1:-build-release/bench/search_bench}
if [[ ! -x $bench ]]; then
    echo "no benchmark program at $bench (build the search_bench target of a Release tree)" >&2
    exit 2
fi
folder=${TMPDIR:-/tmp}
first=$folder/tav-search-bench-a.bin
second=$folder/tav-search-bench-b.bin
needle=Tav-needle-7f3a9c5e
mebibytes=${TAV_SEARCH_BENCH_MIB:-1024}
size=$((mebibytes * 1024 * 1024))
needle_offset=$((size - 1048576 + 12345))
difference_offset=$((size - 1048576 + 54321))

results=$(mktemp)
log=$(mktemp)
trap 'rm -f "$results" "$log"' EXIT
if ! "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=csv >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

# Bytes per second of a benchmark's median run.
speed_of() {
    awk -F, -v name="\"$1/real_time_median\"" '$1 == name { print $6 }' "$results"
}

now() { date +%s%N; }

# Best wall time of three runs of a command, in seconds; its output must
# match the expected text.
best_time() {
    local expected=$1
    shift
    local best=""
    for _ in 1 2 3; do
        local start output end
        start=$(now)
        output=$("$@" 2>&1 || true)
        end=$(now)
        if [[ $output != *"$expected"* ]]; then
            echo "unexpected output from $*: $output" >&2
            exit 1
        fi
        local elapsed=$((end - start))
        if [[ -z $best || $elapsed -lt $best ]]; then
            best=$elapsed
        fi
    done
    awk -v nanoseconds="$best" 'BEGIN { printf "%.6f", nanoseconds / 1e9 }'
}

grep_time=$(best_time "$needle_offset:$needle" env LC_ALL=C grep -F -b -o -a -m1 "$needle" "$first")
cmp_time=$(best_time "byte $((difference_offset + 1))," cmp "$first" "$second")

awk -v size="$size" -v grep_time="$grep_time" -v cmp_time="$cmp_time" \
    -v read_limit="$(speed_of ReadLimit)" -v buffer_read="$(speed_of BufferReadLimit)" \
    -v find_pattern="$(speed_of FindPattern)" -v memmem_loop="$(speed_of MemmemLoop)" \
    -v byte_loop="$(speed_of ByteByByteLoop/iterations:2)" \
    -v difference_read="$(speed_of DifferenceReadLimit)" -v find_difference="$(speed_of FindDifference)" \
    -v memcmp_loop="$(speed_of MemcmpLoop)" '
function gigabytes(bytes_per_second) { return bytes_per_second / 1e9 }
BEGIN {
    grep_speed = size / grep_time
    cmp_speed = size / cmp_time
    printf "Pattern search over %.2f GB (GB/s = 10^9 bytes per second)\n", size / 1e9
    printf "  read limit, 16 KiB chunks  %6.2f GB/s\n", gigabytes(read_limit)
    printf "  buffer read, 16 KiB chunks %6.2f GB/s\n", gigabytes(buffer_read)
    printf "  findPattern                %6.2f GB/s\n", gigabytes(find_pattern)
    printf "  memmem loop                %6.2f GB/s\n", gigabytes(memmem_loop)
    printf "  byte-by-byte loop          %6.2f GB/s\n", gigabytes(byte_loop)
    printf "  grep -F -b -o -a -m1       %6.2f GB/s\n", gigabytes(grep_speed)
    printf "  findPattern / memmem loop  %6.2fx\n", find_pattern / memmem_loop
    printf "  findPattern / read limit   %6.2fx\n", find_pattern / read_limit
    printf "  findPattern / byte loop    %6.2fx\n", find_pattern / byte_loop
    printf "  findPattern / grep         %6.2fx\n", find_pattern / grep_speed
    printf "Difference search over %.2f GB of each file\n", size / 1e9
    printf "  read limit, 2 x 8 KiB      %6.2f GB/s\n", gigabytes(difference_read)
    printf "  findDifference             %6.2f GB/s\n", gigabytes(find_difference)
    printf "  memcmp loop                %6.2f GB/s\n", gigabytes(memcmp_loop)
    printf "  cmp                        %6.2f GB/s\n", gigabytes(cmp_speed)
    printf "  findDifference / memcmp    %6.2fx\n", find_difference / memcmp_loop
    printf "  findDifference / cmp       %6.2fx\n", find_difference / cmp_speed
}'

# The save against cp + sync (bench/save_vs_cp.sh), with the program built
# beside the benchmark.
program=${TAV_PROGRAM:-$(dirname "$bench")/../tav}
if [[ -x $program ]]; then
    "$(dirname "${BASH_SOURCE[0]}")/save_vs_cp.sh" "$program"
else
    echo "no program at $program: the save is not timed (TAV_PROGRAM names it)"
fi
