#!/usr/bin/env bash
# Whole-program benchmark of building many monitors of one model: a model of
# ten variables (0..3) and N LTL properties `G (xi < 3 -> F xj = k)`;
# build_monitor runs once on each property at the prompt, every monitor
# kept, and the shell's `time` command times a window of W builds (W = 20 by
# default) at the first build, the 100th and the N-th. Prints the mean
# milliseconds per build of each window and the ratio of the last to the
# first (flat near 1 when a build does not depend on how many monitors
# exist; goal within 2). No peer.
#
# Usage: monitor_many.sh WARDEX [N]   (default 1000; WINDOW=W)
set -eu
wardex=${1:?usage: monitor_many.sh WARDEX [N]}
n=${2:-1000}
window=${WINDOW:-20}
[ "$window" -gt "$n" ] && window=$n
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo "MODULE main"
  echo "VAR"
  for k in $(seq 0 9); do echo "  x$k : 0..3;"; done
  echo "ASSIGN"
  for k in $(seq 0 9); do echo "  init(x$k) := 0;"; done
  for i in $(seq 0 $((n - 1))); do
    echo "LTLSPEC NAME p$i := G (x$((i % 10)) < 3 -> F x$(((i + 1) % 10)) = $((i % 4)))"
  done
} >"$work/m.smv"

# Windows of builds starting at builds 1, 100 and N (1-based; each clipped
# to fit), timed by a `time` before and after.
starts=(1)
[ "$n" -ge $((100 + window - 1)) ] && starts+=(100)
[ $((n - window + 1)) -gt 1 ] && starts+=($((n - window + 1)))
{
  echo "read_model -i $work/m.smv"
  echo "go"
  for i in $(seq 1 "$n"); do
    for s in "${starts[@]}"; do [ "$i" -eq "$s" ] && echo "time"; done
    echo "build_monitor -n $((i - 1))"
    for s in "${starts[@]}"; do [ "$i" -eq $((s + window - 1)) ] && echo "time"; done
  done
  echo "quit"
} >"$work/cmds"

start=$(date +%s.%N)
"$wardex" -int -quiet <"$work/cmds" >"$work/out" 2>&1
end=$(date +%s.%N)
# Each window's `time` pair: the second's elapse is the window's.
grep -o 'elapse: [0-9.]* seconds' "$work/out" | awk -v w="$window" -v n="$n" \
  -v starts="${starts[*]}" -v total="$(echo "$end - $start" | bc)" '
  BEGIN { split(starts, s, " ") }
  NR % 2 == 0 { ms[NR / 2] = 1000 * $2 / w }
  END {
    printf "%12s %14s\n", "builds", "ms per build"
    for (i = 1; i in ms; i++) printf "%5d-%-6d %14.2f\n", s[i], s[i] + w - 1, ms[i]
    last = i - 1
    printf "%d builds and quit: %.2f s; window at %d / first: %.2f\n", n, total, s[last],
           (ms[1] > 0 ? ms[last] / ms[1] : 0)
  }'
