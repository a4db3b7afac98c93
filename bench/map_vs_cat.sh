#!/usr/bin/env bash
# Times the map of a whole file (every block's entropy, on the map's own
# threads) next to `cat FILE > /dev/null` reading it, cold (the file's pages
# dropped from the page cache first) and warm (page-cached), in one run,
# and prints the times and the ratios (map's time / cat's time: the goal
# is at most 1.5).
#
#   bench/map_vs_cat.sh [path/to/bench/map_time]
#
# The file is $TMPDIR/tav-map-bench.bin, made on first use from copies of
# 1 GiB of random bytes; TAV_MAP_BENCH_GIB sets its size (default 16). A
# warm run needs that much free memory for the page cache. Each side runs
# three times per case, interleaved, and the medians are compared.
set -euo pipefail

map_time=${1:-build-release/bench/map_time}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$map_time"
require_tool python3 python3
folder=${TMPDIR:-/tmp}
file=$folder/tav-map-bench.bin
gibibytes=${TAV_MAP_BENCH_GIB:-16}
size=$((gibibytes * 1024 * 1024 * 1024))
times=$(mktemp)
trap 'rm -f "$times"' EXIT

if [[ ! -f $file || $(stat -c %s "$file") -ne $size ]]; then
    head -c $((1024 * 1024 * 1024)) /dev/urandom >"$file.part"
    for _ in $(seq 2 "$gibibytes"); do
        head -c $((1024 * 1024 * 1024)) "$file.part"
    done >>"$file.part"
    mv "$file.part" "$file"
fi

# Drops the file's pages from the page cache (its own, not the system's).
drop_cache() {
    python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.fsync(fd)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$file"
}

now() { date +%s%N; }
seconds_since() { awk -v nanoseconds=$(($(now) - $1)) 'BEGIN { printf "%.6f", nanoseconds / 1e9 }'; }

run_case() {
    local name=$1 start map_seconds cat_seconds
    : >"$times"
    for _ in 1 2 3; do
        [[ $name == cold ]] && drop_cache
        map_seconds=$("$map_time" "$file" | cut -d ' ' -f 1)
        [[ $name == cold ]] && drop_cache
        start=$(now)
        cat "$file" >/dev/null
        cat_seconds=$(seconds_since "$start")
        echo "$map_seconds $cat_seconds" >>"$times"
    done
    local map_median cat_median
    map_median=$(cut -d ' ' -f 1 "$times" | sort -n | sed -n 2p)
    cat_median=$(cut -d ' ' -f 2 "$times" | sort -n | sed -n 2p)
    awk -v name="$name" -v m="$map_median" -v c="$cat_median" -v gib="$gibibytes" 'BEGIN {
        printf "%-5s map %8.3f s (%5.2f GB/s)   cat %8.3f s (%5.2f GB/s)   map/cat %.2f\n",
               name, m, gib * 1073741824 / m / 1e9, c, gib * 1073741824 / c / 1e9, m / c
    }'
}

echo "map of $gibibytes GiB, median of 3 (map/cat: the map's time / cat's; the goal is at most 1.50)"
"$map_time" "$file" | sed 's/^[^ ]* /blocks and size: /'
run_case cold
cat "$file" >/dev/null
run_case warm
