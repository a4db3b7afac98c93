#!/usr/bin/env bash
# Times the program (tav --batch) filling, XORing and saving the whole of a
# 1 GiB and a 4 GiB file, with each run's peak memory (the kernel's
# getrusage count for the child, through GNU time), next to the limits the
# work is bound by: reading the file (cat) for a fill or an XOR, writing it
# out and syncing it (dd from /dev/zero with fsync) for a saved fill. A fill
# keeps only its pattern, so its memory should not grow with the selection;
# an XOR of a file's bytes keeps only its pattern too (a lens over them).
#
#   bench/fill_vs_tools.sh [path/to/tav] [SIZES IN GiB...]   (default: 1 4)
#
# The sources are sparse files in $TMPDIR (no disk); a saved 4 GiB fill is
# 4 GiB of real data for a moment and is deleted right after.
set -euo pipefail

tav=${1:-build-release/tav}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1 4)
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
source "$(dirname "${BASH_SOURCE[0]}")/child_target.sh"
require_built "$tav"
[[ -x /usr/bin/time ]] || { echo "GNU time is missing (apt-get install time)" >&2; exit 2; }

start_work

# Runs a command under GNU time; prints "SECONDS KIB" (wall time, peak resident set).
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>&1 || {
        cat "$work/out" >&2
        exit 1
    }
    cat "$work/time"
}

printf '%-28s %8s %10s %9s\n' "work" "seconds" "peak MiB" "vs limit"
for gibibytes in "${sizes[@]}"; do
    source=$work/source-$gibibytes.bin
    saved=$work/saved-$gibibytes.bin
    truncate -s "${gibibytes}G" "$source"
    printf 'select all\nfill 0\nstatus\n' >"$work/fill.tav"
    printf 'select all\nxor 0xFF\nstatus\n' >"$work/xor.tav"
    printf 'select all\nfill 0x5A 0xA5\nsave %s\n' "$saved" >"$work/save.tav"

    read -r read_seconds read_memory < <(measure sh -c 'cat "$1" >/dev/null' cat "$source")
    read -r fill_seconds fill_memory < <(measure "$tav" --batch "$work/fill.tav" "$source")
    read -r xor_seconds xor_memory < <(measure "$tav" --batch "$work/xor.tav" "$source")
    read -r save_seconds save_memory < <(measure "$tav" --batch "$work/save.tav" "$source")
    rm -f "$saved"
    read -r write_seconds write_memory < <(measure dd if=/dev/zero of="$saved" bs=1M \
        count=$((gibibytes * 1024)) conv=fsync status=none)
    rm -f "$saved" "$source"

    row() { awk -v n="$1" -v s="$2" -v m="$3" -v l="$4" \
        'BEGIN { if (l == "") printf "%-28s %8.2f %10.1f\n", n, s, m / 1024;
                 else printf "%-28s %8.2f %10.1f %8.2fx\n", n, s, m / 1024, (s > 0 ? l / s : 0) }'; }
    echo "-- ${gibibytes} GiB selection"
    row "cat (read limit)" "$read_seconds" "$read_memory" ""
    row "tav fill 0" "$fill_seconds" "$fill_memory" "$read_seconds"
    row "tav xor 0xFF" "$xor_seconds" "$xor_memory" "$read_seconds"
    row "dd + fsync (write limit)" "$write_seconds" "$write_memory" ""
    row "tav fill + save" "$save_seconds" "$save_memory" "$write_seconds"
done
