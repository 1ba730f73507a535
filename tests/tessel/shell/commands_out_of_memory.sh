#!/usr/bin/env bash
# A command that runs out of memory on the input it was given ends with a
# message naming the command, and the shell goes on (the process held to
# 3 GB of address space): a word of 10^7 bits whose Boolean encoding
# expansion_limit is raised to allow, twice; an LTL check of a 2·10^5
# xor chain whose clean-up, after the verdict, runs out of memory (it used
# to abort the process from a destructor); and invariant checks over a
# 5·10^4 xor chain under limits of 200 to 325 MB, where memory runs out in
# the check or in its clean-up (the rewriter's layer of an invariant over
# next values: it aborted the process from a destructor, or crashed).
# Usage: commands_out_of_memory.sh WARDEX
set -u
wardex=$(realpath "${1:?usage: commands_out_of_memory.sh WARDEX}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'MODULE main\nVAR x : unsigned word[10000000];\n' >w.smv
printf '%s\n' "set expansion_limit 20000000" "read_model -i w.smv" go "echo after word" reset \
  "read_model -i w.smv" go "echo after second word" quit >cmd
(ulimit -v 3000000 && "$wardex" -int -quiet <cmd >out 2>err)
status=$?
fail=0
expect() { # file text
  grep -qF -- "$2" "$1" || { echo "missing in $1: $2"; fail=1; }
}
expect err "encode_variables: out of memory (the command needed more memory than the process may use)"
[ "$(grep -c "encode_variables: out of memory" err)" -eq 2 ] || { echo "not two refusals"; fail=1; }
expect out "after word"
expect out "after second word"
if grep -q "terminate called\|bad_alloc" err; then
  echo "an exception reached the process"
  fail=1
fi
[ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
[ $fail -eq 0 ] || { echo "--- out"; cat out; echo "--- err"; cat err; }

# A model over a, b, c with d the xor chain of n of them: the given
# declarations before d and after it.
xor_chain() { # n before after
  python3 -c '
import sys
n = int(sys.argv[1])
print("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n" + sys.argv[2] + "DEFINE d := "
      + " xor ".join("abc"[k % 3] for k in range(n)) + ";\n" + sys.argv[3])' "$1" "$2" "$3"
}

xor_chain 200000 "" "INVARSPEC d | !d
LTLSPEC G (d | !d)" >x.smv
printf '%s\n' "read_model -i x.smv" go check_ltlspec "echo after xor chain" quit >cmd
(ulimit -v 3000000 && "$wardex" -int -quiet <cmd >out 2>err)
status=$?
before=$fail
expect out "after xor chain"
if grep -q "terminate called\|bad_alloc" err; then
  echo "an exception reached the process"
  fail=1
fi
[ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
[ $fail -eq $before ] || { echo "--- out"; cat out; echo "--- err"; cat err; }

xor_chain 50000 "IVAR i : boolean;
" "INVARSPEC (d | !d)
INVARSPEC next(d) | !next(d)" >i.smv
printf '%s\n' "read_model -i i.smv" go check_invar "echo after invariants" quit >cmd
for limit in 200000 225000 250000 275000 300000 325000; do
  # Memory left over after a failed check may be too little for the
  # commands after it: those end with the message too (status 1).
  (ulimit -v $limit && "$wardex" -int -quiet <cmd >out 2>err)
  status=$?
  before=$fail
  grep -q "after invariants" out || grep -q ": out of memory (the command needed" err ||
    { echo "neither an answer nor the message under $limit KB"; fail=1; }
  if grep -q "terminate called\|bad_alloc" err; then
    echo "an exception reached the process under $limit KB"
    fail=1
  fi
  [ "$status" -le 1 ] || { echo "exit status $status under $limit KB"; fail=1; }
  [ $fail -eq $before ] || { echo "--- out"; cat out; echo "--- err"; cat err; }
done
exit $fail
