# Shared by the scripts that run the batch mode: a work folder in which it
# keeps its own settings and state, and for the scripts that time tools over
# a live process, a target process (a Python program) that goes with the
# script and the sizes of its mappings. Sourced after require.sh, not run.

# start_work: makes the folder $work, removed at the script's end together
# with the target process, and points the XDG folders into it so that no
# run touches the user's.
start_work() {
    work=$(mktemp -d)
    target=
    trap stop_work EXIT
    export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

stop_work() {
    stop_target
    rm -rf "$work"
}

# start_target CODE: runs python3 -c CODE in the background as $target and
# waits until it prints its first line (the code prints one once its memory
# is ready, then sleeps); stops the script when the program ends before.
start_target() {
    rm -f "$work/ready"
    python3 -c "$1" >"$work/ready" &
    target=$!
    while [[ ! -s $work/ready ]]; do
        kill -0 "$target" 2>/dev/null || { echo "the target process did not start" >&2; exit 1; }
        sleep 0.2
    done
}

# stop_target: ends the target process, if one runs.
stop_target() {
    if [[ -n ${target:-} ]]; then
        kill "$target" 2>/dev/null || true
        wait "$target" 2>/dev/null || true
        target=
    fi
}

# mapped_bytes PID PERMISSIONS: the bytes of the mappings of process PID
# whose permissions begin with PERMISSIONS (r: readable, rw: writable).
mapped_bytes() {
    awk -v wanted="^$2" '$2 ~ wanted { split($1, range, "-"); print range[1], range[2] }' "/proc/$1/maps" |
        while read -r start end; do echo "$((0x$end - 0x$start))"; done | awk '{ sum += $1 } END { printf "%.0f", sum }'
}

# mapped_mib PID PERMISSIONS: the same in whole MiB.
mapped_mib() {
    echo $(($(mapped_bytes "$1" "$2") / 1048576))
}
