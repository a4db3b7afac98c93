#!/usr/bin/env bash
# Checks that dependencies point down. The library folders are ranked by the
# order of their tav_folder_library lines in CMakeLists.txt. A platform-free
# folder includes headers of its own folder and of platform-free folders
# before it, and no Qt header. A Qt folder F/qt is a thin layer over F: it
# includes platform-free folders up to F and Qt folders before it, so the
# pane's widgets never reach into the shell.
# Prints each offending line and exits 1 when there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The library folders, lowest first.
mapfile -t folders < <(sed -n 's/^[[:space:]]*tav_folder_library([[:alnum:]_]*[[:space:]]\+\([^[:space:])]*\).*/\1/p' \
                         "$root/CMakeLists.txt")
if [ "${#folders[@]}" -eq 0 ]; then
  echo "check_layers: no tav_folder_library line found in CMakeLists.txt" >&2
  exit 1
fi

declare -A rank=()
for i in "${!folders[@]}"; do
  rank["${folders[$i]}"]=$i
done

# The library folder a path inside the tree belongs to: the longest folder
# that is a prefix of its directory (pane/qt/x.h is pane/qt, not pane).
folder_of() {
  local directory="$1" best=""
  for folder in "${folders[@]}"; do
    if [ "$directory" = "$folder" ] && [ "${#folder}" -gt "${#best}" ]; then
      best="$folder"
    fi
  done
  echo "$best"
}

is_qt() {
  [[ "$1" == qt || "$1" == */qt ]]
}

# Whether folder may include a header of target.
may_include() {
  local folder="$1" target="$2"
  if ! is_qt "$folder"; then
    ! is_qt "$target" && [ "${rank[$target]}" -le "${rank[$folder]}" ]
  elif is_qt "$target"; then
    [ "${rank[$target]}" -le "${rank[$folder]}" ]
  else
    local base="${folder%/qt}"
    [ "$base" != "$folder" ] && [ -n "${rank[$base]:-}" ] && [ "${rank[$target]}" -le "${rank[$base]}" ]
  fi
}

failures=0
for folder in "${folders[@]}"; do
  for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    relative="${file#"$root/"}"
    while IFS=: read -r line text; do
      header=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$text")
      if [ -n "$header" ]; then
        target=$(folder_of "$(dirname "$header")")
        if [ -n "$target" ] && ! may_include "$folder" "$target"; then
          echo "$relative:$line: $folder includes $header of $target, a folder above it"
          failures=$((failures + 1))
        fi
        continue
      fi
      if ! is_qt "$folder" &&
         grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]*(/[A-Za-z_.]*)?>' <<<"$text"; then
        echo "$relative:$line: the platform-free folder $folder includes the Qt header $(sed "s/^[^<]*//" <<<"$text")"
        failures=$((failures + 1))
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done
done

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures include(s) against the library order" >&2
  exit 1
fi
