#!/usr/bin/env bash
# Times Tav's two searches next to the tools and loops that bound them, on
# the same page-cached files in one run, and prints the times and ratios:
#   - the whole program (tav --batch: find, then status) against rg and
#     grep on random bytes and on ACGT text (a 20-letter pattern that meets
#     a partial match at nearly every byte), and the difference search
#     against cmp, each the median of five runs;
#   - inside one process (bench/search_bench, medians of five): the pattern
#     search against a 1 MiB pread loop and memmem over it, the difference
#     search against memcmp over 128 KiB reads;
# then the save next to cp + sync (bench/save_vs_cp.sh).
# A ratio above 1 means Tav is faster.
#
#   bench/search_vs_tools.sh [path/to/search_bench [path/to/tav]]
#
# The benchmark makes the files on first use in $TMPDIR (see search_bench.cpp).
# TAV_SEARCH_BENCH_MIB sets their size in MiB (default 1024).
set -euo pipefail

bench=${1:-build-release/bench/search_bench}
tav=${2:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
source "$(dirname "${BASH_SOURCE[0]}")/child_target.sh"
require_built "$bench" "$tav"
require_tool rg ripgrep
folder=${TMPDIR:-/tmp}
first=$folder/tav-search-bench-a.bin
second=$folder/tav-search-bench-b.bin
acgt=$folder/tav-search-bench-acgt.txt
needle=Tav-needle-7f3a9c5e
acgt_needle=TTAGGGTTAGGGCCCTAAAC
mebibytes=${TAV_SEARCH_BENCH_MIB:-1024}
size=$((mebibytes * 1024 * 1024))
needle_offset=$((size - 1048576 + 12345))
acgt_offset=$(((size - 1048576 + 12345) / 81 * 81))
difference_offset=$((size - 1048576 + 54321))

# The batch mode runs without settings; its own folders keep it from
# touching the user's.
start_work
results=$work/results.csv
run_benchmark "$bench" "$results" -ByteByByte 5

# Seconds of a benchmark's median run.
seconds_of() { benchmark_seconds "$results" "$1"; }

printf 'find "%s"\nstatus\n' "$needle" >"$work/needle.tav"
printf 'find "%s"\nstatus\n' "$acgt_needle" >"$work/acgt.tav"
printf 'find DIFFERENCE\nstatus\n' >"$work/difference.tav"

# Median wall time of five runs of a command, in seconds; its output must
# hold the expected text.
median_time() {
    local expected=$1
    shift
    local times=()
    for _ in 1 2 3 4 5; do
        times+=("$(seconds_of_run "$expected" "$@")")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

hex() { printf '%X' "$1"; }

tav_random=$(median_time "$(hex "$needle_offset")" "$tav" --batch "$work/needle.tav" "$first")
rg_random=$(median_time "$needle_offset:$needle" rg -F -b -o -a -m1 "$needle" "$first")
grep_random=$(median_time "$needle_offset:$needle" env LC_ALL=C grep -F -b -o -a -m1 "$needle" "$first")
tav_acgt=$(median_time "$(hex "$acgt_offset")" "$tav" --batch "$work/acgt.tav" "$acgt")
rg_acgt=$(median_time "$acgt_offset:$acgt_needle" rg -F -b -o -a -m1 "$acgt_needle" "$acgt")
tav_difference=$(median_time "$(hex "$difference_offset")" "$tav" --batch "$work/difference.tav" "$first" "$second")
cmp_difference=$(median_time "byte $((difference_offset + 1))," cmp "$first" "$second")

awk -v gigabytes="$(awk -v s="$size" 'BEGIN { print s / 1e9 }')" \
    -v tav_random="$tav_random" -v rg_random="$rg_random" -v grep_random="$grep_random" \
    -v tav_acgt="$tav_acgt" -v rg_acgt="$rg_acgt" \
    -v tav_difference="$tav_difference" -v cmp_difference="$cmp_difference" \
    -v read_limit="$(seconds_of ReadLimit)" -v buffer_read="$(seconds_of BufferReadLimit)" \
    -v find_pattern="$(seconds_of FindPattern)" -v memmem_loop="$(seconds_of MemmemLoop)" \
    -v find_acgt="$(seconds_of FindPatternAcgt)" -v memmem_acgt="$(seconds_of MemmemLoopAcgt)" \
    -v difference_read="$(seconds_of DifferenceReadLimit)" -v find_difference="$(seconds_of FindDifference)" \
    -v memcmp_loop="$(seconds_of MemcmpLoop)" '
function row(name, seconds) { printf "  %-36s %7.3f s  %6.2f GB/s\n", name, seconds, gigabytes / seconds }
function ratio(name, ours, theirs) { printf "  %-36s %7.2fx\n", name, theirs / ours }
BEGIN {
    printf "Whole programs over %.2f GB page-cached files (medians of five)\n", gigabytes
    row("tav find, random bytes", tav_random)
    row("rg -F, random bytes", rg_random)
    row("grep -F, random bytes", grep_random)
    row("tav find, ACGT text", tav_acgt)
    row("rg -F, ACGT text", rg_acgt)
    row("tav find DIFFERENCE", tav_difference)
    row("cmp", cmp_difference)
    ratio("tav / rg, random bytes", tav_random, rg_random)
    ratio("tav / grep, random bytes", tav_random, grep_random)
    ratio("tav / rg, ACGT text", tav_acgt, rg_acgt)
    ratio("tav DIFFERENCE / cmp", tav_difference, cmp_difference)
    printf "Inside one process (search_bench, medians of five)\n"
    row("1 MiB pread loop", read_limit)
    row("buffer read, 256 KiB spans", buffer_read)
    row("findPattern, random bytes", find_pattern)
    row("memmem over 1 MiB reads", memmem_loop)
    row("findPattern, ACGT text", find_acgt)
    row("memmem over 1 MiB reads, ACGT", memmem_acgt)
    row("2 x 128 KiB pread loop", difference_read)
    row("findDifference", find_difference)
    row("memcmp over 128 KiB reads", memcmp_loop)
    ratio("findPattern / 1 MiB pread loop", find_pattern, read_limit)
    ratio("findPattern / memmem", find_pattern, memmem_loop)
    ratio("findPattern / memmem, ACGT", find_acgt, memmem_acgt)
    ratio("findDifference / memcmp loop", find_difference, memcmp_loop)
}'

# The save against cp + sync (bench/save_vs_cp.sh), with the same program.
"$(dirname "${BASH_SOURCE[0]}")/save_vs_cp.sh" "$tav"
