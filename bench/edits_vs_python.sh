#!/usr/bin/env bash
# Times a million scattered one-byte edits and a save of the edited copy
# through Tav's batch mode next to the ten-line Python program that does the
# same with a bytearray, on the same file and the same edits, in one run;
# prints the best time of each side, their ratio and each side's peak memory.
#
#   bench/edits_vs_python.sh [path/to/tav]
#
# The source is $TMPDIR/tav-edits-bench.bin, random bytes made on first use;
# TAV_EDITS_BENCH_MIB sets its size (default 1024), TAV_EDITS_COUNT the
# number of edits (default 1000000). The edits are the same random offsets
# for both sides. Both saves are durable before they count: Tav syncs its
# file before the rename, the Python program calls fsync. The two saved
# copies must be equal, byte for byte.
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
require_tool python3 python3
require_tool /usr/bin/time time
folder=${TMPDIR:-/tmp}
source_file=$folder/tav-edits-bench.bin
mebibytes=${TAV_EDITS_BENCH_MIB:-1024}
edit_count=${TAV_EDITS_COUNT:-1000000}
size=$((mebibytes * 1024 * 1024))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -f $source_file || $(stat -c %s "$source_file") -ne $size ]]; then
    head -c "$size" /dev/urandom >"$source_file"
fi
cat "$source_file" >/dev/null # into the page cache, for both sides

# The edits, "OFFSET VALUE" in hexadecimal, and the same as a batch script.
python3 - "$size" "$edit_count" "$work/edits" "$work/script" "$work/tav-saved.bin" <<'EOF'
import random, sys
size, count = int(sys.argv[1]), int(sys.argv[2])
random.seed(23)
with open(sys.argv[3], "w") as edits, open(sys.argv[4], "w") as script:
    for _ in range(count):
        offset, value = random.randrange(size), random.randrange(256)
        edits.write(f"{offset:x} {value:02x}\n")
        script.write(f"select 0x{offset:x} 1\nwrite 0x{value:02x}\n")
    script.write(f"save {sys.argv[5]}\n")
EOF

cat >"$work/edit.py" <<'EOF'
import os, sys
source, edits, saved = sys.argv[1:4]
with open(source, "rb") as file:
    data = bytearray(file.read())
with open(edits) as lines:
    for line in lines:
        offset, value = line.split()
        data[int(offset, 16)] = int(value, 16)
with open(saved, "wb") as file:
    file.write(data)
    file.flush()
    os.fsync(file.fileno())
EOF

# One run: "SECONDS PEAK_KIB", after the disk has written what is pending.
run() {
    sync
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}

best() { sort -n -k1,1 | head -n 1; }
for _ in 1 2 3; do
    rm -f "$work/tav-saved.bin" "$work/python-saved.bin"
    run "$tav" --batch "$work/script" "$source_file" >>"$work/tav-times"
    run python3 "$work/edit.py" "$source_file" "$work/edits" "$work/python-saved.bin" >>"$work/python-times"
    if ! cmp -s "$work/tav-saved.bin" "$work/python-saved.bin"; then
        echo "Tav's saved copy differs from the Python program's" >&2
        exit 1
    fi
done

read -r tav_time tav_peak < <(best <"$work/tav-times")
read -r python_time python_peak < <(best <"$work/python-times")
awk -v count="$edit_count" -v size="$size" -v tav="$tav_time" -v python="$python_time" \
    -v tav_peak="$tav_peak" -v python_peak="$python_peak" 'BEGIN {
    printf "%d scattered one-byte edits and a save of %.2f GB (best of 3, interleaved)\n", count, size / 1e9
    printf "  tav --batch             %7.2f s  peak %7.1f MiB\n", tav, tav_peak / 1024
    printf "  python3 bytearray       %7.2f s  peak %7.1f MiB\n", python, python_peak / 1024
    printf "  Tav speed / Python      %7.2fx\n", python / tav
}'
