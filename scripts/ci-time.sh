#!/usr/bin/env bash
# Measures what CI's run costs on a small machine: clones the current commit
# into fresh folders and runs .ci/run there on two cores (taskset), first
# with an empty compiler cache (cold), then in a second clone with the cache
# the first run filled (warm). Prints the build and test time of each run and
# the machine's load. Packages are installed by .ci/run as usual; install them
# first (scripts/install-deps.sh) so that the figures are the build and the
# tests alone.
#
#   ci-time.sh [--cores LIST] [--only cold|warm] [--keep]
#
# --cores LIST  the processors to run on (taskset's list; default 0,1)
# --only MODE   run only the cold or only the warm run (warm then uses the
#               cache of an earlier cold run of this script: --keep it)
# --keep        keep the clones and the cache folder (printed at the end)
set -euo pipefail

cores=0,1
only=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
  --cores) cores="$2"; shift 2 ;;
  --only) only="$2"; shift 2 ;;
  --keep) keep=1; shift ;;
  *) echo "usage: ci-time.sh [--cores LIST] [--only cold|warm] [--keep]" >&2; exit 2 ;;
  esac
done

top="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$top" rev-parse HEAD)"
work="${CI_TIME_DIR:-${TMPDIR:-/tmp}/wardex-ci-time}"
mkdir -p "$work"
cache="$work/ccache"

# One run of .ci/run in a fresh clone: prints "<mode>: build S s, tests S s".
run_once() {
  local mode="$1" clone="$work/clone-$1"
  rm -rf "$clone"
  git clone -q "$top" "$clone"
  git -C "$clone" checkout -q "$commit"
  local log="$work/$mode.log" start build_end end
  start=$(date +%s)
  # Every line of the run gets the second it was printed, so that the
  # moment the tests start (ctest's first line) splits the two figures.
  set +e
  # The processor time of the whole run (GNU time, where installed).
  local timer=()
  [ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%U %S' -o "$work/$mode.cpu")
  CCACHE_DIR="$cache" "${timer[@]}" \
    taskset -c "$cores" bash "$clone/.ci/run" 2>&1 |
    while IFS= read -r line; do printf '%s %s\n' "$(date +%s)" "$line"; done >"$log"
  local status=${PIPESTATUS[0]}
  set -e
  end=$(date +%s)
  build_end=$(grep -m1 ' Test project ' "$log" | cut -d' ' -f1 || true)
  [ -n "$build_end" ] || build_end=$end
  local cpu
  cpu=$(awk '{printf "%d", $1 + $2}' "$work/$mode.cpu" 2>/dev/null || echo "?")
  printf '%s: build %d s, tests %d s, in all %d s, processor time %s s (exit %d; load at the end: %s)\n' \
    "$mode" $((build_end - start)) $((end - build_end)) $((end - start)) "$cpu" "$status" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "$keep" = 0 ]; then rm -rf "$clone"; fi
  return "$status"
}

echo "commit $commit on cores $cores ($(taskset -c "$cores" nproc) processors); load now: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$only" != warm ]; then
  rm -rf "$cache"
  run_once cold
fi
if [ "$only" != cold ]; then
  run_once warm
fi
if [ "$keep" = 1 ]; then echo "kept: $work"; else rm -rf "$cache"; fi
