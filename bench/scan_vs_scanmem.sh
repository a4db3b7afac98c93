#!/usr/bin/env bash
# Times Tav's value scan of a live process next to scanmem's, in one run:
# a first scan for an i32 over a process with 512 MiB and 4 GiB of writable
# memory, a narrowing scan over 1 000 000 candidates, and the peak memory of
# a first scan for an unknown value against its bound (1.1 times the
# writable bytes + 64 MiB). Each tool converses through pipes, so the first
# scan is timed from the tool's start to its answer and the narrowing from
# there to the next answer; each time is the median of three runs. Ratios
# above 1: Tav is faster.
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
source "$(dirname "${BASH_SOURCE[0]}")/child_target.sh"
require_built "$tav"
require_tool scanmem scanmem
require_tool python3 python3
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
sizes=${TAV_SCAN_BENCH_MIB:-512 4096}
value=1234567891
places=1000000

start_work

ratio() {
    echo "$1 / $2" | bc -l
}

for mebibytes in $sizes; do
    start_target "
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
"

    # Each tool converses through pipes: the time from its start to the
    # answer of the first scan, and from there to the narrowing's answer.
    converse() {
        python3 - "$@" <<'PYTHON'
import subprocess, sys, time
tool, pid, value = sys.argv[1], sys.argv[2], sys.argv[3]
if tool == "scanmem":
    command = ["scanmem", "-p", pid]
    lines = ["option region_scan_level 3", "option scan_data_type int32", "reset", value, value, "exit"]
    answer = "we currently have"
else:
    command = [tool, "--batch", "-"]
    lines = ["process " + pid, "scan i32le " + value, "scan count", "scan = " + value, "scan count"]
    answer = "candidate"
begin = time.monotonic()
child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, bufsize=1)
if tool == "scanmem":
    child.stdin.write("\n".join(lines) + "\n")
    child.stdin.flush()
else:
    child.stdin.write("\n".join(lines[:3]) + "\n")
    child.stdin.flush()
times, counts = [], []
for line in child.stdout:
    if answer in line:
        times.append(time.monotonic())
        counts.append(line.strip())
        if tool != "scanmem" and len(times) == 1:
            child.stdin.write("\n".join(lines[3:]) + "\n")
            child.stdin.flush()
        if len(times) == 2:
            break
child.stdin.close()
child.wait()
print(f"{times[0] - begin:.3f} {times[1] - times[0]:.3f} {counts[0]}")
PYTHON
    }
    # The medians of three conversations: first scan, narrowing, and the first answer.
    median_conversation() {
        local runs=()
        for _ in 1 2 3; do
            runs+=("$(converse "$@")")
        done
        local first next
        first=$(printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | sort -n | sed -n 2p)
        next=$(printf '%s\n' "${runs[@]}" | awk '{ print $2 }' | sort -n | sed -n 2p)
        echo "$first $next $(printf '%s\n' "${runs[0]}" | cut -d' ' -f3-)"
    }
    read -r tav_first tav_next found < <(median_conversation "$tav" "$target" "$value")
    read -r scanmem_first scanmem_next scanmem_found < <(median_conversation scanmem "$target" "$value")

    bytes=$(mapped_bytes "$target" rw)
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

    stop_target
done
