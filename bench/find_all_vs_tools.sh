#!/usr/bin/env bash
# Times Find All (tav --batch with find all) next to the tools of the field
# on the same data in one run, and prints the times and ratios (above 1:
# Tav is faster):
#   - every one of about 1 000 000 matches of a 4-byte pattern in a
#     page-cached 1 GiB file, listed to a pipe, against rg -a -o -b with the
#     same bytes as a regex;
#   - an 8-byte signature with two wildcard bytes over the same file
#     against rg -a -c with the equivalent regex, and against Tav's own
#     plain search of the same 8 bytes with the wildcards fixed;
#   - a whole-process Find All over a process with 2 GiB mapped against
#     scanmem's byte-array search of every readable region;
#   - the peak memory of the listing with a million matches against one
#     with none, per match.
# Each time is the median of three runs.
#
#   bench/find_all_vs_tools.sh [path/to/tav]
#
# TAV_FIND_ALL_BENCH_MIB sets the file's size (default 1024) and
# TAV_FIND_ALL_PROCESS_MIB the process's buffer (default 2048).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
source "$(dirname "${BASH_SOURCE[0]}")/child_target.sh"
require_built "$tav"
require_tool rg ripgrep
require_tool scanmem scanmem
mebibytes=${TAV_FIND_ALL_BENCH_MIB:-1024}
process_mebibytes=${TAV_FIND_ALL_PROCESS_MIB:-2048}

start_work

# Random bytes with the 4-byte pattern QZ7k stamped every 1073 bytes (about
# a million times in a GiB) and the signature 48 8B ?? ?? 89 5C 24 08 every
# 65 537 bytes, its wild bytes random.
data=$work/data.bin
python3 - "$data" "$mebibytes" <<'PY'
import os, random, sys
path, mebibytes = sys.argv[1], int(sys.argv[2])
size = mebibytes << 20
random.seed(7)
with open(path, "wb") as out:
    piece = 1 << 24
    for start in range(0, size, piece):
        block = bytearray(os.urandom(min(piece, size - start)))
        first = (-start) % 1073
        for at in range(first, len(block) - 4, 1073):
            block[at:at + 4] = b"QZ7k"
        first = (-start) % 65537
        for at in range(first, len(block) - 8, 65537):
            block[at:at + 8] = bytes([0x48, 0x8B, random.randrange(256), random.randrange(256), 0x89, 0x5C, 0x24, 0x08])
        out.write(block)
PY
cat "$data" >/dev/null # into the page cache

printf 'find all "QZ7k"\n' >"$work/four.tav"
printf 'find all X"48 8B ?? ?? 89 5C 24 08"\n' >"$work/masked.tav"
printf 'find all X"48 8B 00 00 89 5C 24 08"\n' >"$work/plain.tav"
printf 'find all "zzzz"\n' >"$work/none.tav"

# The median wall time of three runs of a shell command line, in seconds.
median_of_three() {
    local times=()
    for _ in 1 2 3; do
        local begin end
        begin=$(date +%s.%N)
        bash -c "$1" >"$work/out" 2>&1 || true
        end=$(date +%s.%N)
        times+=("$(echo "$end - $begin" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}

tav_four=$(median_of_three "'$tav' --batch '$work/four.tav' '$data' | wc -l")
tav_four_lines=$(cat "$work/out")
rg_four=$(median_of_three "rg -a -o -b 'QZ7k' '$data' | wc -l")
rg_four_lines=$(cat "$work/out")
tav_masked=$(median_of_three "'$tav' --batch '$work/masked.tav' '$data' | tail -1")
tav_masked_count=$(cat "$work/out")
rg_masked=$(median_of_three "rg -a -c '(?-u)\\x48\\x8B(?s:..)\\x89\\x5C\\x24\\x08' '$data'")
rg_masked_count=$(cat "$work/out")
tav_plain=$(median_of_three "'$tav' --batch '$work/plain.tav' '$data' | tail -1")

# Peak memory (KiB) of the listing and of a run that finds nothing.
peak_kib() {
    /usr/bin/time -f %M -o "$work/peak" "$tav" --batch "$1" "$data" >/dev/null
    cat "$work/peak"
}
peak_four=$(peak_kib "$work/four.tav")
peak_none=$(peak_kib "$work/none.tav")

# A process holding 2 GiB of random bytes with the signature stamped in it.
start_target "
import os, time
buffer = bytearray(os.urandom($process_mebibytes << 20))
for at in range(12345, len(buffer) - 16, 1 << 20):
    buffer[at:at + 8] = bytes([0xC3, 0x5A, 0x11, 0x7E, 0x90, 0x4F, 0xA2, 0x3D])
print('ready', flush=True)
time.sleep(3600)
"
readable_mib=$(mapped_mib "$target" r)
printf 'process %s\nfind all X"C3 5A 11 7E 90 4F A2 3D"\n' "$target" >"$work/process.tav"
tav_process=$(median_of_three "'$tav' --batch '$work/process.tav' | tail -1")
tav_process_count=$(cat "$work/out")
scanmem_process=$(median_of_three "scanmem -p $target -c 'option region_scan_level 3;option scan_data_type bytearray;reset;C3 5A 11 7E 90 4F A2 3D;exit'")
scanmem_process_count=$(grep -o '[0-9]* matches' "$work/out" | tail -1 || true)

ratio() { echo "$2 / $1" | bc -l; }
echo "Find All over a $mebibytes MiB page-cached file (medians of three)"
printf '  %-52s %8.3f s  %s lines\n' "tav find all \"QZ7k\" | wc -l" "$tav_four" "$tav_four_lines"
printf '  %-52s %8.3f s  %s lines\n' "rg -a -o -b QZ7k | wc -l" "$rg_four" "$rg_four_lines"
printf '  %-52s %8.2fx\n' "ratio rg / tav, 4-byte pattern" "$(ratio "$tav_four" "$rg_four")"
printf '  %-52s %8.3f s  %s\n' "tav find all X\"48 8B ?? ?? 89 5C 24 08\"" "$tav_masked" "$tav_masked_count"
printf '  %-52s %8.3f s  %s lines\n' "rg -a -c with the regex" "$rg_masked" "$rg_masked_count"
printf '  %-52s %8.3f s\n' "tav find all X\"48 8B 00 00 89 5C 24 08\" (plain)" "$tav_plain"
printf '  %-52s %8.2fx\n' "ratio rg / tav, masked signature" "$(ratio "$tav_masked" "$rg_masked")"
printf '  %-52s %8.2fx\n' "masked / plain time (goal: at most 1.2)" "$(echo "$tav_masked / $tav_plain" | bc -l)"
printf '  %-52s %8d KiB\n' "peak memory, ~1 000 000 matches" "$peak_four"
printf '  %-52s %8d KiB\n' "peak memory, no match" "$peak_none"
printf '  %-52s %8.1f bytes\n' "per match" "$(echo "($peak_four - $peak_none) * 1024 / $tav_four_lines" | bc -l)"
echo "Whole process: $readable_mib MiB readable"
printf '  %-52s %8.3f s  %s\n' "tav find all (process, find all)" "$tav_process" "$tav_process_count"
printf '  %-52s %8.3f s  %s\n' "scanmem bytearray, every readable region" "$scanmem_process" "$scanmem_process_count"
printf '  %-52s %8.2fx\n' "ratio scanmem / tav (goal: at least 5)" "$(ratio "$tav_process" "$scanmem_process")"
