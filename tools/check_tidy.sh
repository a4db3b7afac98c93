#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every C++ file of
# the tree that the build compiles (its compile_commands.json), in parallel,
# and fails on any finding. Generated files (moc, resources) stay out.
# Usage: tools/check_tidy.sh BUILD_DIR [JOBS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check_tidy.sh BUILD_DIR [JOBS]}"
jobs="${2:-4}"
if ! command -v run-clang-tidy >/dev/null 2>&1; then
  echo "check_tidy: run-clang-tidy not found (Debian's clang-tidy package)" >&2
  exit 1
fi
# run-clang-tidy takes the files as patterns over the compile database.
# Its own lines ("clang-tidy ... FILE", "N warnings generated") are dropped;
# a finding's lines and the count stay.
output="$(run-clang-tidy -p "$build" -j "$jobs" -quiet "^$root/(?!build)" 2>&1)" && result=0 || result=$?
findings="$(grep -E 'warning:|error:' <<<"$output" | sort -u || true)"
if [ "$result" -ne 0 ] || [ -n "$findings" ]; then
  grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)' <<<"$output" | grep -v '^$' >&2 || true
  echo "check_tidy: $(grep -c . <<<"$findings" || true) finding(s); mend them or say in .clang-tidy why a check is off" >&2
  exit 1
fi
