#!/usr/bin/env bash
# Times Tav's value scan of a live process next to scanmem's, in one run:
# a first scan for an i32 over a process with 512 MiB and 4 GiB of writable
# memory, a narrowing scan over 1 000 000 candidates, and the peak memory of
# a first scan for an unknown value against its bound (1.1 times the
# writable bytes + 64 MiB). Each time is the median of three runs; the
# narrowing time is the first scan and the narrowing together less the first
# scan alone. Ratios above 1: Tav is faster.
#
#   bench/scan_vs_scanmem.sh [path/to/tav]
#
# TAV_SCAN_BENCH_MIB lists the sizes in MiB (default "512 4096"). The target
# is a Python process holding a buffer of random bytes in which the value
# lies at 1 000 000 places and nowhere else; scanmem is told to scan every
# region (region_scan_level 3), since the buffer is a mapping of its own that
# its default level leaves out.
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
require_tool scanmem scanmem
require_tool python3 python3
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
sizes=${TAV_SCAN_BENCH_MIB:-512 4096}
value=1234567891
places=1000000

work=$(mktemp -d)
target=
cleanup() {
    [[ -n $target ]] && kill "$target" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

writable_bytes() {
    awk '$2 ~ /^rw/ { split($1, range, "-"); print range[1], range[2] }' "/proc/$1/maps" |
        while read -r start end; do echo "$((0x$end - 0x$start))"; done | awk '{ sum += $1 } END { printf "%d", sum }'
}

ratio() {
    echo "$1 / $2" | bc -l
}

for mebibytes in $sizes; do
    rm -f "$work/ready"
    python3 -c "
import array, os, struct, time
value = $value
pattern = bytearray(os.urandom(1 << 20))
needle = struct.pack('<i', value)
while needle in pattern:
    pattern = bytearray(os.urandom(1 << 20))
buffer = pattern * $mebibytes
ints = memoryview(buffer).cast('i')
step = len(ints) // $places
ints[0:step * $places:step] = array.array('i', [value]) * $places
print('ready', flush=True)
time.sleep(3600)
" >"$work/ready" &
    target=$!
    while [[ ! -s $work/ready ]]; do
        kill -0 "$target" 2>/dev/null || { echo "the target process did not start" >&2; exit 1; }
        sleep 0.2
    done

    printf 'process %s\nscan i32le %s\nscan count\n' "$target" "$value" >"$work/first.tav"
    printf 'process %s\nscan i32le %s\nscan = %s\nscan count\n' "$target" "$value" "$value" >"$work/next.tav"
    tav_first=$(median_of_three "$tav" --batch "$work/first.tav")
    found=$(cat "$work/out")
    tav_both=$(median_of_three "$tav" --batch "$work/next.tav")
    tav_next=$(echo "$tav_both - $tav_first" | bc)
    scanmem_first=$(median_of_three scanmem -p "$target" \
        -c "option region_scan_level 3;option scan_data_type int32;reset;$value;exit")
    scanmem_found=$(grep -o 'we currently have [0-9]* matches' "$work/out" | tail -1 || true)
    scanmem_both=$(median_of_three scanmem -p "$target" \
        -c "option region_scan_level 3;option scan_data_type int32;reset;$value;$value;exit")
    scanmem_next=$(echo "$scanmem_both - $scanmem_first" | bc)

    bytes=$(writable_bytes "$target")
    echo "target: $((bytes >> 20)) MiB writable; tav: $found; scanmem: $scanmem_found"
    printf '  %-40s tav %7.3f s   scanmem %7.3f s   ratio %6.2f\n' "first scan, i32 $value" \
        "$tav_first" "$scanmem_first" "$(ratio "$scanmem_first" "$tav_first")"
    printf '  %-40s tav %7.3f s   scanmem %7.3f s   ratio %6.2f\n' "narrowing over $places candidates" \
        "$tav_next" "$scanmem_next" "$(ratio "$scanmem_next" "$tav_next")"

    printf 'process %s\nscan i32le unknown\nscan count\n' "$target" >"$work/unknown.tav"
    /usr/bin/time -f '%M' -o "$work/peak" "$tav" --batch "$work/unknown.tav" >"$work/out" 2>&1 || true
    peak_kib=$(tail -1 "$work/peak")
    bound_kib=$(( (bytes * 11 / 10 + (64 << 20)) / 1024 ))
    printf '  %-40s tav peak %d MiB   bound %d MiB   (%s)\n' "unknown first scan" \
        "$((peak_kib / 1024))" "$((bound_kib / 1024))" "$(cat "$work/out")"
    if [[ $peak_kib -gt $bound_kib ]]; then
        echo "  the unknown scan went past its bound" >&2
    fi

    kill "$target" 2>/dev/null
    wait "$target" 2>/dev/null || true
    target=
done
