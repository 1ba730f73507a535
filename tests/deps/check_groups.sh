#!/usr/bin/env bash
# The package groups of scripts/install-deps.sh say what they claim: the
# groups are disjoint and make up the whole list, the run command installs
# only the build and run groups, and every system header and library that
# building the wardex program reads belongs to a package the build group
# installs (the group's packages and what they depend on). A header of a
# test-group package used by the program would break the run command on a
# machine without the test packages.
#
# Usage: check_groups.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=${1:?usage: check_groups.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: check_groups.sh SOURCE_DIR BUILD_DIR}
deps="$src/scripts/install-deps.sh"
fail() {
  echo "check_groups: $*" >&2
  exit 1
}

mapfile -t build_pkgs < <(bash "$deps" --list build)
mapfile -t run_pkgs < <(bash "$deps" --list run)
mapfile -t test_pkgs < <(bash "$deps" --list test)
mapfile -t all_pkgs < <(bash "$deps" --list)

dups=$(printf '%s\n' "${build_pkgs[@]}" "${run_pkgs[@]}" "${test_pkgs[@]}" | sort | uniq -d)
[ -z "$dups" ] || fail "packages in more than one group: $dups"
[ "$(printf '%s\n' "${all_pkgs[@]}" | sort)" = \
  "$(printf '%s\n' "${build_pkgs[@]}" "${run_pkgs[@]}" "${test_pkgs[@]}" | sort)" ] ||
  fail "the whole list is not the union of the groups"

grep -qx 'bash scripts/install-deps.sh build run' "$src/scripts/run-example.sh" ||
  fail "run-example.sh does not install exactly the build and run groups"
grep -qx 'bash scripts/install-deps.sh' "$src/scripts/test.sh" ||
  fail "test.sh does not install every group"

# The packages the build group brings onto a machine: its own and their
# dependencies (virtual packages stand in angle brackets and are provided by
# one of the listed ones).
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${build_pkgs[@]}" |
  sed -n 's/^\([^ <][^ ]*\)$/\1/p' | sed 's/:.*//' | sort -u)

# System files read while compiling the program's objects (the layer
# libraries under src/), and the libraries on its link line.
files=$(ninja -C "$build" -t deps 2>/dev/null |
  awk '/^[^ ]/ { keep = ($1 ~ /^src\/CMakeFiles\//) } /^    / { if (keep) print $1 }' |
  grep '^/usr/' | sort -u || true)
[ -n "$files" ] || fail "no dependency record of the program's objects in $build"
libs=$(ninja -C "$build" -t commands wardex | tail -n 1 | tr ' ' '\n' | grep '^/usr/.*\.\(so\|a\)$' || true)

bad=0
while read -r pkg path; do
  pkg=${pkg%%:*}
  if ! grep -qx "$pkg" <<<"$closure"; then
    echo "check_groups: $path comes from $pkg, which the build group does not install" >&2
    bad=1
  fi
done < <(printf '%s\n' $files $libs | xargs -r realpath -e 2>/dev/null | sort -u |
  xargs -r dpkg -S 2>/dev/null | sed 's/, .*:/:/' | awk -F': ' '{print $1, $2}' | sort -u)
[ $bad -eq 0 ] || exit 1
echo "check_groups: ${#build_pkgs[@]} build, ${#run_pkgs[@]} run, ${#test_pkgs[@]} test packages;" \
  "$(wc -w <<<"$files $libs") system files of the program checked"
