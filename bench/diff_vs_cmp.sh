#!/usr/bin/env bash
# Times `tav --diff` next to cmp on the same page-cached files, and prints
# the times and their ratios: on two equal files (cmp compares them whole)
# and on two that differ (`cmp -l` lists every differing byte, as --diff
# writes them all).
#
#   bench/diff_vs_cmp.sh [path/to/tav]
#
# The files are made in $TMPDIR on first use: A of random bytes and B the
# same with one byte changed in every MiB and one 4 KiB block overwritten in
# every 64 MiB, so that the equal stretches dominate as in a patched binary;
# C is a copy of A. TAV_DIFF_BENCH_MIB sets their size in MiB (default 512).
# A third pair is dense: 64 MiB where one byte of every 64 differs, a million
# differences, which --diff must list in one pass over the files.
# Each program's best of three runs is taken. A ratio above 1 means Tav is
# faster, as in the other comparison scripts.
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
folder=${TMPDIR:-/tmp}
first=$folder/tav-diff-bench-a.bin
second=$folder/tav-diff-bench-b.bin
copy=$folder/tav-diff-bench-c.bin
mebibytes=${TAV_DIFF_BENCH_MIB:-512}

if [[ ! -f $first || $(stat -c %s "$first") -ne $((mebibytes * 1048576)) ]]; then
    head -c $((mebibytes * 1048576)) /dev/urandom >"$first"
    cp "$first" "$second"
    cp "$first" "$copy"
    for ((mib = 0; mib < mebibytes; ++mib)); do
        printf '\xA5' | dd of="$second" bs=1 seek=$((mib * 1048576 + 777)) conv=notrunc status=none
    done
    for ((block = 0; block < mebibytes; block += 64)); do
        head -c 4096 /dev/urandom | dd of="$second" bs=4096 seek=$((block * 256 + 3)) conv=notrunc status=none
    done
fi
dense_first=$folder/tav-diff-bench-dense-a.bin
dense_second=$folder/tav-diff-bench-dense-b.bin
if [[ ! -f $dense_second ]]; then
    head -c $((64 * 1048576)) /dev/urandom >"$dense_first"
    # Every 64th byte turned.
    python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for at in range(5, len(data), 64):
    data[at] ^= 0x5A
open(sys.argv[2], "wb").write(data)' "$dense_first" "$dense_second"
fi
cat "$first" "$second" "$copy" "$dense_first" "$dense_second" >/dev/null # into the page cache

# The output goes to a file: with its output on /dev/null, GNU cmp stops at
# the first difference.
output=$(mktemp)
trap 'rm -f "$output"' EXIT


same_tav=$(best_of_three "$output" "$tav" --diff "$first" "$copy")
same_cmp=$(best_of_three "$output" cmp "$first" "$copy")
differing_tav=$(best_of_three "$output" "$tav" --diff "$first" "$second")
differing_cmp=$(best_of_three "$output" cmp -l "$first" "$second")
dense_tav=$(best_of_three "$output" "$tav" --diff "$dense_first" "$dense_second")
dense_cmp=$(best_of_three "$output" cmp -l "$dense_first" "$dense_second")
echo "$mebibytes MiB, page-cached, best of three"
printf 'equal files:     tav --diff %7.3f s   cmp    %7.3f s   ratio %5.2f\n' "$same_tav" "$same_cmp" \
    "$(echo "$same_cmp / $same_tav" | bc -l)"
printf 'differing files: tav --diff %7.3f s   cmp -l %7.3f s   ratio %5.2f\n' "$differing_tav" "$differing_cmp" \
    "$(echo "$differing_cmp / $differing_tav" | bc -l)"
printf '1M differences:  tav --diff %7.3f s   cmp -l %7.3f s   ratio %5.2f  (64 MiB, 1 byte of every 64)\n' \
    "$dense_tav" "$dense_cmp" "$(echo "$dense_cmp / $dense_tav" | bc -l)"
