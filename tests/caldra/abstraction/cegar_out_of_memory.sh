#!/usr/bin/env bash
# The structural abstraction refined by interpolation grows with each
# refinement; with the process held to 350 MB of address space its decision
# diagrams run out of memory before the counterexample at depth 10 is found.
# The check must end with that reason on the property, not with a message of
# the decision-diagram layer.
# Usage: cegar_out_of_memory.sh WARDEX
set -u
wardex=$(realpath "${1:?usage: cegar_out_of_memory.sh WARDEX}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cat >m.smv <<'SMV'
MODULE main
VAR x : integer; y : integer;
INIT x = 0 & y = 0
TRANS next(x) = x + 1 & next(y) = y + 1
INVARSPEC NAME sum := x + y < 20
SMV
printf '%s\n' "read_model -i m.smv" go_qrx "config_abstraction -a structural" \
  "set cegar.refinement itp" "check_invar_cegar_predabs -P sum" \
  "echo after" quit >cmd
(ulimit -v 350000 && "$wardex" -int -quiet <cmd >out 2>err)
status=$?
fail=0
expect() { # file text
  grep -qF -- "$2" "$1" || { echo "missing in $1: $2"; fail=1; }
}
expect out "-- cannot prove the invariant x + y < 20  is true or false : the abstraction outgrew the memory of the decision diagrams"
expect out "after"
expect err "The decision diagrams ran out of memory."
if grep -q "result = NULL" out err; then
  echo "an internal message reached the user"
  fail=1
fi
[ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
[ $fail -eq 0 ] || { echo "--- out"; cat out; echo "--- err"; cat err; }
exit $fail
