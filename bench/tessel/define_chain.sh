#!/usr/bin/env bash
# Whole-program benchmark of long define chains: a model whose defines form
# one chain d(i+1) := !d(i), with an invariant and an LTL property on the
# last define, for doubling chain lengths. Two runs per length: the batch
# run, and an interactive one that checks the invariant, then the LTL
# property (whose tableau is removed afterwards, cleaning the evaluations of
# every define), then the invariant by bounded model checking. Prints the
# processor time of each run and its ratio to the run of half the length
# (near 2 when the run is linear in the chain, near 4 when quadratic). No
# peer.
#
# Usage: define_chain.sh WARDEX [LENGTH...]   (default 12500 25000 50000 100000)
set -eu
wardex=${1:?usage: define_chain.sh WARDEX [LENGTH...]}
shift
lengths=("$@")
[ ${#lengths[@]} -eq 0 ] && lengths=(12500 25000 50000 100000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# User plus system time of a command, from bash's time keyword.
cpu() {
  TIMEFORMAT='%U %S'
  { time "$@" >"$work/out" 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
ratio() { # time length previous-time previous-length
  if [ "$4" -gt 0 ]; then
    awk -v t="$1" -v p="$3" -v n="$2" -v m="$4" \
      'BEGIN { if (p > 0) printf "%.2f", exp(log(t / p) * log(2) / log(n / m)); else print "-" }'
  else
    echo "-"
  fi
}

printf '%10s %12s %8s %14s %8s\n' length "batch cpu s" ratio "script cpu s" ratio
prev_n=0
prev_b=0
prev_s=0
for n in "${lengths[@]}"; do
  model="$work/chain$n.smv"
  {
    echo "MODULE main"
    echo "VAR x : boolean;"
    echo "ASSIGN next(x) := !x;"
    echo "DEFINE d0 := x;"
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "DEFINE d%d := !d%d;\n", i + 1, i }'
    echo "INVARSPEC d$n | !d$n"
    echo "LTLSPEC G (d$n -> X !d$n)"
  } >"$model"
  b=$(cpu "$wardex" "$model")
  [ "$(grep -c "is true" "$work/out")" -eq 2 ] || { echo "length $n: no verdict" >&2; exit 1; }
  printf 'read_model -i %s\ngo\ncheck_invar\ncheck_ltlspec\nbuild_boolean_model\nbmc_setup\ncheck_invar_bmc -a een-sorensson -k 2 -p "d%d | !d%d"\nquit\n' \
    "$model" "$n" "$n" >"$work/script"
  s=$(cpu "$wardex" -int -quiet -source "$work/script")
  [ "$(grep -c "is true" "$work/out")" -eq 3 ] || { echo "length $n: no script verdict" >&2; exit 1; }
  printf '%10d %12.2f %8s %14.2f %8s\n' "$n" "$b" "$(ratio "$b" "$n" "$prev_b" "$prev_n")" \
    "$s" "$(ratio "$s" "$n" "$prev_s" "$prev_n")"
  prev_n=$n
  prev_b=$b
  prev_s=$s
done
