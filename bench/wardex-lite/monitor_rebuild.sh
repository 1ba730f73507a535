#!/usr/bin/env bash
# Whole-program benchmark of rebuilding a monitor: a model of N scalar
# variables (0..5, three bits each) beside the three Boolean variables of an
# LTL property; build_monitor runs R times on the property at the prompt and
# the shell's `time` command gives the seconds of each. Prints the mean
# milliseconds per build for each N (flat when a build is linear in the
# model, growing fourfold per doubling when quadratic). No peer.
# BOOLEANS_FIRST=1 declares the three Booleans before the scalars, so that
# the property's variables fall among the model's in the interleaved order
# and each build reshuffles it. REBUILDS sets the number of builds timed (5).
#
# Usage: monitor_rebuild.sh WARDEX [N...]   (default 250 500 1000 1500)
set -eu
wardex=${1:?usage: monitor_rebuild.sh WARDEX [N...]}
shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(250 500 1000 1500)
rebuilds=${REBUILDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%8s %14s\n' variables "ms per build"
for n in "${sizes[@]}"; do
  {
    echo "MODULE main"
    [ "${BOOLEANS_FIRST:-0}" = 1 ] && echo "VAR a : boolean; b : boolean; c : boolean;"
    awk -v n="$n" 'BEGIN { printf "VAR"; for (i = 0; i < n; i++) printf " v%d : 0..5;", i; print "" }'
    [ "${BOOLEANS_FIRST:-0}" = 1 ] || echo "VAR a : boolean; b : boolean; c : boolean;"
    echo "LTLSPEC G (a -> F (b & X c))"
  } >"$work/m.smv"
  {
    echo "read_model -i $work/m.smv"
    echo "go"
    echo "build_monitor -n 0"
    for _ in $(seq "$rebuilds"); do
      echo "time"
      echo "build_monitor -n 0"
    done
    echo "time"
    echo "quit"
  } >"$work/cmds"
  "$wardex" -int -quiet <"$work/cmds" >"$work/out" 2>&1
  # The first `time` line ends the model's set-up; the others each follow a build.
  grep -o 'elapse: [0-9.]* seconds' "$work/out" | awk -v r="$rebuilds" -v n="$n" \
    'NR > 1 { s += $2 } END { printf "%8d %14.1f\n", n, 1000 * s / r }'
done
