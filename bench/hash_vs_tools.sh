#!/usr/bin/env bash
# Times Tav's batch `hash sha256` and `hash xxh64` of a whole page-cached
# file next to sha256sum and xxhsum (Debian's xxhash) in one run, checks
# that the digests agree, and prints the times and the speed ratios (tool's
# time / Tav's time: 1.00 is as fast, above 1 faster).
#
#   bench/hash_vs_tools.sh [path/to/tav]
#
# The file is $TMPDIR/tav-hash-bench.bin, random bytes written anew by each
# run in small writes, so the page cache holds it in small pages: the
# dearest case for a reader that maps them (a file read in from the disk
# mostly comes in pages of up to 2 MiB, mapped far faster).
# TAV_HASH_BENCH_MIB sets its size (default 1024). Each side runs seven
# times, interleaved; the medians and the bests are compared, with the load
# average beside them (the machine's other work shows in the figures).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
require_tool sha256sum coreutils
require_tool xxhsum xxhash
folder=${TMPDIR:-/tmp}
file=$folder/tav-hash-bench.bin
mebibytes=${TAV_HASH_BENCH_MIB:-1024}
size=$((mebibytes * 1024 * 1024))
times=$(mktemp)
trap 'rm -f "$times"' EXIT

head -c "$size" /dev/urandom >"$file"

now() { date +%s%N; }
# Seconds one command takes; its output goes to the file named by $digest.
timed() {
    local start end
    start=$(now)
    "$@" >"$digest"
    end=$(now)
    awk -v nanoseconds=$((end - start)) 'BEGIN { printf "%.6f", nanoseconds / 1e9 }'
}

digest=$(mktemp)
trap 'rm -f "$times" "$digest"' EXIT
first_word() { awk 'NR == 1 { print $1 }' "$digest"; }

compare() {
    local algorithm=$1 tool_digest tav_digest
    shift
    : >"$times"
    for _ in 1 2 3 4 5 6 7; do
        tav_time=$(timed "$tav" --batch <(printf 'select all\nhash %s\n' "$algorithm") "$file")
        tav_digest=$(first_word)
        tool_time=$(timed "$@" "$file")
        tool_digest=$(first_word)
        if [[ $tav_digest != "$tool_digest" ]]; then
            echo "$algorithm: Tav gives $tav_digest, $1 $tool_digest" >&2
            exit 1
        fi
        echo "$tav_time $tool_time" >>"$times"
    done
    local tav_median tool_median tav_best tool_best
    tav_median=$(cut -d ' ' -f 1 "$times" | sort -n | sed -n 4p)
    tool_median=$(cut -d ' ' -f 2 "$times" | sort -n | sed -n 4p)
    tav_best=$(cut -d ' ' -f 1 "$times" | sort -n | sed -n 1p)
    tool_best=$(cut -d ' ' -f 2 "$times" | sort -n | sed -n 1p)
    awk -v name="$algorithm" -v tool="$1" -v mib="$mebibytes" -v t="$tav_median" -v o="$tool_median" \
        -v tb="$tav_best" -v ob="$tool_best" -v load="$(cut -d ' ' -f 1-3 /proc/loadavg)" 'BEGIN {
        printf "%-7s tav %7.3f s (%5.2f GB/s)   %-9s %7.3f s (%5.2f GB/s)   speed ratio %.2fx (best %.2fx)   load %s\n",
               name, t, mib * 1048576 / t / 1e9, tool, o, mib * 1048576 / o / 1e9, o / t, ob / tb, load
    }'
}

echo "hash of $mebibytes MiB, page-cached, median of 7 (speed ratio: the tool's time / Tav's)"
compare sha256 sha256sum
compare xxh64 xxhsum -H1
