#!/usr/bin/env bash
# The layer check passes the tree as it is and fails on each probe: one
# include or link against the declared link graph, laid into a copy of the
# tree, with the offence it must name.
# Usage: check_layers_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
check="$source_dir/tools/check_layers.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
  rm -rf "$scratch/tree"
  mkdir "$scratch/tree"
  for entry in "$source_dir"/*; do
    case "${entry##*/}" in
      build*) ;;
      *) cp -r "$entry" "$scratch/tree/" ;;
    esac
  done
}

failed=0
fresh_copy
if ! output="$("$check" "$scratch/tree" 2>&1)"; then
  echo "FAIL: the check refuses the tree as it is:"
  echo "$output"
  failed=1
fi

# Each probe: a name, a shell command run inside the copy, and the text the
# check must print for it.
probes=(
  "core includes the commands by a relative path"
  'echo "#include \"../commands/app_state.h\"" >> core/patch_list.cpp'
  'core/patch_list.cpp:[0-9]*: core includes commands/app_state.h of commands, which its library does not link'

  "production code includes a test header"
  'echo "#include \"tests/support/test_paths.h\"" >> batch/batch.cpp'
  'batch/batch.cpp:[0-9]*: batch includes tests/support/test_paths.h of tests/support, which is no library folder'

  "core includes a lower-case Qt header"
  'echo "#include <qobject.h>" >> core/patch_list.h'
  'core/patch_list.h:[0-9]*: the platform-free folder core includes the Qt header <qobject.h>'

  "core includes a Qt class header"
  'echo "#include <QObject>" >> core/patch_list.h'
  'core includes the Qt header <QObject>'

  "core includes a header of a Qt module folder"
  'echo "#include <QtCore/qstring.h>" >> core/patch_list.h'
  'core includes the Qt header <QtCore/qstring.h>'

  "settings includes input, which it does not link"
  'echo "#include \"input/search.h\"" >> settings/settings_read.cpp'
  'settings/settings_read.cpp:[0-9]*: settings includes input/search.h of input, which its library does not link'

  "a platform-free library links a Qt folder"
  'sed -i "s/^tav_folder_library(tav_pane pane \(.*\))/tav_folder_library(tav_pane pane \1 tav_pane_qt)/" CMakeLists.txt'
  'the platform-free library pane links the Qt folder pane/qt'

  "a source file in a folder no library declares"
  'mkdir -p stray && echo "int x;" > stray/stray.cpp'
  'stray/stray.cpp: stray is no library folder'

  "an include of no file"
  'echo "#include \"core/missing.h\"" >> core/patch_list.cpp'
  'core includes "core/missing.h", which is no file of the tree'

  "a link of which no header is included"
  'sed -i "s/^tav_folder_library(tav_settings settings tav_source)/tav_folder_library(tav_settings settings tav_source tav_core)/" CMakeLists.txt'
  'settings links the library of core but includes none of its headers'
)

for ((i = 0; i < ${#probes[@]}; i += 3)); do
  name="${probes[i]}" change="${probes[i + 1]}" expected="${probes[i + 2]}"
  fresh_copy
  (cd "$scratch/tree" && eval "$change")
  if output="$("$check" "$scratch/tree" 2>&1)"; then
    echo "FAIL: $name: the check passes"
    failed=1
  elif ! grep -q -- "$expected" <<<"$output"; then
    echo "FAIL: $name: expected \"$expected\", the check said:"
    echo "$output"
    failed=1
  fi
done

# The standard <queue> is no Qt header.
fresh_copy
echo "#include <queue>" >>"$scratch/tree/core/patch_list.h"
if ! output="$("$check" "$scratch/tree" 2>&1)"; then
  echo "FAIL: <queue> is taken for a Qt header:"
  echo "$output"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "the layer check passes the tree and fails each probe"
exit "$failed"
