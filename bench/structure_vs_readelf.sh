#!/usr/bin/env bash
# Times Tav's batch structure command listing every field of the shipped
# ELF definition over libc next to readelf listing the same file's headers,
# sections, segments and symbols (readelf -hSlsW), in one run, and prints
# the medians of five interleaved runs and their ratio. The goal is a whole
# listing of libc in under a second.
#
#   bench/structure_vs_readelf.sh [path/to/tav] [ELF file]
set -euo pipefail

tav=${1:-build-release/tav}
target=${2:-/usr/lib/x86_64-linux-gnu/libc.so.6}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/require.sh"
require_built "$tav"
require_tool readelf binutils
script=$(mktemp)
listing=$(mktemp)
trap 'rm -f "$script" "$listing"' EXIT
printf 'structure %s\n' "$root/resources/formats/elf.ksy" >"$script"
cat "$target" >/dev/null # into the page cache for both

now() { date +%s%N; }
seconds() { awk -v nanoseconds="$1" 'BEGIN { printf "%.4f", nanoseconds / 1e9 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

tav_times=()
readelf_times=()
for _ in 1 2 3 4 5; do
    start=$(now)
    "$tav" --batch "$script" "$target" >"$listing"
    tav_times+=($(($(now) - start)))
    start=$(now)
    readelf -hSlsW "$target" >/dev/null
    readelf_times+=($(($(now) - start)))
done
tav_median=$(printf '%s\n' "${tav_times[@]}" | median)
readelf_median=$(printf '%s\n' "${readelf_times[@]}" | median)
echo "file: $target ($(stat -c %s "$target") bytes), $(wc -l <"$listing") fields listed"
echo "tav structure elf.ksy: $(seconds "$tav_median") s"
echo "readelf -hSlsW:        $(seconds "$readelf_median") s"
awk -v a="$tav_median" -v b="$readelf_median" 'BEGIN { printf "ratio tav/readelf: %.2f\n", a / b }'
