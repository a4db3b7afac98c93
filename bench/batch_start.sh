#!/usr/bin/env bash
# Times the batch mode's start: an empty script run 200 times without a
# display, next to `cat` of the same empty file, and its peak memory.
# The goal is 10 ms and 10 MiB a start; the window's module (and with it
# Qt) must not be loaded for a script.
#
#   bench/batch_start.sh [path/to/tav]
set -euo pipefail

tav=${1:-build-release/tav}
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$tav"
script=$(mktemp)
trap 'rm -f "$script"' EXIT

runs=200
# Seconds for runs starts of a command.
starts() {
    local start end
    start=$(date +%s.%N)
    for ((run = 0; run < runs; ++run)); do
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >/dev/null
    done
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

tav_seconds=$(starts "$tav" --batch "$script")
cat_seconds=$(starts cat "$script")
peak=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -f %M "$tav" --batch "$script" 2>&1 >/dev/null)
printf 'batch start, empty script: %6.2f ms a start (cat: %5.2f ms, tav / cat %4.2fx), peak %5.1f MiB; goal 10 ms, 10 MiB (load average %s)\n' \
    "$(echo "$tav_seconds * 1000 / $runs" | bc -l)" "$(echo "$cat_seconds * 1000 / $runs" | bc -l)" \
    "$(echo "$tav_seconds / $cat_seconds" | bc -l)" "$(echo "$peak / 1024" | bc -l)" "$(cut -d ' ' -f 1-3 /proc/loadavg)"
