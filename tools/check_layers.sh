#!/usr/bin/env bash
# Checks that every include follows the libraries' declared link graph.
#
# Each tav_folder_library(NAME FOLDER DEPENDENCIES...) line in CMakeLists.txt
# declares a library folder and what it links. A file in a library folder may
# include headers of its own folder and of the folders its library reaches
# through its links, nothing else: an include of a folder it does not link,
# of a folder that is no library (tests/, a typo) or of no file at all is
# refused. Quoted includes resolve as the compiler resolves them, beside the
# including file first, then from the tree's root, so "../commands/x.h" is
# caught too. Outside the qt/ folders no Qt header is included (<QObject>,
# <qobject.h>, <QtCore/...>, in any case) and no library links a qt/ folder
# or Qt itself. A source file in a folder no library declares is refused, and
# so is a link to a library of which the folder includes no header.
#
# Usage: check_layers.sh [ROOT]   (the tree this script lies in by default)
# Prints each offence and exits 1 when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
root="$(cd "$root" && pwd)"

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# CMakeLists.txt without its comments, one call a line however many lines
# the call takes there.
calls() {
  sed 's/#.*//' "$root/CMakeLists.txt" | tr '\n' ' ' | grep -oE "(^|[^[:alnum:]_])$1\([^)]*\)" |
    sed -E "s/^[^t]*$1\(([^)]*)\)/\1/"
}

# The declared libraries: folder by library name, direct links by folder.
declare -A folder_of_library=() links=() external=()
folders=()
while read -r library folder dependencies; do
  folder_of_library["$library"]="$folder"
  folders+=("$folder")
  links["$folder"]="$dependencies"
done < <(calls tav_folder_library)
if [ "${#folders[@]}" -eq 0 ]; then
  echo "check_layers: no tav_folder_library line found in CMakeLists.txt" >&2
  exit 1
fi
# Links added later by target_link_libraries(NAME [PUBLIC|PRIVATE] ...).
while read -r library dependencies; do
  folder="${folder_of_library[$library]:-}"
  [ -n "$folder" ] || continue
  links["$folder"]+=" $dependencies"
done < <(calls target_link_libraries | grep '^[[:space:]]*tav_')

is_library_folder() {
  [ -n "${links[$1]+set}" ]
}

is_qt_folder() {
  [[ "$1" == qt || "$1" == */qt ]]
}

# The library folders each folder links directly; links to other targets
# (Qt6::Widgets, ZLIB::ZLIB) are kept apart, by folder.
declare -A direct=()
for folder in "${folders[@]}"; do
  direct["$folder"]=""
  external["$folder"]=""
  for dependency in ${links[$folder]}; do
    case "$dependency" in
      PUBLIC | PRIVATE | INTERFACE) ;;
      tav_*)
        if [ -z "${folder_of_library[$dependency]:-}" ]; then
          fail "CMakeLists.txt: $folder links $dependency, which no tav_folder_library line declares"
        else
          direct["$folder"]+=" ${folder_of_library[$dependency]}"
        fi
        ;;
      *) external["$folder"]+=" $dependency" ;;
    esac
  done
done

# The folders each folder reaches through its links (PUBLIC links pass on),
# itself included.
declare -A reach=()
reach_of() {
  local folder="$1" seen=" $1 " queue=("$1") next dependency
  while [ "${#queue[@]}" -gt 0 ]; do
    next="${queue[0]}"
    queue=("${queue[@]:1}")
    for dependency in ${direct[$next]}; do
      if [[ "$seen" != *" $dependency "* ]]; then
        seen+="$dependency "
        queue+=("$dependency")
      fi
    done
  done
  echo "$seen"
}
for folder in "${folders[@]}"; do
  reach["$folder"]="$(reach_of "$folder")"
done

# Platform-free libraries never link Qt or a qt/ folder, even through
# another library.
for folder in "${folders[@]}"; do
  is_qt_folder "$folder" && continue
  for reached in ${reach[$folder]}; do
    if is_qt_folder "$reached"; then
      fail "CMakeLists.txt: the platform-free library $folder links the Qt folder $reached"
    fi
    for dependency in ${external[$reached]}; do
      if [[ "$dependency" == Qt* ]]; then
        fail "CMakeLists.txt: the platform-free library $folder links $dependency"
      fi
    done
  done
done

# Sets normalized to a path with its . and .. parts taken out; fails when the
# path climbs out of the tree.
normalize() {
  local IFS=/ part parts=()
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..)
        [ "${#parts[@]}" -gt 0 ] || return 1
        unset 'parts[${#parts[@]}-1]'
        ;;
      *) parts+=("$part") ;;
    esac
  done
  normalized="${parts[*]}"
}

# Whether an angle include names a Qt header: a Qt module folder (QtCore/...),
# a class header (QObject, qobject) or a lower-case Qt header (qglobal.h).
# The standard <queue> and GCC's <quadmath.h> are not Qt's.
is_qt_header() {
  local header="${1,,}"
  [[ "$header" == qt* ]] && return 0
  [[ "$header" == queue || "$header" == quadmath.h ]] && return 1
  [[ "$header" =~ ^q[a-z0-9_]*(\.h)?$ ]]
}

# Every source file outside the folders of tests, benchmarks, tools and
# builds belongs to a library folder.
mapfile -t files < <(cd "$root" && find . \( -path ./tests -o -path ./bench -o -path ./tools -o -path ./cmake \
                                           -o -path './build*' -o -path ./.git -o -path ./.cache \) -prune \
                                        -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort)

declare -A used=()
include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">]'
for relative in "${files[@]}"; do
  folder="${relative%/*}"
  [ "$folder" != "$relative" ] || folder=.
  if ! is_library_folder "$folder"; then
    fail "$relative: $folder is no library folder (no tav_folder_library line in CMakeLists.txt declares it)"
    continue
  fi
  line_number=0
  while IFS= read -r text || [ -n "$text" ]; do
    line_number=$((line_number + 1))
    [[ "$text" =~ $include_pattern ]] || continue
    quote="${BASH_REMATCH[1]}" header="${BASH_REMATCH[2]}"
    where="$relative:$line_number"
    # Beside the including file first (quoted only), then from the root.
    resolved=""
    if [ "$quote" = '"' ] && normalize "$folder/$header" && [ -f "$root/$normalized" ]; then
      resolved="$normalized"
    elif normalize "$header" && [ -f "$root/$normalized" ]; then
      resolved="$normalized"
    fi
    if [ -z "$resolved" ]; then
      if [ "$quote" = '"' ]; then
        fail "$where: $folder includes \"$header\", which is no file of the tree"
      elif ! is_qt_folder "$folder" && is_qt_header "$header"; then
        fail "$where: the platform-free folder $folder includes the Qt header <$header>"
      fi
      continue
    fi
    target="${resolved%/*}"
    [ "$target" != "$resolved" ] || target=.
    if ! is_library_folder "$target"; then
      fail "$where: $folder includes $resolved of $target, which is no library folder"
    elif [[ "${reach[$folder]}" != *" $target "* ]]; then
      fail "$where: $folder includes $resolved of $target, which its library does not link"
    else
      used["$folder $target"]=1
    fi
  done <"$root/$relative"
done

# A link is there for the headers it brings.
for folder in "${folders[@]}"; do
  for dependency in ${direct[$folder]}; do
    if [ -z "${used[$folder $dependency]:-}" ]; then
      fail "CMakeLists.txt: $folder links the library of $dependency but includes none of its headers"
    fi
  done
done

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures offence(s) against the declared link graph" >&2
  exit 1
fi
