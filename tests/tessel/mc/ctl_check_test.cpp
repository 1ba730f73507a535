// CTL formulas evaluated on BDDs against an explicit evaluation on the
// enumerated states of small models (with justice and compassion
// conditions, inputs and state constraints), over a table of formulas with
// every temporal operator; a formula that fails in an initial state is
// explained, and the witness must be an execution of the model from that
// state (for AF p, a fair lasso outside p).
#include "../fsm/bdd_model_fixture.h"
#include "../fsm/explicit_machine.h"
#include "ctl_oracle.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcEval.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/wff/wff.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::CtlOracle;
using test_support::Explicit;
using test_support::ModelMachine;
using test_support::StateSet;

// The counter runs from 0 to 5 and back to 0; 6 and 7 are never reached. The models are string
// literals, so a row can append fairness conditions by writing another literal after the macro.
#define COUNTER "MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 5 ? c + 1 : 0;\n"
// State 1 is a sink, while 0, 2 and 3 form a cycle on which 3 may also stay. Both 0 and 1 are
// initial, so a formula may fail from only one of them.
#define BRANCH                                                                                     \
  "MODULE main\nVAR s : 0..3;\nASSIGN init(s) := {0, 1};\n"                                        \
  "next(s) := case s = 0 : {1, 2}; s = 1 : 1; s = 2 : 3; TRUE : {0, 3}; esac;\n"
// turn decides who enters: p while it is FALSE, q while it is TRUE, and leaving crit hands it to
// the other. A waiting process can be held up for good when the other stays idle, which the
// fairness rows rule out.
#define MUTEX                                                                                      \
  "MODULE main\nVAR turn : boolean; p : {idle, wait, crit}; q : {idle, wait, crit};\n"             \
  "ASSIGN init(p) := idle; init(q) := idle; init(turn) := FALSE;\n"                                \
  "next(p) := case p = idle : {idle, wait}; p = wait & q != crit & !turn : crit;\n"                \
  "  p = crit : idle; TRUE : p; esac;\n"                                                           \
  "next(q) := case q = idle : {idle, wait}; q = wait & p != crit & turn : crit;\n"                 \
  "  q = crit : idle; TRUE : q; esac;\n"                                                           \
  "next(turn) := case p = crit : TRUE; q = crit : FALSE; TRUE : turn; esac;\n"
// While i is true, a advances and b flips, so from the initial state b is true at a = 1 and would
// be again at a = 3. INVAR excludes that state, so at a = 2 only the step with i false is left and
// a = 3 is never reached.
#define INPUTS                                                                                     \
  "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"                                   \
  "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"                                       \
  "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\n"

struct Row {
  const char* name;
  const char* model;
  std::vector<const char*> formulas;
};

// Each row is one test, chosen by its index. With JUSTICE c = 7 no path can be fair, as the
// counter never comes back to 7, so even AG FALSE has no failing initial state that counts.
const Row kRows[] = {
    {"counter",
     COUNTER,
     {"AG c < 5",
      "AG c < 6",
      "EF c = 5",
      "AF c = 3",
      "EG c != 7",
      "AX c = 1",
      "EX c = 2",
      "A[c < 4 U c = 4]",
      "E[c < 2 U c = 3]",
      "AG (c = 5 -> AX c = 0)",
      "EBF 2..4 c = 3",
      "ABF 0..2 c = 3",
      "ABG 0..4 c < 5",
      "EBG 1..3 c > 0",
      "A[c < 3 BU 1..3 c = 3]",
      "E[c < 5 BU 2..6 c = 5]",
      "ABG 0..5 c < 5",
      "A[c < 2 BU 1..3 c = 3]",
      "EBG 1..3 c > 1",
      "AG (c = 2 -> ABF 1..2 c = 4)"}},
    {"counter, c = 3 fair",
     COUNTER "JUSTICE c = 3\n",
     {"AG AF c = 3", "EG c != 3", "AG EF c = 0", "AF c = 4", "EX (c = 1 & EX c = 2)"}},
    {"counter, fairness empties the states", COUNTER "JUSTICE c = 7\n", {"AG FALSE", "EF c = 1"}},
    {"branches",
     BRANCH,
     {"AF s = 3", "EF s = 3", "AG (s = 1 -> AG s = 1)", "EG s != 3", "A[s != 2 U s = 1]",
      "AX s != 0", "E[s = 0 U s = 2] | EX s = 1", "!(EF s = 3) xor AG s < 3"}},
    {"branches, s = 0 fair",
     BRANCH "JUSTICE s = 0\n",
     {"AG AF s = 0", "EG s != 2", "AF s = 3", "EF EG s = 3", "AG (EX TRUE)"}},
    {"mutex",
     MUTEX,
     {"AG !(p = crit & q = crit)", "AG (p = wait -> AF p = crit)", "EF (p = crit & turn)",
      "AG EF p = idle", "EG p = idle", "AF q = crit"}},
    {"mutex, both fair",
     MUTEX "JUSTICE p = crit\nJUSTICE q = crit\n",
     {"AG (p = wait -> AF p = crit)", "AF q = crit", "EG turn", "AG AF turn"}},
    {"inputs and INVAR",
     INPUTS,
     {"AG a < 3", "EF a = 3", "AG (b -> a != 3)", "EX b", "AX a < 2", "EG !b", "E[!b U a = 2]"}},
    {"inputs and INVAR, b fair",
     INPUTS "JUSTICE b\n",
     {"EG !b", "AF b", "AG EF a = 0", "E[a < 2 U b]"}},
    // Compassion: the loop on x = 0 meets p and never q, so every fair path
    // leaves it.
    {"compassion, a loop to leave",
     "MODULE main\nVAR x : 0..2;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {0, 1}; TRUE : 2; esac;\nCOMPASSION(x = 0, x = 1)\n",
     {"AF x != 0", "EG x = 0", "AF x = 2", "AG (x = 0 -> EX x = 0)", "A[x = 0 U x = 1]"}},
    // The loop on x = 0 is unfair, the one on x = 1 fair: a lasso outside
    // x = 2 must loop on x = 1.
    {"compassion, an unfair loop before a fair one",
     "MODULE main\nVAR x : 0..2;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {0, 1}; x = 1 : {1, 2}; TRUE : 2; esac;\n"
     "COMPASSION(x = 0, x = 2)\n",
     {"AF x = 2", "EG x < 2", "EG x = 0", "AG (x = 1 -> EG x = 1)"}},
    {"compassion and justice, a cycle fair only through q",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {1, 2}; x = 1 : {0, 1}; x = 2 : {0, 3}; TRUE : 3; esac;\n"
     "JUSTICE x != 3\nCOMPASSION(x = 1, x = 2)\n",
     {"AF x = 2", "EG x < 2", "AG AF x = 0", "AF x = 1", "EG x != 1", "AG EF x = 3"}},
    {"mutex, compassion for both",
     MUTEX "COMPASSION(p = wait, p = crit)\nCOMPASSION(q = wait, q = crit)\n",
     {"AG (p = wait -> AF p = crit)", "AF q = crit", "EG p != crit", "AG AF p = idle"}},
    {"inputs, justice and compassion",
     INPUTS "JUSTICE a != 1\nCOMPASSION(b, a = 3)\n",
     {"EG !b", "AF a = 3", "AF b", "AG EF a = 0", "EG a != 3"}},
};

// The parameter is an index into kRows. The test body fills the members before it calls the
// helpers: oracle needs m_, x_ and o_, and shows_failure also needs the two fairness members.
class CtlCheckTest : public BddModelTest, public ::testing::WithParamInterface<int> {
protected:
  // A CTL formula flattened in the model.
  node_ptr ctl(const char* text) {
    node_ptr f = Nil;
    EXPECT_EQ(0, protect([&] {
                f = Compile_FlattenSexp(st, Prop_parse_formula(env, text, Prop_Ctl), Nil);
              }))
        << errors_text();
    return f;
  }

  // The formula evaluated on the enumerated states.
  StateSet oracle(node_ptr n) {
    // Recurses over the formula and returns one truth value per enumerated state, numbered as in
    // x_. AX, AG, AF, ABG and ABF are computed as the negated existential dual of the negated
    // operand, for example AG p as !E[TRUE U !p]; AU and ABU have methods of their own.
    const unsigned ns = x_->states();
    auto all = [&](bool v) { return StateSet(ns, v); };
    auto zip = [&](const StateSet& a, const StateSet& b, auto op) {
      StateSet r(ns);
      for (unsigned s = 0; s < ns; ++s)
        r[s] = op(a[s], b[s]);
      return r;
    };
    auto neg = [&](const StateSet& a) { return o_->negate(a); };
    // A bounded operator keeps its range in cdr(n), the first bound in car and the second in cdr,
    // each a node whose car holds the number.
    auto bound = [&](node_ptr e) { return NODE_TO_INT(car(e)); };
    const int type = node_get_type(n);
    if (type == CONTEXT) return oracle(cdr(n));
    // Formulas without temporal operators are evaluated as a whole and read off state by state.
    // The test comes before the switch, so NOT, AND and the other connectives below are met only
    // with a temporal operator inside.
    if (Wff_is_propositional(st, n, Nil, false)) {
      bdd_ptr b = m_->eval(n);
      StateSet r(ns);
      for (unsigned s = 0; s < ns; ++s)
        r[s] = x_->holds(b, s);
      bdd_free(m_->dd, b);
      return r;
    }
    switch (type) {
    case NOT:
      return neg(oracle(car(n)));
    case AND:
      return zip(oracle(car(n)), oracle(cdr(n)), [](bool a, bool b) { return a && b; });
    case OR:
      return zip(oracle(car(n)), oracle(cdr(n)), [](bool a, bool b) { return a || b; });
    case IMPLIES:
      return zip(oracle(car(n)), oracle(cdr(n)), [](bool a, bool b) { return !a || b; });
    case IFF:
    case XNOR:
      return zip(oracle(car(n)), oracle(cdr(n)), [](bool a, bool b) { return a == b; });
    case XOR:
      return zip(oracle(car(n)), oracle(cdr(n)), [](bool a, bool b) { return a != b; });
    case EX:
      return o_->ex(oracle(car(n)));
    case AX:
      return neg(o_->ex(neg(oracle(car(n)))));
    case EF:
      return o_->eu(all(true), oracle(car(n)));
    case AG:
      return neg(o_->eu(all(true), neg(oracle(car(n)))));
    case EG:
      return o_->eg(oracle(car(n)));
    case AF:
      return neg(o_->eg(neg(oracle(car(n)))));
    case EU:
      return o_->eu(oracle(car(n)), oracle(cdr(n)));
    case AU:
      return o_->au(oracle(car(n)), oracle(cdr(n)));
    case EBF:
      return o_->ebu(all(true), oracle(car(n)), bound(car(cdr(n))), bound(cdr(cdr(n))));
    case ABG:
      return neg(o_->ebu(all(true), neg(oracle(car(n))), bound(car(cdr(n))), bound(cdr(cdr(n)))));
    case EBG:
      return o_->ebg(oracle(car(n)), bound(car(cdr(n))), bound(cdr(cdr(n))));
    case ABF:
      return neg(o_->ebg(neg(oracle(car(n))), bound(car(cdr(n))), bound(cdr(cdr(n)))));
    case EBU:
      // The two operands share car(n), because cdr(n) is taken by the range.
      return o_->ebu(oracle(car(car(n))), oracle(cdr(car(n))), bound(car(cdr(n))),
                     bound(cdr(cdr(n))));
    case ABU:
      return o_->abu(oracle(car(car(n))), oracle(cdr(car(n))), bound(car(cdr(n))),
                     bound(cdr(cdr(n))));
    default:
      // Fails the test but still returns a vector of the right size, so that zip in a caller stays
      // within bounds.
      ADD_FAILURE() << "no oracle for node type " << type;
      return all(false);
    }
  }

  // Whether the witness (oldest first) is an execution from an initial
  // state through single states and inputs.
  ::testing::AssertionResult execution(node_ptr path) {
    BddFsm_ptr fsm = m_->fsm;
    DDMgr_ptr d = m_->dd;
    unsigned k = 0;
    // The list alternates states and inputs and ends with a state, so each round moves two cells.
    // For s0, i0, s1, round 0 checks s0 and the step to s1; round 1 checks s1 and stops.
    for (node_ptr l = path; l != Nil; l = cdr(cdr(l)), ++k) {
      bdd_ptr s = reinterpret_cast<bdd_ptr>(car(l));
      const unsigned state = x_->only_state(s);
      // An entry that covered several states could pass the step test through one state and go on
      // from another. A result of states() is read as no single state, and the count is taken on
      // the encoding as well.
      if (state == x_->states() || BddEnc_count_states_of_bdd(m_->enc, s) != 1)
        return ::testing::AssertionFailure() << "entry " << 2 * k << " is not one state";
      if (k == 0 && !x_->init(state)) return ::testing::AssertionFailure() << "not initial";
      if (cdr(l) == Nil) break;
      bdd_ptr i = reinterpret_cast<bdd_ptr>(car(cdr(l)));
      bdd_ptr t = reinterpret_cast<bdd_ptr>(car(cdr(cdr(l))));
      // The image is owned here and freed before the verdict. It is enough that it intersects t,
      // because the next round checks that t is one state.
      bdd_ptr img = BddFsm_get_constrained_forward_image(fsm, s, i);
      const bool step = bdd_intersected(d, img, t);
      bdd_free(d, img);
      if (!step) return ::testing::AssertionFailure() << "no transition at step " << k;
    }
    return ::testing::AssertionSuccess();
  }

  // For AG p and AF p (p propositional), whether the witness shows the
  // failure: a path to a state outside p, or a lasso outside p.
  ::testing::AssertionResult shows_failure(node_ptr f, node_ptr path) {
    while (node_get_type(f) == CONTEXT)
      f = cdr(f);
    const int type = node_get_type(f);
    // Other formulas pass unchecked, so success does not by itself mean that the witness shows the
    // failure.
    if ((type != AG && type != AF) || !Wff_is_propositional(st, car(f), Nil, false))
      return ::testing::AssertionSuccess();
    bdd_ptr p = m_->eval(car(f));
    std::vector<unsigned> states;
    // Collects the states and skips the inputs. The path must hold at least one state, since
    // states.back() is read below.
    for (node_ptr l = path; l != Nil; l = cdr(l) != Nil ? cdr(cdr(l)) : Nil)
      states.push_back(x_->only_state(reinterpret_cast<bdd_ptr>(car(l))));
    bool outside = true;
    for (unsigned s : states)
      outside = outside && !x_->holds(p, s);
    const bool last_outside = !x_->holds(p, states.back());
    bdd_free(m_->dd, p);
    if (type == AG)
      return last_outside ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << "the last state satisfies p";
    bool lasso = false;
    // A lasso ends in a state that occurred before: 0 1 2 1 closes at index 1. k stops one short
    // of the end so that the last state is not compared with itself.
    for (std::size_t k = 0; k + 1 < states.size(); ++k)
      lasso = lasso || states[k] == states.back();
    if (!outside) return ::testing::AssertionFailure() << "a state of the lasso satisfies p";
    if (!lasso) return ::testing::AssertionFailure() << "no loop";
    // The loop, from the first state equal to the last, must be fair.
    std::size_t from = 0;
    // Ends before the last index, since a repeated state was found above. For 0 1 2 1, from
    // becomes 1 and the loop is 1 2 1.
    while (states[from] != states.back())
      ++from;
    auto meets = [&](const StateSet& set) {
      for (std::size_t k = from; k < states.size(); ++k)
        if (set[states[k]]) return true;
      return false;
    };
    for (const StateSet& j : justice_)
      if (!meets(j)) return ::testing::AssertionFailure() << "the loop misses a justice condition";
    for (const auto& pq : compassion_)
      if (meets(pq.first) && !meets(pq.second))
        return ::testing::AssertionFailure() << "the loop fails a compassion condition";
    return ::testing::AssertionSuccess();
  }

  // The order matters for destruction, which runs backwards: x_ is built from *m_ and o_ from *x_,
  // so each goes before what it was built from.
  std::unique_ptr<ModelMachine> m_;
  std::unique_ptr<Explicit> x_;
  std::unique_ptr<CtlOracle> o_;
  std::vector<StateSet> justice_;
  test_support::CompassionSets compassion_;
};

// For each formula the checker must agree with the oracle on the truth in the reachable states and
// on whether a fair initial state fails; if one does, the witness is checked too.
TEST_P(CtlCheckTest, VerdictsAndWitnessesAgreeWithTheExplicitEvaluation) {
  const Row& row = kRows[GetParam()];
  SCOPED_TRACE(row.name);
  m_ = machine(row.model);
  ASSERT_NE(m_, nullptr);
  x_ = std::make_unique<Explicit>(*m_);
  BddFsm_ptr fsm = m_->fsm;
  DDMgr_ptr d = m_->dd;
  std::vector<StateSet> justice;
  for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_justice(fsm));
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
    StateSet j(x_->states());
    for (unsigned s = 0; s < x_->states(); ++s)
      j[s] = x_->holds(it->p, s);
    justice.push_back(j);
  }
  test_support::CompassionSets compassion;
  for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_compassion(fsm));
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it))
    compassion.emplace_back(x_->set_of(it->p), x_->set_of(it->q));
  justice_ = justice;
  compassion_ = compassion;
  o_ = std::make_unique<CtlOracle>(*x_, justice, compassion);
  for (const char* text : row.formulas) {
    SCOPED_TRACE(text);
    node_ptr f = ctl(text);
    // The evaluation must leave the parser's line counter as it found it.
    const int line = tessel_yylineno;
    bdd_ptr got = nullptr;
    ASSERT_EQ(0, protect([&] { got = eval_ctl_spec(fsm, m_->enc, f, Nil); })) << errors_text();
    EXPECT_EQ(tessel_yylineno, line);
    const StateSet want = oracle(f);
    bool fails_initially = false;
    for (unsigned s = 0; s < x_->states(); ++s) {
      // Agreement is asked for in the reachable states only; elsewhere the two results are not
      // compared.
      if (o_->reach()[s]) {
        EXPECT_EQ(x_->holds(got, s), want[s]) << "state " << s;
      }
      // An initial state outside the fair states does not count as a failure, which matches the
      // conjunction with fair below.
      fails_initially = fails_initially || (x_->init(s) && o_->fair()[s] && !want[s]);
    }
    // The checker's bad initial states: fair initial states where it fails.
    bdd_ptr bad = bdd_not(d, got), init = BddFsm_get_init(fsm), fair = BddFsm_get_fair_states(fsm);
    bdd_and_accumulate(d, &bad, init);
    bdd_and_accumulate(d, &bad, fair);
    EXPECT_EQ(bdd_isnot_false(d, bad), fails_initially);
    if (bdd_isnot_false(d, bad)) {
      bdd_ptr s0 = BddEnc_pick_one_state(m_->enc, bad);
      node_ptr start = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(s0), Nil);
      node_ptr path = Nil;
      EXPECT_EQ(0, protect([&] { path = explain(fsm, m_->enc, start, f, Nil); })) << errors_text();
      // explain may give Nil, in which case the start alone is the witness. The list has its
      // newest entry first, and reverse brings the initial state to the front, as execution
      // expects.
      path = reverse(path != Nil ? path : start);
      EXPECT_TRUE(execution(path));
      EXPECT_TRUE(shows_failure(f, path));
      // The BDDs in the list are released first, while its cells still exist, then the cells. s0
      // is not freed separately, as it went into the list with start.
      walk_dd(d, bdd_free, path);
      free_list(nodes, path);
    }
    for (bdd_ptr b : {got, bad, init, fair})
      bdd_free(d, b);
  }
}

// The range follows the size of kRows, so a new row becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(SmallModels, CtlCheckTest,
                         ::testing::Range(0, static_cast<int>(std::size(kRows))));

// The checkers on the built model of a counter, its properties in the
// property database.
class CheckerTest : public ModelTest {
protected:
  // The steps must run in this order, as each works on what the earlier ones left in env. dba is
  // set last, so it stays null if a step fails.
  void build(const char* model) {
    ASSERT_TRUE(read_model(model));
    ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
    ASSERT_EQ(0, Compile_create_flat_model(env));
    ASSERT_EQ(0, Compile_build_model(env, -1));
    dba = TesselEnv_prop_db(env);
  }
  // The values of x along the trace numbered id.
  std::string xs(int id) {
    // Traces are numbered from 1 but indexed from 0, hence the subtraction.
    return xs_of(TraceMgr_get_trace_at_index(TesselEnv_traces(env), id - 1));
  }
  std::string xs_of(Trace_ptr t) {
    std::string r;
    // Every value is followed by a space, the last one too, so the expected strings end in a
    // space.
    for (TraceIter i = Trace_first_iter(t); !TraceIter_is_end(i); i = TraceIter_get_next(i))
      r += print(Trace_step_get_value(t, i, name("x"))) + " ";
    return r;
  }
  Prop_ptr prop(int index) { return PropDbAccessor_get_prop_at_index(dba, index); }

  PropDbAccessor_ptr dba = nullptr;
};

// x runs 0 1 2 3 and back to 0 without choice. The three SPECs are read at indices 0 to 2 of the
// property database and the COMPUTE at index 3.
#define THREE_PROPERTIES                                                                           \
  "MODULE main\nVAR x : 0..3;\n"                                                                   \
  "ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;\n"                          \
  "SPEC AG x < 3\nSPEC AG (x < 3 -> EX x > 0)\nSPEC AF x = 2 & EF x = 3\n"                         \
  "COMPUTE MIN[x = 1, x = 3]\n"

TEST_F(CheckerTest, VerdictsTracesAndNumbersAreStoredInTheProperties) {
  build(THREE_PROPERTIES);
  ASSERT_EQ(0, protect([&] {
              for (int i = 0; i < 3; ++i)
                Mc_CheckCTLSpec(env, prop(i));
              Mc_CheckCompute(env, prop(3));
            }))
      << errors_text();
  // x = 3 is the first state outside x < 3, so the trace has four states. The minimum from x = 1
  // to x = 3 is the two steps 1 -> 2 -> 3.
  EXPECT_EQ(output(), "-- specification AG x < 3  is false\n"
                      "-- as demonstrated by the following execution sequence\n"
                      "Trace Description: CTL Counterexample \n"
                      "Trace Type: Counterexample \n"
                      "  -> State: 1.1 <-\n    x = 0\n  -> State: 1.2 <-\n    x = 1\n"
                      "  -> State: 1.3 <-\n    x = 2\n  -> State: 1.4 <-\n    x = 3\n"
                      "-- specification AG (x < 3 -> EX x > 0)  is true\n"
                      "-- specification (AF x = 2 & EF x = 3)  is true\n"
                      "-- the result of MIN [ x = 1 , x = 3 ]  is 2\n");
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  EXPECT_EQ(Prop_get_trace(prop(0)), 1);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  EXPECT_EQ(Prop_get_trace(prop(1)), 0);
  EXPECT_EQ(Prop_get_number(prop(3)), 2);
  Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), 0);
  EXPECT_STREQ(Trace_get_desc(t), "CTL Counterexample");
  EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_COUNTEREXAMPLE);
  EXPECT_EQ(xs(1), "0 1 2 3 ");

  // XOR is not explained: the trace is the initial state alone.
  const int x_or = PropDbAccessor_prop_parse_and_add(dba, st, "AG x < 3 xor FALSE", Prop_Ctl, Nil);
  ASSERT_EQ(0, protect([&] { Mc_CheckCTLSpec(env, prop(x_or)); })) << errors_text();
  EXPECT_EQ(xs(Prop_get_trace(prop(x_or))), "0 ");
  // Drops the text of the XOR check, so that the next comparison sees the verdict of EG alone.
  output();

  // Without counterexamples only the verdict.
  unset_counter_examples(opts);
  const int index = PropDbAccessor_prop_parse_and_add(dba, st, "EG x != 3", Prop_Ctl, Nil);
  ASSERT_EQ(0, protect([&] { Mc_CheckCTLSpec(env, prop(index)); })) << errors_text();
  EXPECT_EQ(output(), "-- specification EG x != 3  is false\n");
  // The two traces are those of AG x < 3 and of the XOR formula; the failing EG added none.
  EXPECT_EQ(TraceMgr_get_size(TesselEnv_traces(env)), 2);
}

TEST_F(CheckerTest, AgOnlyCounterexamplesAreShortest) {
  build("MODULE main\nVAR x : 0..7;\n"
        "ASSIGN init(x) := 0; next(x) := case x = 0 : {1, 4}; x < 7 : x + 1; TRUE : 0; esac;\n"
        "SPEC AG x != 6\nSPEC AG x < 8\nSPEC AG x != 0\n");
  ASSERT_EQ(0, protect([&] {
              for (int i = 0; i < 3; ++i)
                Mc_CheckAGOnlySpec(env, prop(i));
            }))
      << errors_text();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_False);
  // 0 -> 4 -> 5 -> 6 is shorter than through 1, 2, 3; the initial state
  // fails at once.
  EXPECT_EQ(xs(Prop_get_trace(prop(0))), "0 4 5 6 ");
  EXPECT_EQ(xs(Prop_get_trace(prop(2))), "0 ");
  EXPECT_STREQ(Trace_get_desc(TraceMgr_get_trace_at_index(TesselEnv_traces(env), 0)),
               "AG Only counterexample");
}

TEST_F(CheckerTest, SiftingKeepsVerdictsAndTraceStates) {
  build("MODULE main\nVAR x : 0..7; y : 0..7; b : boolean;\n"
        "ASSIGN init(x) := 0; init(y) := 7; init(b) := FALSE;\n"
        "next(x) := case x = 0 : {1, 4}; x < 7 : x + 1; TRUE : 0; esac;\n"
        "next(y) := 7 - x; next(b) := !b;\n"
        "SPEC AG (x = 6 -> y != 2)\nSPEC AG (x > 3 -> !b)\nSPEC EF (x = 7 & y = 1)\n"
        "SPEC AG AF x = 0\nSPEC !(EG x != 5)\n");
  // Returns the verdict of each property and the states of its trace as text. Trace numbers are
  // left out, because the second call stores new traces under other numbers.
  auto check_all = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < 5; ++i) {
      // The check runs on a copy that is destroyed at once, so neither call hands the database
      // property itself to the checker.
      Prop_ptr p = Prop_copy(prop(i));
      EXPECT_EQ(0, protect([&] { Mc_CheckCTLSpec(env, p); })) << errors_text();
      r.push_back(std::string(Prop_get_status_as_string(p)) + " " +
                  (Prop_get_trace(p) > 0 ? xs(Prop_get_trace(p)) : ""));
      Prop_destroy(p);
    }
    return r;
  };
  const std::vector<std::string> before = check_all();
  // y holds 7 minus the previous x, so on entering x = 6 from 5 it is 2 and the property fails.
  // The shortest way there goes from 0 straight to 4.
  EXPECT_EQ(before[0], "False 0 4 5 6 ");
  // Forces a reordering between the two calls: the verdicts and the states of the traces must not
  // depend on the variable order.
  EXPECT_EQ(Dd_dynamic_var_ordering(env, DDMgr_get_instance(env), REORDER_SIFT, DD_ACTION_FORCE),
            0);
  EXPECT_EQ(check_all(), before);
}

// Both conjuncts hold at x = 0, each with its own witness: 0 1 for EX x = 1 and 0 1 2 for the
// until. The trace is a single path, and the expected one ends at 2, which is the witness of the
// right conjunct.
TEST_F(CheckerTest, AConjunctionWithTwoWitnessesKeepsTheRightOne) {
  build(THREE_PROPERTIES);
  BddFsm_ptr fsm = TesselEnv_bdd_fsm(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr d = BddEnc_get_dd_manager(enc);
  OptsHandler_set_int_option_value(opts, "verbose_level", 3);
  node_ptr f = Nil;
  ASSERT_EQ(0, protect([&] {
              f = Compile_FlattenSexp(
                  st, Prop_parse_formula(env, "EX x = 1 & E[x < 2 U x = 2]", Prop_Ctl), Nil);
            }));
  bdd_ptr init = BddFsm_get_init(fsm);
  // x = 0 is the only initial state, so init can serve as the single start state. The list takes
  // it over, and it is freed with the rest of the path at the end.
  node_ptr path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(init), Nil);
  // The branch-point warning goes to the logger (the process's error stream).
  ASSERT_EQ(0, protect([&] { path = explain(fsm, enc, path, f, Nil); })) << errors_text();
  path = reverse(path);
  Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(
      enc, SexpFsm_get_symbols_list(TesselEnv_sexp_fsm(env)), "w", TRACE_TYPE_EXECUTION, path);
  EXPECT_EQ(xs_of(t), "0 1 2 ");
  Trace_destroy(t);
  walk_dd(d, bdd_free, path);
  free_list(nodes, path);
}

} // namespace
