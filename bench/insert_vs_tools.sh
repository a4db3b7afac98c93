#!/usr/bin/env bash
# Times inserting and deleting bytes through the batch mode, side by side in
# one run, and prints the times and their ratios:
#   - 100 000 scattered one-byte inserts into a 16 MiB file, then a save
#     (goal: under 20 s in all; TAV_INSERT_BENCH_COUNT sets the count);
#   - the save of a 1 GiB file after one insert at byte 0 and one delete of
#     4 KiB in its middle, next to cp + sync making a copy of the same file
#     (goal: >= 0.9x; TAV_INSERT_BENCH_MIB sets the size; medians of three
#     rounds, each round both sides).
#
#   bench/insert_vs_tools.sh [path/to/tav]
#
# The files are random bytes under $TMPDIR, made on first use and read into
# the page cache before every side. Every save is durable before it counts:
# Tav syncs its file before the rename, cp is followed by sync.
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
require_tool cmp diffutils
folder=${TMPDIR:-/tmp}
small=$folder/tav-insert-bench-16m.bin
large=$folder/tav-insert-bench-large.bin
saved=$folder/tav-insert-bench-saved.bin
copied=$folder/tav-insert-bench-copied.bin
count=${TAV_INSERT_BENCH_COUNT:-100000}
mebibytes=${TAV_INSERT_BENCH_MIB:-1024}
small_size=$((16 * 1024 * 1024))
size=$((mebibytes * 1024 * 1024))
scattered=$(mktemp)
layout=$(mktemp)
trap 'rm -f "$scattered" "$layout" "$saved" "$copied"' EXIT

# make_file PATH BYTES: random bytes, kept between runs, read into the cache.
make_file() {
    if [[ ! -f $1 || $(stat -c %s "$1") -ne $2 ]]; then
        head -c "$2" /dev/urandom >"$1"
    fi
    cat "$1" >/dev/null
}
make_file "$small" "$small_size"
make_file "$large" "$size"

# seconds_of COMMAND...: the wall time of one run, after the disk has
# written what is pending, in seconds.
seconds_of() {
    sync
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v nanoseconds=$((end - start)) 'BEGIN { printf "%.3f", nanoseconds / 1e9 }'
}

# Scattered inserts, each at a random place of the data as it is then.
awk -v count="$count" -v size="$small_size" -v saved="$saved" 'BEGIN {
    srand(26)
    for (i = 0; i < count; ++i) {
        printf "select %d\ninsert 0x41\n", int(rand() * (size + i))
    }
    printf "save %s\n", saved
}' >"$scattered"
scattered_time=$(seconds_of "$tav" --batch "$scattered" "$small")
if [[ $(stat -c %s "$saved") -ne $((small_size + count)) ]]; then
    echo "the saved file has not grown by $count bytes" >&2
    exit 1
fi
rm -f "$saved"

# One insert at 0 and one delete in the middle: the save copies the two
# stretches of the source around the delete and writes one byte.
printf 'select 0\ninsert 0x41\nselect %d 4096\ndelete\nsave %s\n' $((size / 2)) "$saved" >"$layout"
rounds=()
for _ in 1 2 3; do
    rm -f "$saved" "$copied"
    cat "$large" >/dev/null
    tav_round=$(seconds_of "$tav" --batch "$layout" "$large")
    # The byte before the file, its first half, its second half past the delete.
    if [[ $(stat -c %s "$saved") -ne $((size + 1 - 4096)) ]] ||
        [[ $(head -c 1 "$saved" | od -A n -t x1 | tr -d ' ') != 41 ]] ||
        ! cmp -s -n $((size / 2 - 1)) -i 0:1 "$large" "$saved" ||
        ! cmp -s -i $((size / 2 + 4095)):$((size / 2)) "$large" "$saved"; then
        echo "the saved file is not the source with a byte before it and 4 KiB less in the middle" >&2
        exit 1
    fi
    rm -f "$saved"
    cat "$large" >/dev/null
    cp_round=$(seconds_of sh -c 'cp "$1" "$2" && sync' sh "$large" "$copied")
    rm -f "$copied"
    rounds+=("$tav_round $cp_round")
done
tav_median=$(printf '%s\n' "${rounds[@]}" | sort -n -k1,1 | awk 'NR == 2 { print $1 }')
cp_median=$(printf '%s\n' "${rounds[@]}" | sort -n -k2,2 | awk 'NR == 2 { print $2 }')

awk -v count="$count" -v scattered="$scattered_time" -v size="$size" -v tav="$tav_median" \
    -v cp="$cp_median" -v rounds="${rounds[*]}" 'BEGIN {
    printf "%d scattered one-byte inserts into 16 MiB through the batch mode, then a save (goal < 20 s)\n", count
    printf "  tav --batch                %8.2f s  %6.1f us per insert\n", scattered, scattered / count * 1e6
    printf "Save of %.2f GB after an insert at byte 0 and a 4 KiB delete in the middle (medians of 3; goal >= 0.9x)\n", size / 1e9
    split(rounds, values, " ")
    for (i = 1; i + 1 <= length(values); i += 2) {
        printf "  round %d: tav %6.2f s, cp + sync %6.2f s\n", (i + 1) / 2, values[i], values[i + 1]
    }
    printf "  tav --batch save           %8.2f s  %6.2f GB/s\n", tav, size / tav / 1e9
    printf "  cp + sync                  %8.2f s  %6.2f GB/s\n", cp, size / cp / 1e9
    printf "  Tav speed / cp + sync      %8.2fx\n", cp / tav
}'
