# Shared by the comparison scripts: stops the script with status 2 and a
# line saying what to do when a program it runs is missing, and times
# commands. Sourced, not run.

# require_built PATH...: programs this repository builds in a Release tree.
require_built() {
    local program
    for program in "$@"; do
        if [[ ! -x $program ]]; then
            echo "no program at $program (build a Release tree: cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release)" >&2
            exit 2
        fi
    done
}

# require_tool COMMAND PACKAGE: a tool from Debian's packages.
require_tool() {
    command -v "$1" >/dev/null || { echo "$1 is missing (apt-get install $2)" >&2; exit 2; }
}

# best_of_three OUTPUT COMMAND...: the best wall time of three runs of
# COMMAND in seconds, its standard output into the file OUTPUT each time.
# A status of 1 counts as a run (cmp and tav --diff say "differ" so).
best_of_three() {
    local output=$1 best=""
    shift
    for _ in 1 2 3; do
        local start end took
        start=$(date +%s.%N)
        "$@" >"$output" || [[ $? -eq 1 ]]
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc)
        if [[ -z $best ]] || (($(echo "$took < $best" | bc))); then
            best=$took
        fi
    done
    echo "$best"
}

# median_of_three COMMAND...: the median of three wall-clock runs of a
# command, in seconds; the last run's output is left in $work/out.
median_of_three() {
    local times=()
    for _ in 1 2 3; do
        local begin end
        begin=$(date +%s.%N)
        "$@" >"$work/out" 2>&1 || true
        end=$(date +%s.%N)
        times+=("$(echo "$end - $begin" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}
