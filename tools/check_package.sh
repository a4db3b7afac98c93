#!/usr/bin/env bash
# Builds the Debian package as a user gets it (a release build of its own in
# build-package/, no sanitizers), unpacks it into a scratch root and checks
# what it installs: the program starts from there in the batch mode, the
# desktop entry, the AppStream file and the manual page pass their tools,
# and the package states the Qt 6 libraries it needs and the program's version.
# Usage: tools/check_package.sh [JOBS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-2}"
build="$root/build-package"
failed=0

fail() {
  echo "check_package: $*" >&2
  failed=1
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF \
      -DTAV_TESTS=OFF -DTAV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
# A package of an older version left in the folder must not be the one checked.
rm -f "$build"/tav_*.deb
if ! (cd "$build" && cpack -G DEB) >"$scratch/cpack" 2>&1; then
  cat "$scratch/cpack" >&2
  echo "check_package: cpack failed" >&2
  exit 1
fi
packages=("$build"/tav_*.deb)
if [ "${#packages[@]}" -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "check_package: cpack made no single tav_*.deb in $build" >&2
  exit 1
fi
package="${packages[0]}"
dpkg -x "$package" "$scratch/root"
installed="$scratch/root/usr"

# The version the program shows, the package's and the newest release the
# AppStream file lists are one.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$installed/bin/tav" --version)" || fail "tav --version failed"
version="${version#tav }"
package_version="$(dpkg-deb -f "$package" Version)"
if [ "${package_version%-*}" != "$version" ]; then
  fail "the package's version $package_version is not the program's $version"
fi

depends="$(dpkg-deb -f "$package" Depends)"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libyaml-cpp0.7; do
  if ! grep -Eq "(^|, )$library( |,|$)" <<<"$depends"; then
    fail "the package does not depend on $library (Depends: $depends)"
  fi
done

# The installed program edits a file in the batch mode, without a display;
# the status row reads the two bytes selected, x and y, as a little-endian word.
printf 'ABCDEF' >"$scratch/data.bin"
printf 'select 1 2\nwrite 0x78 0x79\nstatus\nsave\n' >"$scratch/script.tav"
output="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
          "$installed/bin/tav" --batch "$scratch/script.tav" "$scratch/data.bin" 2>"$scratch/errors")" ||
  fail "the installed tav --batch failed: $(cat "$scratch/errors")"
if [ "$output" != $'0001\t2 B\t7978h' ]; then
  fail "the installed tav --batch printed '$output'"
fi
if [ "$(cat "$scratch/data.bin")" != "AxyDEF" ]; then
  fail "the installed tav --batch left '$(cat "$scratch/data.bin")', not AxyDEF"
fi

# The window is a module of its own beside the program's libraries; started
# without a display the program loads it, and the window's code says that
# it needs one (a missing module would be reported instead).
if [ -z "$(find "$installed/lib" -path '*/tav/tav-window.so' 2>/dev/null)" ]; then
  fail "the package installs no tav/tav-window.so"
fi
window_errors="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$installed/bin/tav" 2>&1 >/dev/null)" &&
  fail "the installed tav started without a display"
if ! grep -q "no display found" <<<"$window_errors"; then
  fail "the installed tav did not load its window module: $window_errors"
fi

# The shipped ELF definition reads the installed program's own header.
printf 'structure %s\n' "$installed/share/tav/formats/elf.ksy" >"$scratch/structure.tav"
output="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
          "$installed/bin/tav" --batch "$scratch/structure.tav" "$installed/bin/tav" 2>"$scratch/errors")" ||
  fail "the installed tav --batch structure failed: $(cat "$scratch/errors")"
if ! grep -q $'^0\t4\tmagic\t7F 45 4C 46$' <<<"$output"; then
  fail "the installed elf.ksy did not read the program's magic"
fi
for format in elf pe png gif bmp zip gzip wav; do
  [ -f "$installed/share/tav/formats/$format.ksy" ] || fail "the package installs no share/tav/formats/$format.ksy"
done

desktop_entries=("$installed"/share/applications/*.desktop)
metainfo_files=("$installed"/share/metainfo/*.metainfo.xml)
for needed in "${desktop_entries[0]}" "${metainfo_files[0]}" "$installed/share/man/man1/tav.1.gz" \
              "$installed/share/icons/hicolor/scalable/apps/tav.svg"; do
  if [ ! -f "$needed" ]; then
    fail "the package installs no ${needed#"$scratch/root"}"
  fi
done
for entry in "${desktop_entries[@]}"; do
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses ${entry#"$scratch/root"}"
done
# validate-tree validates every AppStream file as validate does, and also
# finds the desktop entry each one names as its launchable.
appstreamcli validate-tree --no-net "$scratch/root" >"$scratch/appstream" 2>&1 ||
  fail "appstreamcli refuses the installed AppStream files: $(cat "$scratch/appstream")"
for metainfo in "${metainfo_files[@]}"; do
  release="$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)"
  if [ "$release" != "$version" ]; then
    fail "${metainfo#"$scratch/root"} names release '$release' first, not $version"
  fi
done

# man renders the page with groff's warnings on; any output on the error
# stream is a fault of the page.
manual_warnings="$(MANWIDTH=80 man -l --warnings "$installed/share/man/man1/tav.1.gz" 2>&1 >/dev/null)"
if [ -n "$manual_warnings" ]; then
  fail "man warns about tav.1: $manual_warnings"
fi
if ! MANWIDTH=80 man -l "$installed/share/man/man1/tav.1.gz" 2>/dev/null | grep -q "BATCH COMMANDS"; then
  fail "man renders no BATCH COMMANDS section of tav.1"
fi

if [ "$failed" -eq 0 ]; then
  echo "check_package: $(basename "$package") installs and starts"
fi
exit $failed
