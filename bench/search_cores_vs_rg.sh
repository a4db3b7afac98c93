#!/usr/bin/env bash
# Times Tav's search through one multi-GiB file side by side with the tools
# that bound it, and prints the times and ratios (above 1: Tav is faster):
#   - warm (the file in the page cache), on one core and on two (taskset -c 0
#     and 0-1), the whole program (tav --batch: find, then status) against
#     rg -F, each the best of three runs taken in turn;
#   - cold (the file evicted from the page cache before every run, with
#     dd iflag=nocache count=0), the same search on every core the machine
#     gives against four dd readers of a quarter each at once, best of three.
# Other work on the machine shows in the figures: run it on a quiet one, or
# read the ratios, whose two sides ran one after the other.
#
#   bench/search_cores_vs_rg.sh [path/to/tav]
#
# The file is made on first use in $TMPDIR (or /tmp): tav-search-cores.bin,
# random bytes with the needle in its last MiB. TAV_SEARCH_CORES_MIB sets its
# size in MiB (default 4096).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
source "$(dirname "${BASH_SOURCE[0]}")/child_target.sh"
require_built "$tav"
require_tool rg ripgrep
require_tool taskset util-linux
folder=${TMPDIR:-/tmp}
file=$folder/tav-search-cores.bin
needle=Tav-needle-5be0c2d1
mebibytes=${TAV_SEARCH_CORES_MIB:-4096}
size=$((mebibytes * 1024 * 1024))
needle_offset=$((size - 1048576 + 4321))

if [[ ! -f $file ]] || (($(stat -c %s "$file") != size)) ||
    [[ $(dd if="$file" bs=1 skip="$needle_offset" count=${#needle} status=none) != "$needle" ]]; then
    echo "making $file ($mebibytes MiB)" >&2
    head -c "$size" /dev/urandom >"$file"
    printf '%s' "$needle" | dd of="$file" bs=1 seek="$needle_offset" conv=notrunc status=none
fi

start_work
printf 'find "%s"\nstatus\n' "$needle" >"$work/needle.tav"
expected_tav=$(printf '%X' "$needle_offset")
expected_rg="$needle_offset:$needle"

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

evict() { dd if="$file" iflag=nocache count=0 status=none; }

four_readers() {
    local quarter=$((size / 4 / 1048576)) reader
    for reader in 0 1 2 3; do
        dd if="$file" of=/dev/null bs=1M skip=$((reader * quarter)) count="$quarter" status=none &
    done
    wait
}

cat "$file" >/dev/null
declare -A best
for cores in 0 0-1; do
    for _ in 1 2 3; do
        best[tav$cores]=$(smaller "$(seconds_of_run "$expected_tav" taskset -c "$cores" "$tav" --batch "$work/needle.tav" "$file")" "${best[tav$cores]:-}")
        best[rg$cores]=$(smaller "$(seconds_of_run "$expected_rg" taskset -c "$cores" rg -F -b -o -a -m1 "$needle" "$file")" "${best[rg$cores]:-}")
    done
done
for _ in 1 2 3; do
    evict
    best[tavcold]=$(smaller "$(seconds_of_run "$expected_tav" "$tav" --batch "$work/needle.tav" "$file")" "${best[tavcold]:-}")
    evict
    best[ddcold]=$(smaller "$(seconds_of_run "" four_readers)" "${best[ddcold]:-}")
done

awk -v gigabytes="$(awk -v s="$size" 'BEGIN { print s / 1e9 }')" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v tav1="${best[tav0]}" -v rg1="${best[rg0]}" -v tav2="${best[tav0-1]}" -v rg2="${best[rg0-1]}" \
    -v tavcold="${best[tavcold]}" -v ddcold="${best[ddcold]}" '
function row(name, seconds) { printf "  %-34s %7.3f s  %6.2f GB/s\n", name, seconds, gigabytes / seconds }
function ratio(name, ours, theirs) { printf "  %-34s %7.2fx\n", name, theirs / ours }
BEGIN {
    printf "Search through %.2f GB, best of three (load average %s)\n", gigabytes, load
    row("tav find, 1 core, warm", tav1)
    row("rg -F, 1 core, warm", rg1)
    row("tav find, 2 cores, warm", tav2)
    row("rg -F, 2 cores, warm", rg2)
    row("tav find, cold", tavcold)
    row("four dd readers, cold", ddcold)
    ratio("tav / rg, 1 core", tav1, rg1)
    ratio("tav / rg, 2 cores", tav2, rg2)
    ratio("tav / four dd readers, cold", tavcold, ddcold)
}'
