# Shared by the comparison scripts: stops the script with status 2 and a
# line saying what to do when a program it runs is missing. Sourced, not run.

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
