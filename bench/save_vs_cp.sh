#!/usr/bin/env bash
# Times Tav saving a patched copy of a page-cached file next to cp + sync
# doing the same copy, in one run, and prints the times and their ratios;
# then a save of a large fill, with the program's peak memory.
#
#   bench/save_vs_cp.sh [path/to/tav]
#
# The source is $TMPDIR/tav-save-bench.bin, random bytes made on first use;
# TAV_SAVE_BENCH_MIB sets its size (default 1024). TAV_SAVE_FILL_MIB sets
# the size of the fill (default 4096; it writes that much real data). Each
# side runs five times, interleaved, and the medians are compared. Every
# save is durable before it counts: Tav syncs the file before its rename,
# and cp is followed by sync (the whole system, as the usual recipe does)
# and by sync FILE (that file only, as Tav does).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
folder=${TMPDIR:-/tmp}
source_file=$folder/tav-save-bench.bin
saved=$folder/tav-save-bench-saved.bin
copied=$folder/tav-save-bench-copied.bin
filled=$folder/tav-save-bench-fill.bin
mebibytes=${TAV_SAVE_BENCH_MIB:-1024}
fill_mebibytes=${TAV_SAVE_FILL_MIB:-4096}
size=$((mebibytes * 1024 * 1024))
middle=$((size / 2))
script=$(mktemp)
fill_script=$(mktemp)
times=$(mktemp)
trap 'rm -f "$script" "$fill_script" "$times" "$saved" "$copied" "$filled"' EXIT

if [[ ! -f $source_file || $(stat -c %s "$source_file") -ne $size ]]; then
    head -c "$size" /dev/urandom >"$source_file"
fi
cat "$source_file" >/dev/null # into the page cache, as for every side

printf 'select 0x1000 4\nwrite 1 2 3 4\nselect %d 4\nwrite 5 6 7 8\nsave %s\n' \
    "$middle" "$saved" >"$script"

now() { date +%s%N; }

# Seconds one command takes, after the disk has written what is pending.
timed() {
    sync
    local start end
    start=$(now)
    "$@"
    end=$(now)
    awk -v nanoseconds=$((end - start)) 'BEGIN { printf "%.6f", nanoseconds / 1e9 }'
}

# The patched bytes must be in the saved copy.
check_saved() {
    local head middle_bytes
    head=$(od -A n -t x1 -j 4096 -N 4 "$saved" | tr -d ' ')
    middle_bytes=$(od -A n -t x1 -j "$middle" -N 4 "$saved" | tr -d ' ')
    if [[ $head != 01020304 || $middle_bytes != 05060708 ]]; then
        echo "the saved copy lacks its patches ($head, $middle_bytes)" >&2
        exit 1
    fi
}

for _ in 1 2 3 4 5; do
    rm -f "$saved" "$copied"
    tav_time=$(timed "$tav" --batch "$script" "$source_file")
    check_saved
    rm -f "$saved"
    cp_sync_time=$(timed sh -c 'cp "$1" "$2" && sync' sh "$source_file" "$copied")
    rm -f "$copied"
    cp_fsync_time=$(timed sh -c 'cp "$1" "$2" && sync "$2"' sh "$source_file" "$copied")
    rm -f "$copied"
    echo "$tav_time $cp_sync_time $cp_fsync_time" >>"$times"
done

printf 'new\nselect 0 %d\nfill 0x55 0xAA\nsave %s\n' $((fill_mebibytes * 1024 * 1024)) "$filled" >"$fill_script"
sync
fill_report=$( { /usr/bin/time -f '%e %M' "$tav" --batch "$fill_script" >/dev/null; } 2>&1 | tail -n 1)
rm -f "$filled"

sort -n -k1,1 "$times" | awk 'NR == 3 { print $1 }' >"$times.tav"
tav_median=$(cat "$times.tav")
cp_sync_median=$(sort -n -k2,2 "$times" | awk 'NR == 3 { print $2 }')
cp_fsync_median=$(sort -n -k3,3 "$times" | awk 'NR == 3 { print $3 }')
rm -f "$times.tav"

awk -v size="$size" -v tav="$tav_median" -v cp_sync="$cp_sync_median" -v cp_fsync="$cp_fsync_median" \
    -v fill_size=$((fill_mebibytes * 1024 * 1024)) -v fill_report="$fill_report" -v rounds="$(cat "$times")" '
BEGIN {
    printf "Save of a patched copy of %.2f GB (medians of 5; each round: Tav, cp + sync, cp + sync FILE)\n", size / 1e9
    count = split(rounds, values, /[ \n]+/)
    for (i = 1; i + 2 <= count; i += 3) {
        printf "  round %d: %6.2f s %6.2f s %6.2f s\n", (i + 2) / 3, values[i], values[i + 1], values[i + 2]
    }
    printf "  tav --batch save           %6.2f s  %6.2f GB/s\n", tav, size / tav / 1e9
    printf "  cp + sync                  %6.2f s  %6.2f GB/s\n", cp_sync, size / cp_sync / 1e9
    printf "  cp + sync FILE             %6.2f s  %6.2f GB/s\n", cp_fsync, size / cp_fsync / 1e9
    printf "  Tav speed / cp + sync      %6.2fx\n", cp_sync / tav
    printf "  Tav speed / cp + sync FILE %6.2fx\n", cp_fsync / tav
    split(fill_report, fill, " ")
    printf "Save of a fill of %.2f GB (one run)\n", fill_size / 1e9
    printf "  time                       %6.2f s  %6.2f GB/s\n", fill[1], fill_size / fill[1] / 1e9
    printf "  peak memory                %6.1f MiB\n", fill[2] / 1024
}'
