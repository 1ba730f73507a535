#!/usr/bin/env bash
# Whole-program benchmark of the walks over deep structures, for doubling
# sizes up to 10^6: DEFINE chains used by assignments (go, check_invar), an
# AIGER chain of AND gates (read_aiger_model, go, check_invar), a DEFINE of
# nested negations whose counterexample is printed (go_bmc,
# check_invar_bmc) and a property of nested X checked by bounded model
# checking (check_ltlspec_bmc -k 2, check_ltlspec_sbmc -k 2 and
# qrx_check_ltlspec_bmc -k 2), nested casts bool(word1(...)) (go,
# check_invar, check_ltlspec) and nested WRITEs of an array read back
# (go_bmc, check_ltlspec_bmc -k 1); under the decision-diagram commands, a
# property of nested X checked by check_ltlspec (ltl_nexts), a set literal
# and a left-nested union chain (set_literal, unions: go, check_invar,
# check_ltlspec), a case of that many arms (case_arms) and an xor chain
# (xors: go, check_invar, check_ltlspec); nested bool(toint(...)) assigned
# to a variable (bool_toints: go, check_invar), resizes nested under an SMT
# monitor (word_resizes: go_qrx, build_monitor -x, heartbeat -x) and an
# equality of two words of size/50 bits with a counterexample (wide_words:
# go, check_invar); and, not in the default list (they take sizes of 10^3 to
# 10^4), check_ltlspec on chains of temporal operators: untils nested to the
# right and to the left (ltl_untils, ltl_untils_left), a chain of since
# (ltl_sinces) and of Y (ltl_previous), and check_pslspec on a chain of next!
# (psl_nexts) and sugar_check_pslspec_bmc -k 1 on a chain of next! before a
# toggling variable (psl_nexts_bmc: the automaton of the chain and its
# transition's CNF). Prints the processor time of each run, its
# exit status (0 expected: no crash) and its ratio to the run of half the
# size (near 2 when the run is linear, near 4 when quadratic). No peer.
#
# Usage: deep_walks.sh WARDEX [SIZE...]   (default 125000 250000 500000 1000000)
# DEEP_WALKS_SHAPES (a list of shape names) runs only those shapes.
# DEEP_WALKS_OTHER=OTHER_WARDEX pairs every run with a run of that build on
# the same input, in alternating order over DEEP_WALKS_ROUNDS rounds (1 by
# default): the median processor time of each, their ratio (WARDEX over
# OTHER) and whether the two printed the same output, instead of the
# ratio per doubling.
set -eu
wardex=${1:?usage: deep_walks.sh WARDEX [SIZE...]}
wardex=$(realpath "$wardex")
shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(125000 250000 500000 1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

other=${DEEP_WALKS_OTHER:+$(realpath "$DEEP_WALKS_OTHER")}
rounds=${DEEP_WALKS_ROUNDS:-1}

# "cpu-seconds status" of a run of a build (wardex by default) on a script;
# its output goes to the file (out by default).
run() { # script [build [output]]
  local s
  TIMEFORMAT='%U %S'
  s=$({ time "${2:-$wardex}" -int -quiet <"$1" >"$work/${3:-out}" 2>&1; echo "rc $?" >"$work/rc"; } 2>&1)
  echo "$(echo "$s" | awk '{ print $1 + $2 }') $(awk '{ print $2 }' "$work/rc")"
}
median() { # numbers...
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# "other-median this-median status same|DIFF" over the rounds, the two
# builds in alternating order.
paired() { # script
  local k t rc mine=() theirs=() same=same
  for ((k = 0; k < rounds; ++k)); do
    if ((k % 2 == 0)); then
      read -r t rc < <(run "$1" "$other" other.out)
      theirs+=("$t")
      read -r t rc < <(run "$1" "$wardex" out)
      mine+=("$t")
    else
      read -r t rc < <(run "$1" "$wardex" out)
      mine+=("$t")
      read -r t rc < <(run "$1" "$other" other.out)
      theirs+=("$t")
    fi
    cmp -s "$work/out" "$work/other.out" || same=DIFF
  done
  echo "$(median "${theirs[@]}") $(median "${mine[@]}") $rc $same"
}
ratio() { # time size previous-time previous-size
  awk -v t="$1" -v p="$3" -v n="$2" -v m="$4" \
    'BEGIN { if (m > 0 && p > 0) printf "%.2f", exp(log(t / p) * log(2) / log(n / m)); else print "-" }'
}

generate() { # shape size
  python3 - "$1" "$2" <<'PY'
import sys
shape, n = sys.argv[1], int(sys.argv[2])
if shape == "defines":
    body = "".join("g%d := g%d & i;\n" % (k, k - 1) for k in range(1, n))
    open("m.smv", "w").write("MODULE main\nIVAR i : boolean;\nVAR l : boolean;\nDEFINE\ng0 := l & i;\n"
                             + body + "ASSIGN next(l) := g%d;\nINVARSPEC l | !l\n" % (n - 1))
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\nquit\n")
elif shape == "aiger":
    lines = ["aag %d 1 1 1 %d" % (2 + n, n), "2", "4 %d" % (2 * (2 + n)), "%d" % (2 * (2 + n))]
    lines += ["%d %d 2" % (2 * (3 + k), 4 if k == 0 else 2 * (2 + k)) for k in range(n)]
    open("m.aag", "w").write("\n".join(lines) + "\n")
    open("s.cmd", "w").write("read_aiger_model -i m.aag\ngo\ncheck_invar\nquit\n")
elif shape == "negations":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean;\nDEFINE d := " + "!" * n + "a;\nINVARSPEC d\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo_bmc\ncheck_invar_bmc\nquit\n")
elif shape == "casts":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean;\nDEFINE d := " + "bool(word1(" * n + "a"
                             + "))" * n + ";\nINVARSPEC d = a\nLTLSPEC G (d = a)\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\ncheck_ltlspec\nquit\n")
elif shape == "writes":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean; r : array 0..1 of boolean;\nDEFINE d := READ("
                             + "WRITE(" * n + "r" + ", 0ud1_1, a)" * n + ", 0ud1_1);\nLTLSPEC G (d = a)\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo_bmc\ncheck_ltlspec_bmc -k 1\nquit\n")
elif shape == "ltl_nexts":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean; b : boolean;\nLTLSPEC " + "X " * n + "a\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_ltlspec\nquit\n")
elif shape in ("set_literal", "unions"):
    # A set of distinct values written in the properties over a small
    # range, and one of repeated values assigned.
    values = [str(k) for k in range(n)]
    s = "{" + ", ".join(values) + "}" if shape == "set_literal" else " union ".join(values)
    assigned = "{" + ", ".join(str(k % 1024) for k in range(n)) + "}"
    open("m.smv", "w").write("MODULE main\nVAR y : 0..3; z : 0..1023;\nASSIGN next(z) := %s;\n"
                             "INVARSPEC y in %s\nLTLSPEC G (y in %s)\n" % (assigned, s, s))
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\ncheck_ltlspec\nquit\n")
elif shape == "case_arms":
    arms = "".join("x = %d : %d;\n" % (k % 1024, k % 4) for k in range(n))
    open("m.smv", "w").write("MODULE main\nVAR x : 0..1023; y : 0..3;\nASSIGN next(y) := case\n" + arms
                             + "TRUE : 0;\nesac;\nINVARSPEC y < 4\nLTLSPEC G y < 4\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\ncheck_ltlspec\nquit\n")
elif shape == "xors":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\nDEFINE d := "
                             + " xor ".join("abc"[k % 3] for k in range(n))
                             + ";\nINVARSPEC d | !d\nLTLSPEC G (d | !d)\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\ncheck_ltlspec\nquit\n")
elif shape == "bool_toints":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean;\nDEFINE d := " + "bool(toint(" * n + "a"
                             + "))" * n + ";\nASSIGN next(a) := d;\nINVARSPEC d = a\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\nquit\n")
elif shape == "word_resizes":
    e = "resize(" * n + "x" + "".join(", %d)" % (8 if k % 2 else 16) for k in range(n))
    open("m.smv", "w").write("MODULE main\nVAR x : unsigned word[8];\nASSIGN init(x) := 0ud8_0; "
                             "next(x) := x + 0ud8_1;\nDEFINE d := %s = x;\nLTLSPEC NAME p := G d\n" % e)
    open("s.cmd", "w").write("read_model -i m.smv\ngo_qrx\nbuild_monitor -x -b 600000 -P p\n"
                             "heartbeat -x -P p -c \"x = 0ud8_0\"\nquit\n")
elif shape == "wide_words":
    w = max(1, n // 50)
    open("m.smv", "w").write("MODULE main\nVAR x : unsigned word[%d]; y : unsigned word[%d];\n"
                             "ASSIGN next(y) := x;\nINVARSPEC x = y\n" % (w, w))
    open("s.cmd", "w").write("read_model -i m.smv\ngo\ncheck_invar\nquit\n")
elif shape.startswith("ltl_") or shape == "psl_nexts":
    v = lambda k: "abc"[k % 3]
    if shape == "ltl_untils":
        f = "(" + " U (".join(v(k) for k in range(n)) + " U a" + ")" * n
    elif shape == "ltl_untils_left":
        f = "(" * (n - 1) + "a" + "".join(" U %s)" % v(k) for k in range(n - 1)) + " U b"
    elif shape == "ltl_sinces":
        f = "G ((" + " S (".join(v(k) for k in range(n)) + " S a" + ")" * (n - 1) + ") -> O a)"
    elif shape == "ltl_previous":
        f = "G ((" + "Y " * n + "a) -> a)"
    else:
        f = "next! (" * n + "a" + ")" * n
    kind, command = ("PSLSPEC", "check_pslspec") if shape == "psl_nexts" else ("LTLSPEC", "check_ltlspec")
    open("m.smv", "w").write("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n%s %s;\n" % (kind, f))
    open("s.cmd", "w").write("read_model -i m.smv\ngo\n%s\nquit\n" % command)
elif shape == "psl_nexts_bmc":
    open("m.smv", "w").write("MODULE main\nVAR a : boolean;\nASSIGN init(a) := FALSE; next(a) := !a;\n"
                             "PSLSPEC " + "next! " * n + "a;\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo_bmc\nsugar_check_pslspec_bmc -k 1\nquit\n")
else:
    open("m.smv", "w").write("MODULE main\nVAR a : boolean;\nLTLSPEC " + "X " * n + "a\n")
    open("s.cmd", "w").write("read_model -i m.smv\ngo_bmc\ncheck_ltlspec_sbmc -k 2\nreset\n"
                             "read_model -i m.smv\ngo_bmc\ncheck_ltlspec_bmc -k 2\nreset\n"
                             "read_model -i m.smv\ngo_qrx\nqrx_check_ltlspec_bmc -k 2\nquit\n")
PY
}

if [ -n "$other" ]; then
  printf '%-10s %10s %10s %10s %6s %8s %6s\n' shape size "other s" "cpu s" status ratio output
else
  printf '%-10s %10s %10s %6s %8s\n' shape size "cpu s" status ratio
fi
cd "$work"
shapes=(${DEEP_WALKS_SHAPES:-defines aiger negations nexts casts writes ltl_nexts set_literal unions case_arms xors
  bool_toints word_resizes wide_words})
for shape in "${shapes[@]}"; do
  prev_n=0
  prev_t=0
  for n in "${sizes[@]}"; do
    generate "$shape" "$n"
    if [ -n "$other" ]; then
      read -r o t rc same < <(paired s.cmd)
      printf '%-10s %10d %10.2f %10.2f %6s %8s %6s\n' "$shape" "$n" "$o" "$t" "$rc" \
        "$(awk -v t="$t" -v o="$o" 'BEGIN { if (o > 0) printf "%.2f", t / o; else print "-" }')" "$same"
      continue
    fi
    read -r t rc < <(run s.cmd)
    printf '%-10s %10d %10.2f %6s %8s\n' "$shape" "$n" "$t" "$rc" "$(ratio "$t" "$n" "$prev_t" "$prev_n")"
    prev_n=$n
    prev_t=$t
  done
done
