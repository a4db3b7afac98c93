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

# seconds_of_run EXPECTED COMMAND...: the wall time of one run of COMMAND in
# seconds; stops the script when its output (standard and error) does not
# hold the text EXPECTED (an empty one checks nothing).
seconds_of_run() {
    local expected=$1
    shift
    local start end output
    start=$(date +%s%N)
    output=$("$@" 2>&1 || true)
    end=$(date +%s%N)
    if [[ -n $expected && $output != *"$expected"* ]]; then
        echo "unexpected output from $*: $output" >&2
        exit 1
    fi
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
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

# run_benchmark PROGRAM CSV FILTER [REPETITIONS]: runs the benchmarks of a
# Google Benchmark program that FILTER matches, REPETITIONS times each
# (default 3), their medians into the file CSV; stops the script with the
# program's output when it fails.
run_benchmark() {
    local program=$1 csv=$2 filter=$3 repetitions=${4:-3} log
    log=$(mktemp)
    if ! "$program" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=true --benchmark_out="$csv" --benchmark_out_format=csv >"$log" 2>&1 ||
        grep -q ERROR "$log"; then
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
}

# benchmark_seconds CSV NAME: the median wall time of one iteration of the
# benchmark NAME in the file CSV (run_benchmark's), in seconds. A benchmark
# timed by the wall clock (UseRealTime) has /real_time after its name.
benchmark_seconds() {
    awk -F, -v name="\"$2_median\"" -v timed="\"$2/real_time_median\"" '$1 == name || $1 == timed {
        scale = $5 == "ns" ? 1e-9 : $5 == "us" ? 1e-6 : $5 == "ms" ? 1e-3 : 1
        printf "%.9f", $3 * scale
    }' "$1"
}
