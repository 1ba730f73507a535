#!/usr/bin/env bash
# Whole-program benchmark of long define chains: a batch run of a model whose
# defines form one chain d(i+1) := !d(i) with an invariant on the last
# define, for growing chain lengths. Prints the processor time of each run
# and its ratio to the run of half the length (near 2 when the run is linear
# in the chain, near 4 when quadratic). No peer.
#
# Usage: define_chain.sh WARDEX [LENGTH...]   (default 10000 20000 40000 100000)
set -eu
wardex=${1:?usage: define_chain.sh WARDEX [LENGTH...]}
shift
lengths=("$@")
[ ${#lengths[@]} -eq 0 ] && lengths=(10000 20000 40000 100000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%10s %12s %10s\n' length "cpu s" "ratio"
prev_n=0
prev_t=0
for n in "${lengths[@]}"; do
  model="$work/chain$n.smv"
  {
    echo "MODULE main"
    echo "VAR x : boolean;"
    echo "ASSIGN next(x) := !x;"
    echo "DEFINE d0 := x;"
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "DEFINE d%d := !d%d;\n", i + 1, i }'
    echo "INVARSPEC d$n | !d$n"
  } >"$model"
  # User plus system time of the run, from bash's time keyword.
  TIMEFORMAT='%U %S'
  t=$( { time "$wardex" "$model" >"$work/out" 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
  grep -q "is true" "$work/out" || { echo "length $n: no verdict" >&2; exit 1; }
  ratio="-"
  if [ "$prev_n" -gt 0 ]; then
    # Time per doubling of the length: t(n) / t(n/2) scaled to a doubling.
    ratio=$(awk -v t="$t" -v p="$prev_t" -v n="$n" -v m="$prev_n" \
      'BEGIN { if (p > 0) printf "%.2f", exp(log(t / p) * log(2) / log(n / m)); else print "-" }')
  fi
  printf '%10d %12.2f %10s\n' "$n" "$t" "$ratio"
  prev_n=$n
  prev_t=$t
done
