#!/usr/bin/env bash
# Differential run of two builds over the decision-diagram checkers'
# printed answers: random models with inputs, INVAR (over states, and in
# some models over inputs), fairness (justice in most, compassion in some)
# and 25 LTL and 6 CTL properties each, checked by check_ltlspec and
# check_ctlspec with every step's inputs printed (most models with a shift
# register and some properties with long X chains), under three partitions of
# the transition relation (the default threshold, one cluster per conjunct,
# IWLS95 with the smallest clusters), so that images run over one cluster
# and over many. Prints each model whose outputs differ (the two outputs
# stay in the kept folder) and a summary line; exits 1 on a difference.
# Meant for changes that must leave every verdict, message and trace as it
# was (images, explanations).
#
# Usage: bdd_traces_diff.sh OLD_WARDEX NEW_WARDEX [MODELS [FIRST_SEED]]
#        (default 24 models from seed 1)
set -eu
old=$(realpath "${1:?usage: bdd_traces_diff.sh OLD NEW [MODELS [FIRST_SEED]]}")
new=$(realpath "${2:?usage: bdd_traces_diff.sh OLD NEW [MODELS [FIRST_SEED]]}")
models=${3:-24}
first=${4:-1}
work=$(mktemp -d)
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT
cd "$work"

generate() { # seed
  python3 - "$1" <<'PY'
import random, sys
r = random.Random(int(sys.argv[1]))
bools = ["b%d" % k for k in range(r.randint(2, 5))]
ints = ["n%d" % k for k in range(r.randint(1, 3))]
ins = ["i%d" % k for k in range(r.randint(1, 3))]
# In most models a shift register, each bit reading only its neighbour: its
# clusters cover bands of the levels, as do the tableaux of long X chains.
chain = ["c%d" % k for k in range(r.randint(8, 14) if r.random() < 0.7 else 0)]
def atom(with_inputs=True):
    c = r.random()
    if chain and c < 0.2: return r.choice(chain)
    if c < 0.45: return r.choice(bools)
    if c < 0.75: return "(%s %s %d)" % (r.choice(ints), r.choice(["=", "<", ">=", "!="]), r.randint(0, 3))
    if with_inputs: return r.choice(ins)
    return r.choice(bools)
def prop(depth, with_inputs=True):
    if depth == 0: return atom(with_inputs)
    c = r.random()
    if c < 0.3: return "(%s %s %s)" % (prop(depth - 1, with_inputs), r.choice(["&", "|", "->", "xor"]), prop(depth - 1, with_inputs))
    if c < 0.4: return "!" + prop(depth - 1, with_inputs)
    return prop(depth - 1, with_inputs)
def ltl(depth):
    if depth == 0: return atom()
    c = r.random()
    if c < 0.35:
        return "(%s %s %s)" % (ltl(depth - 1), r.choice(["&", "|", "->", "U", "V", "S", "T"]), ltl(depth - 1))
    if c < 0.85:
        return "%s %s" % (r.choice(["X", "F", "G", "Y", "Z", "O", "H", "!"]), ltl(depth - 1))
    if c < 0.9:
        return "X " * r.randint(5, 12) + ltl(depth - 1)
    return atom()
def ctl(depth):
    if depth == 0: return prop(1, False)
    c = r.random()
    if c < 0.25: return "(%s %s %s)" % (ctl(depth - 1), r.choice(["&", "|", "->"]), ctl(depth - 1))
    if c < 0.4: return "%s [ %s U %s ]" % (r.choice(["E", "A"]), ctl(depth - 1), ctl(depth - 1))
    if c < 0.5: return "%s %d..%d %s" % (r.choice(["EBF", "ABG", "EBG", "ABF"]), 0, r.randint(1, 3), ctl(depth - 1))
    if c < 0.9: return "%s %s" % (r.choice(["EX", "AX", "EF", "AF", "EG", "AG", "!"]), ctl(depth - 1))
    return prop(1, False)
m = ["MODULE main", "IVAR " + " ".join("%s : boolean;" % i for i in ins),
     "VAR " + " ".join("%s : boolean;" % b for b in bools + chain) + " " + " ".join("%s : 0..3;" % n for n in ints),
     "ASSIGN"]
for k, c in enumerate(chain):
    prev = chain[k - 1] if k else r.choice(ins)
    m.append("next(%s) := %s;" % (c, r.choice([prev, "!" + prev, "%s xor %s" % (prev, c), "{%s, %s}" % (prev, c)])))
for v in bools + ints:
    if r.random() < 0.6:
        m.append("init(%s) := %s;" % (v, r.choice(["TRUE", "FALSE"]) if v in bools else str(r.randint(0, 3))))
    if r.random() < 0.85:
        if v in bools:
            arms = "".join("%s : %s;\n" % (prop(2), r.choice(["TRUE", "FALSE", "!" + v, r.choice(bools), "{TRUE, FALSE}"]))
                           for _ in range(r.randint(1, 3)))
        else:
            arms = "".join("%s : %s;\n" % (prop(2), r.choice(["(%s + 1) mod 4" % v, "0", str(r.randint(0, 3)), "{1, 2}", v]))
                           for _ in range(r.randint(1, 3)))
        m.append("next(%s) := case\n%sTRUE : %s;\nesac;" % (v, arms, v))
if r.random() < 0.6: m.append("INVAR " + prop(2, r.random() < 0.3))
if r.random() < 0.3: m.append("TRANS " + prop(1) + " -> next(%s) = %s" % (bools[0], bools[-1]))
for _ in range(r.randint(0, 2)): m.append("JUSTICE " + prop(1, False))
if r.random() < 0.2: m.append("COMPASSION (%s, %s)" % (prop(1, False), prop(1, False)))
for _ in range(25): m.append("LTLSPEC " + ltl(r.randint(1, 4)))
for _ in range(6): m.append("SPEC " + ctl(r.randint(1, 3)))
open("m.smv", "w").write("\n".join(m) + "\n")
PY
}

checked=0
differ=0
falses=0
refused=0
for ((seed = first; seed < first + models; ++seed)); do
  generate "$seed"
  for part in default threshold1 iwls1; do
    case $part in
    default) opts="" ;;
    threshold1) opts="set partition_method Threshold
set conj_part_threshold 1" ;;
    iwls1) opts="set partition_method Iwls95CP
set image_cluster_size 1" ;;
    esac
    printf 'set default_trace_plugin 1\n%s\nread_model -i m.smv\ngo\ncheck_ltlspec\ncheck_ctlspec\nquit\n' \
      "$opts" >s.cmd
    "$old" -int -quiet <s.cmd >old.out 2>&1 || true
    "$new" -int -quiet <s.cmd >new.out 2>&1 || true
    checked=$((checked + 1))
    falses=$((falses + $(grep -c " is false" old.out || true)))
    grep -q "ERROR" old.out && refused=$((refused + 1))
    if ! cmp -s old.out new.out; then
      differ=$((differ + 1))
      keep=1
      mkdir -p "kept/$seed-$part"
      cp m.smv s.cmd old.out new.out "kept/$seed-$part/"
      echo "differs: seed $seed, $part (in $work/kept/$seed-$part)"
    fi
  done
done
echo "$checked runs over $models models, $falses false properties (each with its trace), $refused runs with an error, $differ differ"
[ "$differ" = 0 ]
