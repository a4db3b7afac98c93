#!/usr/bin/env bash
# Times a search through a whole live process: Tav's batch mode (process,
# find, status) next to scanmem scanning every readable region for the same
# byte array, and next to gdb's find over the one large mapping, each the
# median of three runs, and prints the times and ratios (above 1: Tav is
# faster). The target is a Python process holding a large buffer of random
# bytes; the pattern is drawn anew and never given to it, so every tool reads
# all of its memory and finds nothing.
#
#   bench/process_search_vs_scanmem.sh [path/to/tav]
#
# TAV_PROCESS_BENCH_MIB sets the buffer's size in MiB (default 512).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
source "$(dirname "${BASH_SOURCE[0]}")/child_target.sh"
require_built "$tav"
require_tool scanmem scanmem
require_tool gdb gdb
mebibytes=${TAV_PROCESS_BENCH_MIB:-512}

start_work

start_target "
import os, time
buffer = bytearray(os.urandom($mebibytes << 20))
print('ready', flush=True)
time.sleep(3600)
"

pattern=$(od -An -tx1 -N16 /dev/urandom | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
tav_input=$(for byte in $pattern; do printf '0x%s ' "$byte"; done)
printf 'process %s\nfind %s\nstatus\n' "$target" "$tav_input" >"$work/find.tav"
largest=$(awk '$2 ~ /^r/ { split($1, range, "-"); print range[1], range[2] }' "/proc/$target/maps" |
    while read -r start end; do echo "$((0x$end - 0x$start)) $start $end"; done | sort -n | tail -1)
read -r _ large_start large_end <<<"$largest"
gdb_bytes=$(for byte in $pattern; do printf '0x%s, ' "$byte"; done)
gdb_bytes=${gdb_bytes%, }
readable_mib=$(mapped_mib "$target" r)

tav_seconds=$(median_of_three "$tav" --batch "$work/find.tav")
grep -q "End of file/block has been reached." "$work/out" || { echo "tav found the pattern?" >&2; cat "$work/out" >&2; }
scanmem_seconds=$(median_of_three scanmem -p "$target" \
    -c "option region_scan_level 3;option scan_data_type bytearray;reset;$pattern;exit")
gdb_seconds=$(median_of_three gdb -nx -batch -p "$target" -ex "find /b 0x$large_start, 0x$large_end, $gdb_bytes")

echo "whole process: $readable_mib MiB readable in $(grep -c . "/proc/$target/maps") mappings; 16-byte pattern absent"
printf '%-44s %8.3f s\n' "tav --batch (process, find, status)" "$tav_seconds"
printf '%-44s %8.3f s   ratio %.2f\n' "scanmem, every readable region" "$scanmem_seconds" \
    "$(echo "$scanmem_seconds / $tav_seconds" | bc -l)"
printf '%-44s %8.3f s   ratio %.2f\n' "gdb find, the largest mapping only" "$gdb_seconds" \
    "$(echo "$gdb_seconds / $tav_seconds" | bc -l)"
