#!/usr/bin/env bash
# Times Tav's alignment of two files whose bytes moved next to cmp reading two
# equal files of the same size and xdelta3 encoding the same pair, and checks
# that it finds exactly the planted edits.
#
#   bench/align_vs_tools.sh [path/to/tav]
#
# A is random; B is A with 100 edits planted at random places at least
# 64 KiB apart: inserts, deletes and changes of 1 to 4096 bytes. C is a copy
# of A. TAV_ALIGN_BENCH_MIB sets the size in MiB (default 1024). Each
# program's best of three runs is taken; a ratio above 1 means Tav is faster.
# The goals: at most 3x the time of cmp over two equal files (a ratio of at
# least 0.33), at least 1.0x xdelta3, and at most 64 MiB + 1% of both files.
# tav --diff --aligned A B, the script that turns A into B, is timed next to
# xdelta3 too, and the bytes its write and insert lines carry are set beside
# the bytes the planted edits put into B (goal: at most 1% more).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
require_tool xdelta3 xdelta3
require_tool python3 python3
folder=${TMPDIR:-/tmp}
mebibytes=${TAV_ALIGN_BENCH_MIB:-1024}
first=$folder/tav-align-bench-a.bin
second=$folder/tav-align-bench-b.bin
copy=$folder/tav-align-bench-c.bin
planted=$folder/tav-align-bench-planted.txt

if [[ ! -f $planted || $(stat -c %s "$first") -ne $((mebibytes * 1048576)) ]]; then
    head -c $((mebibytes * 1048576)) /dev/urandom >"$first"
    cp "$first" "$copy"
    # The planted edits as differences would list them, in hex, B's offsets
    # shifted by the edits before.
    python3 - "$first" "$second" "$planted" <<'PYTHON'
import os, random, sys
a = open(sys.argv[1], "rb").read()
rng = random.Random(2026)
places = sorted(rng.sample(range(1, len(a) // 65536 - 1), 100))
parts, lines, last, shift = [], [], 0, 0
for place in places:
    at = place * 65536 + rng.randrange(0, 4096)
    kind = rng.choice(["inserted", "deleted", "changed"])
    length = rng.randint(1, 4096)
    parts.append(a[last:at])
    if kind == "inserted":
        parts.append(os.urandom(length)); last = at
        lines.append(f"inserted\t{at:X}\t0\t{at + shift:X}\t{length:X}"); shift += length
    elif kind == "deleted":
        last = at + length
        lines.append(f"deleted\t{at:X}\t{length:X}\t{at + shift:X}\t0"); shift -= length
    else:
        # New bytes that differ from the old at both ends, so the change is
        # exactly as long as planted.
        new = bytearray(os.urandom(length))
        for end in (0, length - 1):
            if new[end] == a[at + end]:
                new[end] ^= 0xFF
        parts.append(bytes(new)); last = at + length
        lines.append(f"changed\t{at:X}\t{length:X}\t{at + shift:X}\t{length:X}")
parts.append(a[last:])
open(sys.argv[2], "wb").write(b"".join(parts))
open(sys.argv[3], "w").write("\n".join(lines) + "\n")
PYTHON
fi
cat "$first" "$second" "$copy" >/dev/null # into the page cache

output=$(mktemp)
script=$(mktemp)
trap 'rm -f "$output" "$script" "$output.delta" "$output.differences"' EXIT
printf 'align\ndifferences\n' >"$script"


align_tav=$(best_of_three "$output" "$tav" --batch "$script" "$first" "$second")
if cmp -s "$output" "$planted"; then
    found="exactly the 100 planted edits"
else
    found="NOT the planted edits: $(diff "$planted" "$output" | grep -c '^[<>]') lines differ"
fi
peak=$(/usr/bin/time -f %M "$tav" --batch "$script" "$first" "$second" 2>&1 >/dev/null | tail -1)
equal_cmp=$(best_of_three "$output" cmp "$first" "$copy")
delta_xdelta=$(best_of_three "$output" xdelta3 -e -f -s "$first" "$second" "$output.delta")
script_tav=$(best_of_three "$output" "$tav" --diff --aligned "$first" "$second")
# The bytes of B each side's lines carry: the LOWER_LENGTH of every changed
# and inserted difference, which the script writes or inserts.
carried() {
    python3 -c 'import sys
print(sum(int(l.split("\t")[4], 16) for l in open(sys.argv[1]) if l.strip() and not l.startswith("deleted")))' "$1"
}
planted_bytes=$(carried "$planted")
printf 'align\ndifferences\n' | "$tav" --batch - "$first" "$second" >"$output.differences"
script_bytes=$(carried "$output.differences")

echo "$mebibytes MiB, page-cached, best of three; tav found $found"
printf 'tav align + differences %7.3f s   cmp (two equal files) %7.3f s   ratio %5.2f  (goal >= 0.33)\n' \
    "$align_tav" "$equal_cmp" "$(echo "$equal_cmp / $align_tav" | bc -l)"
printf 'tav align + differences %7.3f s   xdelta3 -e -s        %7.3f s   ratio %5.2f  (goal >= 1.0)\n' \
    "$align_tav" "$delta_xdelta" "$(echo "$delta_xdelta / $align_tav" | bc -l)"
printf 'tav --diff --aligned    %7.3f s   xdelta3 -e -s        %7.3f s   ratio %5.2f  (goal >= 1.0)\n' \
    "$script_tav" "$delta_xdelta" "$(echo "$delta_xdelta / $script_tav" | bc -l)"
printf 'script edit bytes %d, planted %d: %+.2f%%  (goal <= +1%%)\n' "$script_bytes" "$planted_bytes" \
    "$(echo "100 * ($script_bytes - $planted_bytes) / $planted_bytes" | bc -l)"
printf 'tav peak memory %7.1f MiB  (goal <= %.1f MiB)\n' "$(echo "$peak / 1024" | bc -l)" \
    "$(echo "64 + 2 * $mebibytes / 100" | bc -l)"
