#!/usr/bin/env bash
# Times Tav XORing the whole of a large file with 0xFF and saving the result
# next to cp + sync copying the same file, in one run, and prints the times,
# their ratio and Tav's peak memory (the kernel's count of the resident set,
# through GNU time). The XOR keeps only its pattern: the memory should not
# grow with the selection (goal: under 64 MiB for 4 GiB), and the save works
# the bytes out as it writes them (goal: at least 0.9x cp + sync).
#
#   bench/xor_save_vs_cp.sh [path/to/tav]
#
# The source is $TMPDIR/tav-xor-bench.bin, random bytes made on first use
# (real data: cp copies a sparse file's holes for nothing); TAV_XOR_BENCH_MIB
# sets its size (default 4096). Each side runs three times, interleaved, and
# the medians are compared; every copy is durable before it counts (Tav
# syncs its file before the rename, cp is followed by sync).
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
[[ -x /usr/bin/time ]] || { echo "GNU time is missing (apt-get install time)" >&2; exit 2; }
folder=${TMPDIR:-/tmp}
source_file=$folder/tav-xor-bench.bin
mebibytes=${TAV_XOR_BENCH_MIB:-4096}
size=$((mebibytes * 1024 * 1024))
work=$(mktemp -d "$folder/tav-xor-bench-XXXXXX")
saved=$work/saved.bin
copied=$work/copied.bin
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [[ ! -f $source_file || $(stat -c %s "$source_file") -ne $size ]]; then
    head -c "$size" /dev/urandom >"$source_file"
fi
cat "$source_file" >/dev/null # into the page cache, as for both sides

printf 'select all\nxor 0xFF\nsave %s\n' "$saved" >"$work/xor.tav"

# The saved bytes must be the source's, each XORed with 0xFF: a few places checked.
check_saved() {
    local offset want got
    for offset in 0 4097 $((size / 2 + 3)) $((size - 1)); do
        want=$(od -A n -t x1 -j "$offset" -N 1 "$source_file" | tr -d ' ')
        got=$(od -A n -t x1 -j "$offset" -N 1 "$saved" | tr -d ' ')
        if [[ $((0x$want ^ 0xFF)) -ne $((0x$got)) ]]; then
            echo "the saved byte at $offset is $got, not $want XOR FF" >&2
            exit 1
        fi
    done
    if [[ $(stat -c %s "$saved") -ne $size ]]; then
        echo "the saved file is $(stat -c %s "$saved") bytes, not $size" >&2
        exit 1
    fi
}

rounds=$work/rounds
for _ in 1 2 3; do
    rm -f "$saved" "$copied"
    sync
    /usr/bin/time -f '%e %M' -o "$work/time" "$tav" --batch "$work/xor.tav" "$source_file" >/dev/null
    read -r tav_seconds tav_kib <"$work/time"
    check_saved
    rm -f "$saved"
    sync
    /usr/bin/time -f '%e' -o "$work/time" sh -c 'cp "$1" "$2" && sync' sh "$source_file" "$copied"
    read -r cp_seconds <"$work/time"
    rm -f "$copied"
    echo "$tav_seconds $cp_seconds $tav_kib" >>"$rounds"
done

tav_median=$(sort -n -k1,1 "$rounds" | awk 'NR == 2 { print $1 }')
cp_median=$(sort -n -k2,2 "$rounds" | awk 'NR == 2 { print $2 }')
peak_kib=$(sort -n -k3,3 "$rounds" | awk 'NR == 3 { print $3 }')

awk -v size="$size" -v tav="$tav_median" -v cp="$cp_median" -v peak="$peak_kib" -v rounds="$(cat "$rounds")" '
BEGIN {
    printf "XOR 0xFF over %.2f GB, then save (medians of 3; each round: Tav, cp + sync, Tav peak)\n", size / 1e9
    count = split(rounds, values, /[ \n]+/)
    for (i = 1; i + 2 <= count; i += 3) {
        printf "  round %d: %6.2f s %6.2f s %8.1f MiB\n", (i + 2) / 3, values[i], values[i + 1], values[i + 2] / 1024
    }
    printf "  tav xor + save        %6.2f s  %6.2f GB/s\n", tav, size / tav / 1e9
    printf "  cp + sync             %6.2f s  %6.2f GB/s\n", cp, size / cp / 1e9
    printf "  Tav speed / cp + sync %6.2fx   (goal >= 0.9x)\n", cp / tav
    printf "  Tav peak memory       %6.1f MiB (goal < 64 MiB)\n", peak / 1024
}'
